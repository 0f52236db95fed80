// Building the syntax index of one file: the grammar chosen by path, a whole-text parse
// through a read callback (or our own parser for CMake), the blank lines, one walk for the
// items and comment lines, and the first line that is neither blank nor comment.
#include "syntax/syntax_index.h"

#include <tree_sitter/api.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include "syntax/cmake_parser.h"
#include "syntax/parse_guard.h"
#include "syntax/syntax_nodes.h"
#include "syntax/syntax_walk.h"
#include "syntax/tree_sitter_handles.h"
#include "util/invariant.h"
#include "util/out_of_memory.h"
#include "util/utf8.h"

extern "C" {
const TSLanguage* tree_sitter_rust(void);
const TSLanguage* tree_sitter_python(void);
const TSLanguage* tree_sitter_cpp(void);
const TSLanguage* tree_sitter_javascript(void);
const TSLanguage* tree_sitter_typescript(void);
const TSLanguage* tree_sitter_tsx(void);
const TSLanguage* tree_sitter_bash(void);
const TSLanguage* tree_sitter_powershell(void);
const TSLanguage* tree_sitter_yaml(void);
}

namespace quillspan {
namespace {

using GrammarEntry = const TSLanguage* (*)(void);

// Indexed by Language; CMake has no tree-sitter grammar and goes through our own parser.
constexpr std::array<GrammarEntry, 9> k_grammars = {
    tree_sitter_rust,       tree_sitter_python,     tree_sitter_cpp,
    tree_sitter_javascript, tree_sitter_typescript, tree_sitter_tsx,
    tree_sitter_bash,       tree_sitter_powershell, tree_sitter_yaml,
};

struct ExtensionEntry {
  std::string_view extension;
  Language language;
};

constexpr ExtensionEntry k_extensions[] = {
    {"rs", Language::rust},         {"py", Language::python},      {"c", Language::cpp},
    {"h", Language::cpp},           {"cc", Language::cpp},         {"hh", Language::cpp},
    {"cpp", Language::cpp},         {"cxx", Language::cpp},        {"c++", Language::cpp},
    {"hpp", Language::cpp},         {"hxx", Language::cpp},        {"h++", Language::cpp},
    {"js", Language::javascript},   {"jsx", Language::javascript}, {"mjs", Language::javascript},
    {"cjs", Language::javascript},  {"ts", Language::typescript},  {"mts", Language::typescript},
    {"cts", Language::typescript},  {"tsx", Language::tsx},        {"sh", Language::bash},
    {"bash", Language::bash},       {"ps1", Language::powershell}, {"psm1", Language::powershell},
    {"psd1", Language::powershell}, {"yml", Language::yaml},       {"yaml", Language::yaml},
    {"cmake", Language::cmake},
};

// The parser's read callback: the rest of the text from the requested offset.
const char* read_rest(void* payload, std::uint32_t byte_index, TSPoint /*position*/,
                      std::uint32_t* bytes_read) {
  const std::string_view text = *static_cast<const std::string_view*>(payload);
  if (byte_index >= text.size()) {
    *bytes_read = 0;
    return "";
  }
  *bytes_read = static_cast<std::uint32_t>(text.size() - byte_index);
  return text.data() + byte_index;
}

// The work a parse may do, measured three ways, none of them time, so the outcome does not
// depend on the machine. A parse past any limit yields no tree, and the file is not indexed.
// - Progress reports (one per hundred parse operations), counted by the progress callback.
//   Ordinary code needs a few dozen reports per KiB; some malformed texts drive the parser's
//   error recovery into tens of thousands per KiB.
// - Bytes the parser allocates, enforced at every allocation by the parse guard, as one
//   operation of error recovery can allocate gigabytes. Other malformed texts keep the
//   operation count low while each operation rebuilds an ever larger error node, so the work
//   grows with the square of the text (seconds for 64 KiB, hours for 1 MiB). The allocations
//   grow with that work: ordinary code allocates at most about 75 bytes per byte of text,
//   and small files at most 1.5 MiB.
// - Bytes of text handed to the lexer, enforced at every read by the parse guard, as within
//   one operation a grammar's scanner can read the rest of the text again for every token
//   (4 s for 20 KB of some malformed shell text, and the square of the size beyond). Ordinary
//   code is read one to two times over, at most 23 times in a sample of 10,000 files.
// A parse for placement also stops at the first error the parser cannot get past, as a tree
// with errors is never used there: once every parse version is in error, the finished tree
// would hold an error node too. Such a stop is recorded, so that a parse without a tree can
// be told apart from one stopped at its limits.
struct ParseBudget {
  std::uint64_t reports_left;
  bool stop_at_error;
  bool stopped_at_error = false;
};

constexpr std::uint64_t k_base_parse_reports = 2000;
constexpr std::uint64_t k_bytes_per_parse_report = 16;
constexpr std::uint64_t k_base_parse_allocation = std::uint64_t{8} << 20;
constexpr std::uint64_t k_parse_allocation_per_byte = 256;
constexpr std::uint64_t k_base_parse_reading = std::uint64_t{1} << 20;
constexpr std::uint64_t k_parse_reading_per_byte = 256;

bool spend_parse_budget(TSParseState* state) {
  auto* budget = static_cast<ParseBudget*>(state->payload);
  if (budget->stop_at_error && state->has_error) {
    budget->stopped_at_error = true;
    return true;  // cancel
  }
  if (budget->reports_left == 0) return true;
  --budget->reports_left;
  return false;
}

// Inserts the blank lines into the index and returns the number of lines: the pieces of
// the text split at "\n" (one "\r" before it dropped), without an empty piece after a final
// "\n".
std::uint64_t record_blank_lines(std::string_view text, SyntaxIndex& index) {
  std::uint64_t count = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
    std::string_view line = text.substr(start, end - start);
    if (newline != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    ++count;
    if (utf8::is_blank(line)) index.blank_lines.insert(count);
    if (newline == std::string_view::npos) break;
    start = newline + 1;
  }
  return count;
}

void set_first_code_line(std::uint64_t line_count, SyntaxIndex& index) {
  for (std::uint64_t line = 1; line <= line_count; ++line) {
    if (!index.blank_lines.contains(line) && !index.comment_lines.contains(line)) {
      index.first_code_line = line;
      return;
    }
  }
}

SyntaxIndex index_cmake(std::string_view text) {
  SyntaxIndex index;
  const CmakeParse parse = parse_cmake(text);
  index.has_error = parse.has_error;
  const std::uint64_t line_count = record_blank_lines(text, index);
  walk_cmake_nodes(parse, make_source(text), index);
  set_first_code_line(line_count, index);
  return index;
}

enum class IndexScope : std::uint8_t { whole_file, clean_file };

// Parses `text` and indexes it. For a clean file only, a tree with errors gives none, and
// is not walked at all; with `windows`, the walk skips what they leave out.
PlacementIndex build_index(std::string_view text, Language language, IndexScope scope,
                           LineWindows* windows) {
  if (language == Language::cmake) {
    SyntaxIndex index = index_cmake(text);
    if (scope == IndexScope::clean_file && index.has_error) {
      return unexpected(NoIndexReason::parse_errors);
    }
    return index;
  }

  // The library counts bytes in 32 bits; a longer text cannot be parsed whole.
  if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
    return unexpected(NoIndexReason::past_limits);
  }

