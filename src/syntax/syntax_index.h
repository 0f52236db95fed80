// The syntax index of one source file: its code items with line spans, its comment and
// blank lines, its first code line and whether its parse found errors. Built from a
// tree-sitter parse (or, for CMake, from our own parser) in one walk.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillspan {

// The grammar a file is parsed with; the values index the table of grammar entry points.
enum class Language : std::uint8_t {
  rust = 0,
  python = 1,
  cpp = 2,
  javascript = 3,
  typescript = 4,
  tsx = 5,
  bash = 6,
  powershell = 7,
  yaml = 8,
  cmake = 9,
};

enum class ItemKind : std::uint8_t {
  function = 0,
  type_module_or_block = 1,
  value_declaration = 2,
  statement = 3,
};

// "function", "type, module, or block", "value declaration" or "statement".
std::string_view item_kind_text(ItemKind kind);

struct CodeItem {
  std::string name;
  std::uint64_t start_line = 0;
  std::uint64_t end_line = 0;
  bool is_definition = false;
  ItemKind kind = ItemKind::statement;
};

struct SyntaxIndex {
  std::optional<std::uint64_t> first_code_line;
  std::vector<CodeItem> items;  // walk order
  std::set<std::uint64_t> comment_lines;
  std::set<std::uint64_t> blank_lines;
  bool has_error = false;
};

// The grammar for a repository-relative path, by file name and extension; none without one.
std::optional<Language> language_for_path(std::string_view path);

// Parses `text` with `language` and indexes it; none when the grammar cannot be set or no
// tree results (also when the parse outgrows a work budget proportional to the text, which
// only pathological texts reach). A tree with syntax errors still gives an index with
// has_error set.
std::optional<SyntaxIndex> index_source(std::string_view text, Language language);

// language_for_path then index_source; none also when the index has errors.
std::optional<SyntaxIndex> index_for_placement(std::string_view path, std::string_view text);

// The same for judging tags on `tag_lines` only: the walk leaves out the subtrees that no
// such judgement reads (see LineWindows), so the index may lack items and comment lines far
// from those lines, while every tag on them attaches as with the whole index and the first
// code line is the same.
std::optional<SyntaxIndex> index_for_placement(std::string_view path, std::string_view text,
                                               std::vector<std::uint64_t> tag_lines);

}  // namespace quillspan
