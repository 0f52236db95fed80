// Node utilities of the syntax index. Node texts are cut as views into the source and
// never copied: items and scope entries keep the views; kinds of the walk's own nodes come from a
// per-grammar symbol table, while the few child and value tests compare kind texts.
#include "syntax/syntax_nodes.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "util/utf8.h"

namespace quillspan {
namespace {

// Counts characters as utf8::decode_at steps through them, not bytes: a label of 40 three-byte
// characters spans 120 bytes.
constexpr std::size_t k_label_max_chars = 40;
// U+2026, three bytes in UTF-8; it is never part of the source text, only a fixed suffix or
// appended copy.
constexpr std::string_view k_ellipsis = "\u2026";

// A byte of the form 10xxxxxx continues a multibyte character; for "é" (C3 A9), A9 & C0 gives 80,
// so an offset pointing at A9 lies inside the character.
bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Built once, on first use, from the same macro list as NodeKind, so every listed name maps to its
// enumerator; the keys view string literals and never dangle.
const std::unordered_map<std::string_view, NodeKind>& node_kind_names() {
  static const std::unordered_map<std::string_view, NodeKind> names = {
#define QUILLSPAN_NODE_KIND_ENTRY(name) {#name, NodeKind::name},
      QUILLSPAN_NODE_KINDS(QUILLSPAN_NODE_KIND_ENTRY)
#undef QUILLSPAN_NODE_KIND_ENTRY
  };
  return names;
}

bool kind_is(TSNode node, std::string_view kind) { return ts_node_type(node) == kind; }

// The first named child that is not a comment; a null node when there is none.
TSNode first_named_child_outside_comments(TSNode node) {
  // Only named children are looked at, so anonymous tokens such as "&" are never returned.
  const std::uint32_t count = ts_node_named_child_count(node);
  for (std::uint32_t i = 0; i < count; ++i) {
    const TSNode child = ts_node_named_child(node, i);
    if (!kind_is(child, "comment")) return child;
  }
  return TSNode{};
}

}  // namespace

// The whole text is validated once here, so that source_slice on a valid text only has to check
// the two ends of each slice.
Source make_source(std::string_view text) { return Source{text, utf8::is_valid(text)}; }

// End is clamped before begin, so out-of-range or reversed offsets give an empty slice instead of
// substr throwing: with a size of 10, [12, 15) becomes [10, 10).
std::string_view source_slice(const Source& source, std::size_t begin, std::size_t end) {
  const std::string_view text = source.text;
  end = std::min(end, text.size());
  begin = std::min(begin, end);
  const std::string_view slice = text.substr(begin, end - begin);
  // In a valid text a slice is valid exactly when it neither starts nor ends inside a
  // character.
  if (source.is_valid_utf8) {
    // For "aé" (61 C3 A9), the slice [0, 2) ends at A9, a continuation byte, so the whole slice is
    // refused; an offset equal to the size is always a boundary.
    const bool cuts_at_start = begin < text.size() && is_continuation_byte(text[begin]);
    const bool cuts_at_end = end < text.size() && is_continuation_byte(text[end]);
    return cuts_at_start || cuts_at_end ? std::string_view() : slice;
  }
  // A text that is invalid somewhere has each slice validated on its own, at a cost linear in the
  // slice's length.
  return utf8::is_valid(slice) ? slice : std::string_view();
}

// Symbol ids run from 0 to count - 1; several symbols that share one name all get that name's
// kind, and names outside the list stay other.
NodeKindTable::NodeKindTable(const TSLanguage* grammar) {
  const auto& names = node_kind_names();
  const std::uint32_t count = ts_language_symbol_count(grammar);
  m_kinds.resize(count, NodeKind::other);
  for (std::uint32_t symbol = 0; symbol < count; ++symbol) {
    const char* name = ts_language_symbol_name(grammar, static_cast<TSSymbol>(symbol));
    if (name == nullptr) continue;
    const auto found = names.find(name);
    if (found != names.end()) m_kinds[symbol] = found->second;
  }
}

NodeKind NodeKindTable::of(TSNode node) const {
  const TSSymbol symbol = ts_node_symbol(node);
  // A symbol past the table gives other rather than reading out of bounds.
  return symbol < m_kinds.size() ? m_kinds[symbol] : NodeKind::other;
}

std::string_view node_text(TSNode node, const Source& source) {
  return source_slice(source, ts_node_start_byte(node), ts_node_end_byte(node));
}

std::optional<std::string_view> field_text(TSNode node, const char* field, const Source& source) {
  const TSNode child =
      ts_node_child_by_field_name(node, field, static_cast<std::uint32_t>(std::strlen(field)));
  if (ts_node_is_null(child)) return std::nullopt;
  return node_text(child, source);
}

bool has_field(TSNode node, const char* field) {
  return !ts_node_is_null(
      ts_node_child_by_field_name(node, field, static_cast<std::uint32_t>(std::strlen(field))));
}

// A name that is not valid UTF-8 still gives a result, with an empty name, since field_text is
// present but node_text is empty.
std::optional<NameAndSpan> name_and_span(TSNode node, const Source& source) {
  const std::optional<std::string_view> name = field_text(node, "name", source);
  if (!name) return std::nullopt;
  return NameAndSpan{*name, line_span(node)};
}

// tree-sitter rows are 0-based; a node whose text ends just after a newline has its end point on
// the next row, so its end line counts that row too.
LineSpan line_span(TSNode node) {
  return LineSpan{std::uint64_t{ts_node_start_point(node).row} + 1,
                  std::uint64_t{ts_node_end_point(node).row} + 1};
}

// Only the direct parent is tested, never a higher ancestor.
LineSpan line_span_or_parent(TSNode node, Ancestors ancestors,
                             std::initializer_list<NodeKind> parent_kinds) {
  if (!ancestors.empty() && std::find(parent_kinds.begin(), parent_kinds.end(),
                                      ancestors.back().kind) != parent_kinds.end()) {
    return line_span(ancestors.back().node);
  }
  return line_span(node);
}

// Lines already marked are left as they are; a span whose start is past its end marks nothing.
void mark_comment_lines(LineSpan span, SyntaxIndex& index) {
  for (std::uint64_t line = span.start_line; line <= span.end_line; ++line) {
    index.comment_lines.insert(line);
  }
}

void push_item(SyntaxIndex& index, std::string_view name, LineSpan span, ItemKind kind) {
  index.items.push_back(CodeItem{
      .name = name, .start_line = span.start_line, .end_line = span.end_line, .kind = kind});
}

// The item keeps the enclosing entry as it was before the call, and the new entry's outer is that
// same entry, so qualified_name can follow outer links from any item up to k_no_scope.
void push_definition(SyntaxIndex& index, std::size_t& scope, std::string_view name, LineSpan span,
                     ItemKind kind) {
  index.items.push_back(CodeItem{.name = name,
                                 .start_line = span.start_line,
                                 .end_line = span.end_line,
                                 .is_definition = true,
                                 .kind = kind,
                                 .scope = scope});
  index.scopes.push_back(ScopeName{name, scope});
  scope = index.scopes.size() - 1;
}

// The suffix is the ellipsis only for a cut label, so qualified_name reproduces
// StatementLabel::text without a copy being kept in the item.
void push_labelled_item(SyntaxIndex& index, StatementLabel label, LineSpan span, ItemKind kind) {
  index.items.push_back(CodeItem{.name = label.head,
                                 .start_line = span.start_line,
                                 .end_line = span.end_line,
                                 .kind = kind,
                                 .name_suffix = label.is_cut ? k_ellipsis : std::string_view()});
}

std::optional<TSNode> child_of_kind(TSNode node, std::string_view kind) {
  const std::uint32_t count = ts_node_named_child_count(node);
  for (std::uint32_t i = 0; i < count; ++i) {
    const TSNode child = ts_node_named_child(node, i);
    if (kind_is(child, kind)) return child;
  }
  return std::nullopt;
}

// Every child is checked, anonymous ones included, not just named children.
bool has_visibility_modifier(TSNode node) {
  const std::uint32_t count = ts_node_child_count(node);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (kind_is(ts_node_child(node, i), "visibility_modifier")) return true;
  }
  return false;
}

