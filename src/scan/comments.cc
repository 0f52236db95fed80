// The five comment syntaxes as one pass over the whole text. The pass jumps from delimiter
// to delimiter with the byte searches and does not stop at line ends where nothing depends
// on them: line numbers are counted only when a segment is found, over the bytes passed
// since the last count. C-like text stops at line ends only inside a string (a string ends
// with its line); block comments and triple-quoted texts are searched for their end across
// lines and then cut into one segment per line.
//
// A line's final carriage return never matters to the rules: no delimiter ends or starts
// with it and no tag candidate can hold it (a candidate needs a "]" after it on the line),
// so lines are taken to end at "\n" and the carriage return is only trimmed off segments.
#include "scan/comments.h"

#include "scan/byte_search.h"

namespace quillspan {
namespace {

constexpr std::size_t k_npos = std::string_view::npos;

class CommentScanner {
 public:
  CommentScanner(std::string_view text, SegmentSink& sink) : m_text(text), m_sink(sink) {}

  void scan_c_like();
  void scan_python();
  void scan_hash();
  void scan_tla();
  void scan_markdown();

 private:
  // The 1-based line number of position `pos`, which never goes backwards between calls.
  std::uint64_t line_at(std::size_t pos) {
    m_line += bytes::count(m_text, m_counted, pos, '\n');
    m_counted = pos;
    return m_line;
  }

  // The end of the line holding `pos`: the position of its "\n", or the end of the text.
  std::size_t line_end(std::size_t pos) const {
    const std::size_t feed = bytes::find(m_text, pos, '\n');
    return feed == k_npos ? m_text.size() : feed;
  }

  // Passes text[begin, end) (within one line) on, without a trailing carriage return.
  void emit(std::size_t begin, std::size_t end) {
    if (end > begin && m_text[end - 1] == '\r' && (end == m_text.size() || m_text[end] == '\n')) {
      --end;
    }
    m_sink.segment(line_at(begin), m_text.substr(begin, end - begin));
  }

  // Passes text[begin, end) on as one segment per line.
  void emit_lines(std::size_t begin, std::size_t end) {
    while (true) {
      const std::size_t feed = bytes::find(m_text.substr(0, end), begin, '\n');
      if (feed == k_npos) {
        emit(begin, end);
        return;
      }
      emit(begin, feed);
      begin = feed + 1;
    }
  }

  // Passes text[begin, end of line) on and returns where the next line starts.
  std::size_t emit_to_line_end(std::size_t begin) {
    const std::size_t end = line_end(begin);
    emit(begin, end);
    return end + 1;
  }

  std::string_view m_text;
  SegmentSink& m_sink;
  std::size_t m_counted = 0;
  std::uint64_t m_line = 1;
};

void CommentScanner::scan_c_like() {
  const std::size_t n = m_text.size();
  std::size_t pos = 0;
  while (pos < n) {
    const std::size_t k = bytes::find_first_of(m_text, pos, '/', '"');
    if (k == k_npos) return;
    if (m_text[k] == '"') {
      // A string: a backslash skips the next byte of the line; a quote or the line end ends it.
      std::size_t s = k + 1;
      while (true) {
        s = bytes::find_first_of(m_text, s, '\\', '"', '\n');
        if (s == k_npos) return;
        if (m_text[s] != '\\') break;
        s += (s + 1 < n && m_text[s + 1] != '\n') ? 2 : 1;
      }
      pos = s + 1;
      continue;
    }
    const char next = k + 1 < n ? m_text[k + 1] : '\0';
    if (next == '/') {
      pos = emit_to_line_end(k);
    } else if (next == '*') {
      const std::size_t close = m_text.find("*/", k + 2);
      if (close == k_npos) {
        emit_lines(k, n);
        return;
      }
      emit_lines(k, close + 2);
      pos = close + 2;
    } else {
      pos = k + 1;
    }
  }
}

void CommentScanner::scan_python() {
  const std::size_t n = m_text.size();
  std::size_t pos = 0;
  while (pos < n) {
    const std::size_t k = bytes::find_first_of(m_text, pos, '#', '"', '\'');
    if (k == k_npos) return;
    const char c = m_text[k];
    if (c == '#') {
      pos = emit_to_line_end(k);
      continue;
    }
    if (!(k + 2 < n && m_text[k + 1] == c && m_text[k + 2] == c)) {
      pos = k + 1;  // a lone quote means nothing
      continue;
    }
    const char triple[3] = {c, c, c};
    const std::size_t close = m_text.find(std::string_view(triple, 3), k + 3);
    if (close == k_npos) {
      emit_lines(k, n);
      return;
    }
    emit_lines(k, close + 3);
    pos = close + 3;
  }
}

void CommentScanner::scan_hash() {
  std::size_t pos = 0;
  while (true) {
    const std::size_t k = bytes::find(m_text, pos, '#');
    if (k == k_npos) return;
    pos = emit_to_line_end(k);
  }
}

void CommentScanner::scan_tla() {
  std::size_t pos = 0;
  while (true) {
    const std::size_t k = bytes::find(m_text, pos, '\\');
    if (k == k_npos) return;
    if (k + 1 < m_text.size() && m_text[k + 1] == '*') {
      pos = emit_to_line_end(k);
    } else {
      pos = k + 1;
    }
  }
}

void CommentScanner::scan_markdown() {
  // Every line is a segment, but only a line with a "[" can hold a tag.
  std::size_t pos = 0;
  while (true) {
    const std::size_t k = bytes::find(m_text, pos, '[');
    if (k == k_npos) return;
    std::size_t start = k;
    while (start > pos && m_text[start - 1] != '\n') --start;
    pos = emit_to_line_end(start);
  }
}

}  // namespace

// [impl->REQ-SCAN-COMMENTS]
void for_each_comment_segment(std::string_view text, CommentSyntax syntax, SegmentSink& sink) {
  CommentScanner scanner(text, sink);
  switch (syntax) {
    case CommentSyntax::c_like:
      scanner.scan_c_like();
      return;
    case CommentSyntax::python:
      scanner.scan_python();
      return;
    case CommentSyntax::hash:
      scanner.scan_hash();
      return;
    case CommentSyntax::tla:
      scanner.scan_tla();
      return;
    case CommentSyntax::markdown:
      scanner.scan_markdown();
      return;
  }
}

}  // namespace quillspan
