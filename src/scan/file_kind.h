// File kinds: the scanner's source kind of a file, chosen from its name or extension; the
// kind selects the comment syntax its tags are sought in.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillspan {

// The codes are stored in the manifest's extension map and are part of its meaning.
enum class FileKind : std::uint8_t {
  rust = 0,
  c_cpp = 1,
  js_ts = 2,
  python = 3,
  markdown = 4,
  cmake = 5,
  yaml = 6,
  shell = 7,
  tla = 8,
};

// The comment syntax a kind's files use.
enum class CommentSyntax : std::uint8_t { c_like, python, markdown, hash, tla };

// The built-in kind of a lower-cased extension without its dot; none for any other text.
std::optional<FileKind> builtin_file_kind(std::string_view extension);

// The comment syntax of `kind`: codes 0-2 C-like, 3 Python, 4 Markdown, 5-7 hash, 8 TLA+.
CommentSyntax comment_syntax(FileKind kind);

}  // namespace quillspan