// A Python function whose parent is a decorated_definition inside a module gives true; one whose
// parent is a class body gives false at once.
bool is_top_level(Ancestors ancestors) {
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    switch (it->kind) {
      case NodeKind::export_statement:
      case NodeKind::lexical_declaration:
      case NodeKind::expression_statement:
      case NodeKind::variable_declaration:
      case NodeKind::decorated_definition:
        continue;
      case NodeKind::module:
      case NodeKind::program:
      case NodeKind::source_file:
      case NodeKind::translation_unit:
        return true;
      default:
        return false;
    }
  }
  // No ancestors means the node is where the walk started, which counts as top level.
  return true;
}

std::string StatementLabel::text() const {
  std::string label(head);
  if (is_cut) label += k_ellipsis;
  return label;
}

// Leading white space other than newlines is skipped, then at most 40 characters are taken,
// stopping at the first newline.
StatementLabel statement_label(std::string_view node_text, WhiteSpaceMemo* memo) {
  // A newline is never treated as white space here, so the scan cannot cross the end of the first
  // line; the length steps over multibyte white space.
  const auto is_space_at = [node_text](std::size_t at) {
    const utf8::Decoded d = utf8::decode_at(node_text, at);
    return std::pair{node_text[at] != '\n' && utf8::is_white_space(d.code_point), d.length};
  };
  std::size_t begin = 0;
  while (begin < node_text.size()) {
    const auto [space, length] = is_space_at(begin);
    if (!space) break;
    begin += length;
  }
  std::size_t cut = begin;
  std::size_t chars = 0;
  // For "  foo(bar)\n", begin is 2 and the scan stops at the newline after 8 characters; stop is
  // that newline, so the label is "foo(bar)" and not cut.
  while (cut < node_text.size() && node_text[cut] != '\n' && chars < k_label_max_chars) {
    cut += utf8::decode_at(node_text, cut).length;
    ++chars;
  }

  // What follows the first 40 characters on the line decides between the cut label and the
  // whole line trimmed: is there anything but white space before the line's end?
  const char* const text_end = node_text.data() + node_text.size();
  const char* stop = nullptr;  // the newline or other character that ends the white space
  // std::less_equal orders any pointers, even into different arrays, where a plain <= on them is
  // unspecified.
  const std::less_equal<const char*> at_or_before;
  // When the cut lies within the remembered stretch, its end is reused instead of scanning the
  // same white space again for a nested node that starts at the same place.
  if (memo != nullptr && memo->begin != nullptr &&
      at_or_before(memo->begin, node_text.data() + cut) &&
      at_or_before(node_text.data() + cut, memo->end)) {
    stop = memo->end;
  } else {
    std::size_t at = cut;
    while (at < node_text.size()) {
      const auto [space, length] = is_space_at(at);
      if (!space) break;
      at += length;
    }
    // Only a stretch that a character of the source ends is remembered: the end of this
    // node's text may not end another node's.
    if (at < node_text.size()) {
      stop = node_text.data() + at;
      if (memo != nullptr) *memo = WhiteSpaceMemo{node_text.data() + cut, stop};
    }
  }
  // A label is cut only when a non-space character follows on the same line: 50 'x' characters
  // give cut at 40, stop at the 41st 'x', and a 40-character head with the ellipsis.
  const bool more = stop != nullptr && std::less<const char*>()(stop, text_end) && *stop != '\n';
  if (more) return StatementLabel{node_text.substr(begin, cut - begin), true};
  // Leading space is already skipped, so trim here only drops trailing white space inside the
  // taken characters.
  return StatementLabel{utf8::trim(node_text.substr(begin, cut - begin)), false};
}

