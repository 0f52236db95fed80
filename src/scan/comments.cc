// The five comment syntaxes, each one left-to-right pass over a line. C-like lines track
// double-quoted strings (which hide comment starts) and block comments carried across lines;
// Python lines track triple-quoted texts carried across lines; hash, TLA+ and Markdown lines
// carry nothing. The passes jump between delimiter bytes with the byte searches, so code
// without comments costs little more than reading it.
#include "scan/comments.h"

#include "scan/byte_search.h"

namespace quillspan {
namespace {

constexpr std::size_t npos = std::string_view::npos;

void c_like_segments(std::string_view line, CommentState& state,
                     std::vector<std::string_view>& segments) {
  const std::size_t n = line.size();
  std::size_t block_start = 0;  // where the open block comment began on this line
  bool in_string = false;
  std::size_t pos = 0;
  while (pos < n) {
    if (state.block_comment_open) {
      const std::size_t close = line.find("*/", pos);
      if (close == npos) break;
      segments.push_back(line.substr(block_start, close + 2 - block_start));
      state.block_comment_open = false;
      pos = close + 2;
      continue;
    }
    if (in_string) {
      const std::size_t k = bytes::find_first_of(line, pos, '\\', '"');
      if (k == npos) break;
      if (line[k] == '"') {
        in_string = false;
        pos = k + 1;
      } else {
        pos = k + 2;  // the escaped byte is passed over (past the end when there is none)
      }
      continue;
    }
    const std::size_t k = bytes::find_first_of(line, pos, '/', '"');
    if (k == npos) break;
    if (line[k] == '"') {
      in_string = true;
      pos = k + 1;
      continue;
    }
    const char next = k + 1 < n ? line[k + 1] : '\0';
    if (next == '*') {
      state.block_comment_open = true;
      block_start = k;
      pos = k + 2;
    } else if (next == '/') {
      segments.push_back(line.substr(k));
      return;
    } else {
      pos = k + 1;
    }
  }
  if (state.block_comment_open) segments.push_back(line.substr(block_start));
}

// The first run of three `quote` characters starting at or after `pos`; npos when none.
std::size_t find_triple(std::string_view line, std::size_t pos, char quote) {
  const char triple[3] = {quote, quote, quote};
  return line.find(std::string_view(triple, 3), pos);
}

void python_segments(std::string_view line, CommentState& state,
                     std::vector<std::string_view>& segments) {
  const std::size_t n = line.size();
  std::size_t pos = 0;
  if (state.open_triple_quote != 0) {
    const std::size_t close = find_triple(line, pos, state.open_triple_quote);
    if (close == npos) {
      segments.push_back(line);
      return;
    }
    segments.push_back(line.substr(0, close + 3));
    state.open_triple_quote = 0;
    pos = close + 3;
  }
  while (pos < n) {
    // The earliest "#" or triple quote; a lone quote character is passed over.
    std::size_t k = bytes::find_first_of(line, pos, '#', '"', '\'');
    while (k != npos && line[k] != '#' &&
           !(k + 2 < n && line[k + 1] == line[k] && line[k + 2] == line[k])) {
      k = bytes::find_first_of(line, k + 1, '#', '"', '\'');
    }
    if (k == npos) return;
    if (line[k] == '#') {
      segments.push_back(line.substr(k));
      return;
    }
    const char quote = line[k];
    const std::size_t close = find_triple(line, k + 3, quote);
    if (close == npos) {
      segments.push_back(line.substr(k));
      state.open_triple_quote = quote;
      return;
    }
    segments.push_back(line.substr(k, close + 3 - k));
    pos = close + 3;
  }
}

void hash_segments(std::string_view line, std::vector<std::string_view>& segments) {
  const std::size_t k = bytes::find(line, 0, '#');
  if (k != npos) segments.push_back(line.substr(k));
}

void tla_segments(std::string_view line, std::vector<std::string_view>& segments) {
  std::size_t k = bytes::find(line, 0, '\\');
  while (k != npos) {
    if (k + 1 < line.size() && line[k + 1] == '*') {
      segments.push_back(line.substr(k));
      return;
    }
    k = bytes::find(line, k + 1, '\\');
  }
}

}  // namespace

void append_comment_segments(CommentSyntax syntax, std::string_view line, CommentState& state,
                             std::vector<std::string_view>& segments) {
  switch (syntax) {
    case CommentSyntax::c_like:
      c_like_segments(line, state, segments);
      return;
    case CommentSyntax::python:
      python_segments(line, state, segments);
      return;
    case CommentSyntax::hash:
      hash_segments(line, segments);
      return;
    case CommentSyntax::tla:
      tla_segments(line, segments);
      return;
    case CommentSyntax::markdown:
      segments.push_back(line);
      return;
  }
}

}  // namespace quillspan
