// Fuzz target: the syntax index of one language, chosen at build time by
// QUILLSPAN_FUZZ_LANGUAGE, on arbitrary input (tree-sitter, or our own parser for CMake),
// decoded as UTF-8 where it is not.
//
// An input that starts with the byte 0xFF is a nesting recipe instead, so that the fuzzer
// reaches depths its input size would not allow: the second byte sets the depth (1 + 8 * b,
// up to 2041, less when the text would pass 4 KiB), and the rest, split at its first NUL
// byte into an opening and a closing text, is indexed as the opening text repeated depth times
// followed by the closing text repeated depth times. Depth and size stay where one input
// indexes within the fuzzer's time limit under the sanitizers: tree-sitter's error recovery
// grows faster than the text.
//
// Every item must span lines of the text, start no later than it ends and name its enclosing
// definitions through a chain that leads outward; the first code line, comment lines and
// blank lines must be lines of the text. The index built for placement (which stops parsing
// at the first error it cannot get past) must exist exactly when the whole-file index exists
// without errors, and then be the same index; when the whole-file index has errors, the
// placement one must be refused for them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/syntax_index.h"
#include "util/invariant.h"
#include "util/utf8.h"

namespace quillspan {
namespace {

constexpr Language k_language = Language::QUILLSPAN_FUZZ_LANGUAGE;
constexpr std::size_t k_depth_step = 8;
// Recipes stay below this size, so that one input cannot take the time of many.
constexpr std::size_t k_max_nested_size = std::size_t{1} << 12;

// A file name that selects the fuzzed language.
constexpr std::string_view placement_path(Language language) {
  switch (language) {
    case Language::rust:
      return "f.rs";
    case Language::python:
      return "f.py";
    case Language::cpp:
      return "f.cpp";
    case Language::javascript:
      return "f.js";
    case Language::typescript:
      return "f.ts";
    case Language::tsx:
      return "f.tsx";
    case Language::bash:
      return "f.sh";
    case Language::powershell:
      return "f.ps1";
    case Language::yaml:
      return "f.yaml";
    case Language::cmake:
      return "CMakeLists.txt";
  }
  return "";
}

// The same items with the same names, compared part by part (the whole names of deeply
// nested definitions would cost the square of the depth to build).
bool same_items(const SyntaxIndex& a, const SyntaxIndex& b) {
  const auto same_scope = [](const ScopeName& x, const ScopeName& y) {
    return x.name == y.name && x.outer == y.outer;
  };
  return a.separator == b.separator &&
         std::equal(a.scopes.begin(), a.scopes.end(), b.scopes.begin(), b.scopes.end(),
                    same_scope) &&
         std::equal(a.items.begin(), a.items.end(), b.items.begin(), b.items.end(),
                    [](const CodeItem& x, const CodeItem& y) {
                      return x.name == y.name && x.name_prefix == y.name_prefix &&
                             x.name_suffix == y.name_suffix && x.scope == y.scope &&
                             x.start_line == y.start_line && x.end_line == y.end_line &&
                             x.is_definition == y.is_definition && x.kind == y.kind;
                    });
}

void check_placement_index(const std::optional<SyntaxIndex>& whole,
                           const PlacementIndex& placement) {
  check(placement.has_value() == (whole.has_value() && !whole->has_error),
        "placement index differs from the whole-file index in existing");
  // A parse that finished within its limits with errors stops at its first error for placement,
  // doing no more work: that is why placement has no index, and no limit is.
  if (!placement && whole) {
    check(placement.error() == NoIndexReason::parse_errors,
          "placement index refused for another reason than the parse's errors");
  }
  if (!placement) return;
  check(same_items(*placement, *whole) && placement->comment_lines == whole->comment_lines &&
            placement->blank_lines == whole->blank_lines &&
            placement->first_code_line == whole->first_code_line,
        "placement index differs from the whole-file index");
}

std::string nested_text(std::string_view recipe) {
  const std::size_t wanted_depth = 1 + k_depth_step * static_cast<unsigned char>(recipe[0]);
  recipe.remove_prefix(1);
  const std::size_t split = recipe.find('\0');
  const std::string_view open = recipe.substr(0, split);
  const std::string_view close =
      split == std::string_view::npos ? std::string_view() : recipe.substr(split + 1);
  const std::size_t unit = open.size() + close.size();
  const std::size_t depth = unit == 0 ? 0 : std::min(wanted_depth, k_max_nested_size / unit);
  std::string text;
  text.reserve(depth * (open.size() + close.size()));
  for (std::size_t i = 0; i < depth; ++i) text.append(open);
  for (std::size_t i = 0; i < depth; ++i) text.append(close);
  return text;
}

// The lines an index may name: the pieces of the text split at "\n", and one more for the
// position just past a final "\n", where a node may end.
std::uint64_t line_limit(std::string_view text) {
  std::uint64_t lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

void check_index(const SyntaxIndex& index, std::string_view text) {
  const std::uint64_t limit = line_limit(text);
  for (const CodeItem& item : index.items) {
    check(item.start_line >= 1 && item.start_line <= item.end_line && item.end_line <= limit,
          "item outside the text's lines");
  }
  // Every name's chain of enclosing definitions leads outward to the top.
  for (std::size_t i = 0; i < index.scopes.size(); ++i) {
    check(index.scopes[i].outer == k_no_scope || index.scopes[i].outer < i,
          "a scope's enclosing scope is not an earlier one");
  }
  for (const CodeItem& item : index.items) {
    check(item.scope == k_no_scope || item.scope < index.scopes.size(),
          "an item's scope lies outside the index");
  }
  for (const std::uint64_t line : index.comment_lines) {
    check(line >= 1 && line <= limit, "comment line outside the text");
  }
  for (const std::uint64_t line : index.blank_lines) {
    check(line >= 1 && line <= limit, "blank line outside the text");
  }
  if (index.first_code_line) {
    const std::uint64_t line = *index.first_code_line;
    check(line >= 1 && line <= limit, "first code line outside the text");
    check(!index.comment_lines.contains(line) && !index.blank_lines.contains(line),
          "first code line is blank or a comment");
  }
}

}  // namespace
}  // namespace quillspan

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillspan;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string nested;
  if (size >= 2 && data[0] == 0xFF) {
    nested = nested_text(input.substr(1));
    input = nested;
  }
  // Callers index only texts that are valid UTF-8 (a file that is not is never indexed), so
  // any other input is mapped into that domain as a decoder would see it.
  std::string decoded;
  if (!utf8::is_valid(input)) {
    decoded = utf8::decode_lossy(input);
    input = decoded;
  }
  const std::optional<SyntaxIndex> index = index_source(input, k_language);
  if (index) check_index(*index, input);
  check_placement_index(index, index_for_placement(placement_path(k_language), input));
  return 0;
}