StatementLabel statement_label(TSNode node, const Source& source, WhiteSpaceMemo* memo) {
  return statement_label(node_text(node, source), memo);
}

// A macro_invocation whose parent is an expression_statement under a source_file gives true; one
// inside a function body's block gives false.
bool is_statement_level_macro(Ancestors ancestors) {
  if (ancestors.empty()) return false;
  std::size_t at = ancestors.size() - 1;
  if (ancestors[at].kind == NodeKind::expression_statement) {
    if (at == 0) return false;
    --at;
  }
  const NodeKind kind = ancestors[at].kind;
  return kind == NodeKind::source_file || kind == NodeKind::declaration_list;
}

std::optional<std::string_view> declarator_name(TSNode node, const Source& source) {
  // 10 is the length of "declarator".
  TSNode current = ts_node_child_by_field_name(node, "declarator", 10);
  // For int *f(void), the chain runs pointer_declarator, function_declarator, identifier, giving
  // "f"; an array or parenthesized declarator ends the chain with none.
  while (!ts_node_is_null(current)) {
    const std::string_view kind = ts_node_type(current);
    if (kind == "identifier" || kind == "operator_name" || kind == "destructor_name" ||
        kind == "field_identifier" || kind == "qualified_identifier") {
      return node_text(current, source);
    }
    if (kind == "pointer_declarator" || kind == "function_declarator") {
      current = ts_node_child_by_field_name(current, "declarator", 10);
    } else if (kind == "reference_declarator") {
      // The grammar gives the declarator after "&" or "&&" no field name: it is the
      // reference declarator's named child (comments aside).
      current = first_named_child_outside_comments(current);
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// The flag is carried down frame by frame, so only the parent's frame needs reading.
bool in_compound_statement(Ancestors ancestors) {
  return !ancestors.empty() && ancestors.back().within_compound;
}

bool is_function_value_kind(TSNode node) {
  return kind_is(node, "arrow_function") || kind_is(node, "generator_function") ||
         kind_is(node, "function_expression");
}

bool is_statement_list(NodeKind kind) { return kind == NodeKind::statement_list; }

}  // namespace quillspan
