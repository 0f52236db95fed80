// Lines added since a revision. git prints a zero-context diff of the working tree against the
// revision; the parser walks it line by line, tracking the current new-side file and the
// new-side line number. Inside a hunk, lines are counted by the hunk header's counts, so an
// added line is recognised by its "+" alone whatever text follows, even "++" or "++ b/".
#include "changed/changed_lines.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "util/process.h"
#include "util/utf8.h"

namespace quillspan {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Parses decimal digits only into an unsigned 64-bit number; fails on an empty text, any other
// character or overflow.
std::optional<std::uint64_t> parse_u64(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// The first run of non-whitespace characters of `text`, or the empty text.
std::string_view first_token(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto d = utf8::decode_at(text, pos);
    if (!utf8::is_white_space(d.code_point)) break;
    pos += d.length;
  }
  std::size_t end = pos;
  while (end < text.size()) {
    const auto d = utf8::decode_at(text, end);
    if (utf8::is_white_space(d.code_point)) break;
    end += d.length;
  }
  return text.substr(pos, end - pos);
}

// A hunk range "START" or "START,COUNT": the part before the comma, and the count (1 when the
// range names none). Each is absent when it is not a decimal number.
struct HunkRange {
  std::optional<std::uint64_t> start;
  std::optional<std::uint64_t> count;
};

HunkRange parse_range(std::string_view token) {
  const auto comma = token.find(',');
  if (comma == std::string_view::npos) return {parse_u64(token), 1};
  return {parse_u64(token.substr(0, comma)), parse_u64(token.substr(comma + 1))};
}

// The byte that git's one-letter escape \LETTER stands for, or none.
std::optional<char> escaped_byte(char letter) {
  constexpr std::pair<char, char> k_escapes[] = {{'a', '\a'}, {'b', '\b'}, {'t', '\t'},
                                                 {'n', '\n'}, {'v', '\v'}, {'f', '\f'},
                                                 {'r', '\r'}, {'"', '"'},  {'\\', '\\'}};
  for (const auto& [escape, byte] : k_escapes) {
    if (escape == letter) return byte;
  }
  return std::nullopt;
}

// Decodes a path label that git wrote C-quoted ("b/\303\251.rs" with its quotes): the escapes
// \a \b \t \n \v \f \r \" \\ and three-digit octal bytes. Absent when the label is not of that
// form. The bytes are decoded as UTF-8 like the rest of git's output.
std::optional<std::string> unquote_c_style(std::string_view label) {
  if (label.size() < 2 || label.front() != '"' || label.back() != '"') return std::nullopt;
  const std::string_view body = label.substr(1, label.size() - 2);
  std::string bytes;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '"') return std::nullopt;
    if (c != '\\') {
      bytes.push_back(c);
      continue;
    }
    if (++i == body.size()) return std::nullopt;
    if (const auto byte = escaped_byte(body[i])) {
      bytes.push_back(*byte);
      continue;
    }
    if (i + 3 > body.size()) return std::nullopt;
    unsigned value = 0;
    for (std::size_t k = i; k < i + 3; ++k) {
      if (body[k] < '0' || body[k] > '7') return std::nullopt;
      value = value * 8 + static_cast<unsigned>(body[k] - '0');
    }
    if (value > 0xFF) return std::nullopt;
    bytes.push_back(static_cast<char>(value));
    i += 2;
  }
  return utf8::decode_lossy(bytes);
}

// The state of one parse: the current new-side file, the new-side line number of the next
// added line and, inside a hunk, how many old-side and new-side lines the hunk has left.
class DiffParser {
 public:
  void take_line(std::string_view line) {
    if (in_hunk() && take_hunk_line(line)) return;
    m_old_left = 0;
    m_new_left = 0;
    take_header_line(line);
  }

  ChangedLines finish() && { return std::move(m_lines); }

 private:
  bool in_hunk() const { return m_old_left > 0 || m_new_left > 0; }

  // A line of a hunk's body, counted against the header's counts. Returns false for a line
  // that cannot belong to the hunk; the hunk then ends and the line is read as a header line.
  bool take_hunk_line(std::string_view line) {
    const char first = line.empty() ? ' ' : line.front();
    if (first == '+' && m_new_left > 0) {
      --m_new_left;
      record_added_line();
      return true;
    }
    if (first == '-' && m_old_left > 0) {
      --m_old_left;
      return true;
    }
    // A context line (git may print an empty one as an empty line) advances both sides.
    if (first == ' ' && m_old_left > 0 && m_new_left > 0) {
      --m_old_left;
      --m_new_left;
      ++m_counter;
      return true;
    }
    return first == '\\';  // "\ No newline at end of file"
  }

  void take_header_line(std::string_view line) {
    if (starts_with(line, "+++ b/")) {
      m_file = std::string(without_trailing_tab(line.substr(6)));
      m_counter = 0;
    } else if (starts_with(line, "+++ \"")) {
      // A C-quoted new-side label. One that is not a "b/" path starts no recorded file, so
      // its lines are never credited to the previous file.
      const auto label = unquote_c_style(without_trailing_tab(line.substr(4)));
      m_file.reset();
      if (label && starts_with(*label, "b/")) m_file = label->substr(2);
      m_counter = 0;
    } else if (line == "+++ /dev/null") {
      m_file.reset();
    } else if (is_ignored_header(line)) {
      // File-level metadata: nothing to record.
    } else if (starts_with(line, "@@ ")) {
      take_hunk_header(line);
    } else if (starts_with(line, "+") && !starts_with(line, "+++")) {
      record_added_line();
    }
  }

