// The syntax index of one source file: its code items with line spans, its comment and
// blank lines, its first code line and whether its parse found errors. Built from a
// tree-sitter parse (or, for CMake, from our own parser) in one walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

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

// Marks a name that no definition encloses.
inline constexpr std::size_t k_no_scope = static_cast<std::size_t>(-1);

// One definition's own name on the chain that qualifies the definitions inside it: the name
// and the entry of the definition that encloses it (k_no_scope at the top).
struct ScopeName {
  std::string_view name;
  std::size_t outer = k_no_scope;
};

// A code item. Its name is held in parts, none of them copied: `name` is the item's own
// name (a view into the indexed text, or a fixed text), `name_prefix` and `name_suffix` are
// fixed texts put around it ("impl " before a Rust impl block's type, "…" after a cut
// statement label), and `scope` is the entry of the innermost enclosing definition, whose
// names qualify a definition's own. qualified_name builds the whole text when it is needed.
struct CodeItem {
  std::string_view name;
  std::uint64_t start_line = 0;
  std::uint64_t end_line = 0;
  bool is_definition = false;
  ItemKind kind = ItemKind::statement;
  std::size_t scope = k_no_scope;
  std::string_view name_prefix{};
  std::string_view name_suffix{};
};

// The names of an index are views into the indexed text: an index must not outlive it.
struct SyntaxIndex {
  std::optional<std::uint64_t> first_code_line;
  std::vector<CodeItem> items;  // walk order
  std::vector<ScopeName> scopes;
  std::string_view separator;  // between the parts of a qualified name: "::" or "."
  std::set<std::uint64_t> comment_lines;
  std::set<std::uint64_t> blank_lines;
  bool has_error = false;
};

// The whole name of `item`: the names of the definitions that enclose it, outermost first,
// each followed by the separator, then its prefix, own name and suffix.
std::string qualified_name(const SyntaxIndex& index, const CodeItem& item);

// The grammar for a repository-relative path, by file name and extension; none without one.
std::optional<Language> language_for_path(std::string_view path);

// Parses `text` with `language` and indexes it; none when the grammar cannot be set or no
// tree results (also when the parse outgrows a work budget proportional to the text, which
// only pathological texts reach). A tree with syntax errors still gives an index with
// has_error set. The index's names point into `text`.
std::optional<SyntaxIndex> index_source(std::string_view text, Language language);

// Why a file gives no index for judging its tags.
enum class NoIndexReason : std::uint8_t {
  no_grammar,    // no grammar for the path's language, or one the library refuses
  parse_errors,  // the parse found syntax errors and recovered from them
  past_limits,   // the parse outgrew its work limits, or the text is too long to parse
};

// An index for judging tags, or why there is none.
using PlacementIndex = Result<SyntaxIndex, NoIndexReason>;

// language_for_path then index_source; none also when the index has errors, each failure with
// its reason.
PlacementIndex index_for_placement(std::string_view path, std::string_view text);

// The same for judging tags on `tag_lines` only: the walk leaves out the subtrees that no
// such judgement reads (see LineWindows), so the index may lack items and comment lines far
// from those lines, while every tag on them attaches as with the whole index and the first
// code line is the same.
PlacementIndex index_for_placement(std::string_view path, std::string_view text,
                                   std::vector<std::uint64_t> tag_lines);

}  // namespace quillspan
