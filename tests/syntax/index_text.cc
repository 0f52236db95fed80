// Text form of a syntax index for test expectations.
#include "index_text.h"

#include <cstdint>
#include <set>
#include <string>

namespace quillspan {
namespace {

// Writes the title, a colon, then a space before each number, so an empty set gives "title:" with
// no trailing space; std::set yields the numbers ascending without repeats.
void append_lines(std::string& out, const char* title, const std::set<std::uint64_t>& lines) {
  out += title;
  out += ':';
  for (const std::uint64_t line : lines) {
    out += ' ';
    out += std::to_string(line);
  }
  out += '\n';
}

}  // namespace

std::string format_index(const SyntaxIndex& index) {
  std::string out = "first code line: ";
  // An empty first_code_line prints "none".
  out += index.first_code_line ? std::to_string(*index.first_code_line) : "none";
  out += '\n';
  append_lines(out, "blank lines", index.blank_lines);
  append_lines(out, "comment lines", index.comment_lines);
  out += index.has_error ? "has error: yes\n" : "has error: no\n";
  // The item lines come last and are built by format_items alone, so that function's output is
  // exactly the tail of this one.
  out += format_items(index);
  return out;
}

std::string format_items(const SyntaxIndex& index) {
  std::string out;
  for (const CodeItem& item : index.items) {
    out += item.is_definition ? "def " : "item ";
    out += item_kind_text(item.kind);
    out += ' ';
    out += std::to_string(item.start_line);
    out += '-';
    out += std::to_string(item.end_line);
    out += ' ';
    out += qualified_name(index, item);
    out += '\n';
  }
  return out;
}

}  // namespace quillspan
