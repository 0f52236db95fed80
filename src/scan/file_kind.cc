// The built-in table of file kinds, keyed by lower-cased extension, and the comment syntax
// that follows from a kind's code.
#include "scan/file_kind.h"

#include <array>
#include <utility>

namespace quillspan {

std::optional<FileKind> builtin_file_kind(std::string_view extension) {
  static constexpr std::pair<std::string_view, FileKind> k_table[] = {
      {"rs", FileKind::rust},
      {"c", FileKind::c_cpp},       {"h", FileKind::c_cpp},      {"cc", FileKind::c_cpp},
      {"hh", FileKind::c_cpp},      {"cpp", FileKind::c_cpp},    {"cxx", FileKind::c_cpp},
      {"c++", FileKind::c_cpp},     {"hpp", FileKind::c_cpp},    {"hxx", FileKind::c_cpp},
      {"h++", FileKind::c_cpp},
      {"js", FileKind::js_ts},      {"ts", FileKind::js_ts},     {"jsx", FileKind::js_ts},
      {"mjs", FileKind::js_ts},     {"cjs", FileKind::js_ts},    {"tsx", FileKind::js_ts},
      {"mts", FileKind::js_ts},     {"cts", FileKind::js_ts},
      {"py", FileKind::python},
      {"md", FileKind::markdown},   {"markdown", FileKind::markdown},
      {"cmake", FileKind::cmake},
      {"yml", FileKind::yaml},      {"yaml", FileKind::yaml},
      {"sh", FileKind::shell},      {"bash", FileKind::shell},   {"ps1", FileKind::shell},
      {"psm1", FileKind::shell},    {"psd1", FileKind::shell},
      {"tla", FileKind::tla},
  };
  for (const auto& [name, kind] : k_table) {
    if (name == extension) return kind;
  }
  return std::nullopt;
}

CommentSyntax comment_syntax(FileKind kind) {
  switch (kind) {
    case FileKind::rust:
    case FileKind::c_cpp:
    case FileKind::js_ts:
      return CommentSyntax::c_like;
    case FileKind::python:
      return CommentSyntax::python;
    case FileKind::markdown:
      return CommentSyntax::markdown;
    case FileKind::cmake:
    case FileKind::yaml:
    case FileKind::shell:
      return CommentSyntax::hash;
    case FileKind::tla:
      return CommentSyntax::tla;
  }
  return CommentSyntax::hash;
}

}  // namespace quillspan