  const auto grammar_index = static_cast<std::size_t>(language);
  check(grammar_index < k_grammars.size(), "language without a grammar entry");
  const TSLanguage* grammar = k_grammars[grammar_index]();
  const std::uint32_t abi = ts_language_abi_version(grammar);
  if (abi < TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION || abi > TREE_SITTER_LANGUAGE_VERSION) {
    return unexpected(NoIndexReason::no_grammar);
  }
  std::string_view payload = text;
  const TSInput input{&payload, read_rest, TSInputEncodingUTF8, nullptr};
  ParseBudget budget{k_base_parse_reports + text.size() / k_bytes_per_parse_report,
                     scope == IndexScope::clean_file};
  const TSParseOptions options{&budget, spend_parse_budget};
  const TreeHandle tree(quillspan_parse_within_budget(
      grammar, input, options, k_base_parse_allocation + k_parse_allocation_per_byte * text.size(),
      k_base_parse_reading + k_parse_reading_per_byte * text.size()));
  // No tree: the parse was cancelled at its first error, or stopped at one of its limits.
  if (!tree) {
    return unexpected(budget.stopped_at_error ? NoIndexReason::parse_errors
                                              : NoIndexReason::past_limits);
  }

  SyntaxIndex index;
  const TSNode root = ts_tree_root_node(tree.get());
  index.has_error = ts_node_has_error(root);
  if (scope == IndexScope::clean_file && index.has_error) {
    return unexpected(NoIndexReason::parse_errors);
  }
  const std::uint64_t line_count = record_blank_lines(text, index);
  walk_syntax_node(root, make_source(text), language, index, windows);
  set_first_code_line(line_count, index);
  return index;
}

}  // namespace