  // git ends a label that contains a blank with a TAB; it is not part of the path (a path with
  // a TAB of its own is always C-quoted).
  static std::string_view without_trailing_tab(std::string_view label) {
    if (!label.empty() && label.back() == '\t') label.remove_suffix(1);
    return label;
  }

  static bool is_ignored_header(std::string_view line) {
    static constexpr std::string_view k_prefixes[] = {
        "--- ",          "diff --git",        "index ",
        "new file mode", "deleted file mode", "similarity index",
        "rename from",   "rename to"};
    return std::any_of(std::begin(k_prefixes), std::end(k_prefixes),
                       [&](std::string_view p) { return starts_with(line, p); });
  }

  // "@@ -OLD +NEW @@ context": the counter becomes NEW's start (0 when it is not a number);
  // when both ranges are well-formed the hunk's body follows with their counts.
  void take_hunk_header(std::string_view line) {
    const auto plus = line.find('+');
    if (plus == std::string_view::npos) return;
    std::string_view new_side = line.substr(plus + 1);
    new_side = new_side.substr(0, new_side.find('+'));
    const HunkRange new_range = parse_range(first_token(new_side));
    m_counter = new_range.start.value_or(0);

    if (!starts_with(line, "@@ -")) return;
    const HunkRange old_range = parse_range(first_token(line.substr(4)));
    if (!old_range.start || !old_range.count || !new_range.start || !new_range.count) return;
    m_old_left = *old_range.count;
    m_new_left = *new_range.count;
  }

  void record_added_line() {
    if (m_file && m_counter != 0) m_lines[*m_file].insert(m_counter);
    ++m_counter;
  }

  ChangedLines m_lines;
  std::optional<std::string> m_file;
  std::uint64_t m_counter = 0;
  std::uint64_t m_old_left = 0;
  std::uint64_t m_new_left = 0;
};

bool succeeded(const ProcessOutput& output) {
  return output.exited_normally && output.exit_code == 0;
}

}  // namespace

std::vector<std::string> diff_command(const std::string& cwd, const std::string& ref) {
  return {"git",
          "-C",
          cwd,
          "diff",
          "--unified=0",
          "--no-color",
          "--no-ext-diff",
          "--no-relative",
          "--src-prefix=a/",
          "--dst-prefix=b/",
          "--no-textconv",
          "--end-of-options",
          ref,
          "--"};
}

std::vector<std::string> show_prefix_command(const std::string& cwd) {
  return {"git", "-C", cwd, "rev-parse", "--show-prefix"};
}

ChangedLines parse_changed_lines(std::string_view diff) {
  DiffParser parser;
  while (!diff.empty()) {
    const auto newline = diff.find('\n');
    std::string_view line = diff.substr(0, newline);
    if (newline == std::string_view::npos) {
      diff = {};
    } else {
      diff.remove_prefix(newline + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    parser.take_line(line);
  }
  return std::move(parser).finish();
}

// [impl->REQ-REVIEW-CHANGED]
Result<ChangedLines> changed_lines_since(const std::string& cwd, const std::string& ref) {
  const auto diff = run_process(diff_command(cwd, ref));
  if (!diff) return unexpected("git diff: " + diff.error().message);
  if (!succeeded(*diff)) {
    return unexpected("git diff failed: " + utf8::decode_lossy(diff->stderr_bytes));
  }
  ChangedLines lines = parse_changed_lines(utf8::decode_lossy(diff->stdout_bytes));

  const auto prefix = run_process(show_prefix_command(cwd));
  if (!prefix) return unexpected("git rev-parse --show-prefix: " + prefix.error().message);
  if (!succeeded(*prefix)) {
    return unexpected("git rev-parse --show-prefix failed: " +
                      utf8::decode_lossy(prefix->stderr_bytes));
  }
  const std::string prefix_text = utf8::decode_lossy(prefix->stdout_bytes);
  return strip_show_prefix(std::move(lines), utf8::trim(prefix_text));
}

ChangedLines strip_show_prefix(ChangedLines lines, std::string_view prefix) {
  if (prefix.empty()) return lines;
  ChangedLines kept;
  for (auto& [path, numbers] : lines) {
    if (starts_with(path, prefix)) kept.emplace(path.substr(prefix.size()), std::move(numbers));
  }
  return kept;
}

// [impl->REQ-REVIEW-CHANGED]
void retain_changed_evidence(StageStatus& status, const ChangedLines& lines) {
  std::erase_if(status.evidence, [&](const Evidence& evidence) {
    if (evidence.is_signoff()) return true;
    const auto file = lines.find(evidence.path);
    return file == lines.end() || !file->second.contains(evidence.line);
  });
}

}  // namespace quillspan