std::string_view item_kind_text(ItemKind kind) {
  switch (kind) {
    case ItemKind::function:
      return "function";
    case ItemKind::type_module_or_block:
      return "type, module, or block";
    case ItemKind::value_declaration:
      return "value declaration";
    case ItemKind::statement:
      return "statement";
  }
  invariant_failure("unknown item kind");
}

std::string qualified_name(const SyntaxIndex& index, const CodeItem& item) {
  std::vector<std::string_view> outer;
  std::size_t size = item.name_prefix.size() + item.name.size() + item.name_suffix.size();
  for (std::size_t at = item.scope; at != k_no_scope; at = index.scopes[at].outer) {
    check(at < index.scopes.size(), "a name's scope lies outside its index");
    outer.push_back(index.scopes[at].name);
    size += index.scopes[at].name.size() + index.separator.size();
  }
  std::string name;
  name.reserve(size);
  for (auto part = outer.rbegin(); part != outer.rend(); ++part) {
    name += *part;
    name += index.separator;
  }
  name += item.name_prefix;
  name += item.name;
  name += item.name_suffix;
  return name;
}

std::optional<Language> language_for_path(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view file_name =
      slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (file_name == "CMakeLists.txt") return Language::cmake;

  // A name whose only "." is its first character has no extension.
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string extension(file_name.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const ExtensionEntry& entry : k_extensions) {
    if (entry.extension == extension) return entry.language;
  }
  return std::nullopt;
}

std::optional<SyntaxIndex> index_source(std::string_view text, Language language) {
  PlacementIndex index = build_index(text, language, IndexScope::whole_file, nullptr);
  if (!index) return std::nullopt;
  return std::move(index).value();
}

PlacementIndex index_for_placement(std::string_view path, std::string_view text) {
  const std::optional<Language> language = language_for_path(path);
  if (!language) return unexpected(NoIndexReason::no_grammar);
  return build_index(text, *language, IndexScope::clean_file, nullptr);
}

PlacementIndex index_for_placement(std::string_view path, std::string_view text,
                                   std::vector<std::uint64_t> tag_lines) {
  const std::optional<Language> language = language_for_path(path);
  if (!language) return unexpected(NoIndexReason::no_grammar);
  std::sort(tag_lines.begin(), tag_lines.end());
  tag_lines.erase(std::unique(tag_lines.begin(), tag_lines.end()), tag_lines.end());
  LineWindows windows(std::move(tag_lines));
  return build_index(text, *language, IndexScope::clean_file, &windows);
}

}  // namespace quillspan

// An allocation of the parser's failed, inside a guarded parse or outside one: the run stops
// as it does when any other allocation fails. No exception can be thrown through the
// library's C frames, so this ends the process itself.
extern "C" [[noreturn]] void quillspan_parser_out_of_memory() { quillspan::exit_out_of_memory(); }
