// Node utilities shared by the per-language rules of the syntax index: cutting node texts
// out of the source, line spans, recording items and definitions, and the structural tests
// (ancestors, children, declarators) that the rules' conditions are made of.
#pragma once

#include <tree_sitter/api.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/syntax_index.h"

namespace quillspan {

// The text being indexed, with whether it is valid UTF-8 as a whole, so that cutting a
// node's text out of a valid file needs no validation of its own.
struct Source {
  std::string_view text;
  bool is_valid_utf8 = false;
};

Source make_source(std::string_view text);

// The bytes [begin, end) of the source (clamped to its size), or the empty view when they
// are not valid UTF-8.
std::string_view source_slice(const Source& source, std::size_t begin, std::size_t end);

// 1-based, inclusive line span of a node: start row + 1 and the row of its end point + 1.
struct LineSpan {
  std::uint64_t start_line = 0;
  std::uint64_t end_line = 0;
};

// The node kinds that some rule or condition looks at, named as the grammars name them.
#define QUILLSPAN_NODE_KINDS(X)     \
  X(abstract_class_declaration)     \
  X(alias_declaration)              \
  X(ambient_declaration)            \
  X(assignment)                     \
  X(attribute_item)                 \
  X(block_comment)                  \
  X(block_mapping_pair)             \
  X(call)                           \
  X(case_statement)                 \
  X(class_declaration)              \
  X(class_definition)               \
  X(class_method_definition)        \
  X(class_specifier)                \
  X(class_statement)                \
  X(command)                        \
  X(comment)                        \
  X(compound_statement)             \
  X(const_item)                     \
  X(declaration)                    \
  X(declaration_list)               \
  X(decorated_definition)           \
  X(decorator)                      \
  X(do_statement)                   \
  X(enum_declaration)               \
  X(enum_item)                      \
  X(enum_specifier)                 \
  X(export_statement)               \
  X(expression_statement)           \
  X(for_statement)                  \
  X(foreach_statement)              \
  X(foreign_mod_item)               \
  X(function_declaration)           \
  X(function_definition)            \
  X(function_item)                  \
  X(function_statement)             \
  X(generator_function_declaration) \
  X(if_statement)                   \
  X(impl_item)                      \
  X(inner_attribute_item)           \
  X(interface_declaration)          \
  X(internal_module)                \
  X(lexical_declaration)            \
  X(line_comment)                   \
  X(linkage_specification)          \
  X(macro_definition)               \
  X(macro_invocation)               \
  X(match_statement)                \
  X(method_definition)              \
  X(mod_item)                       \
  X(module)                         \
  X(namespace_definition)           \
  X(pipeline)                       \
  X(preproc_def)                    \
  X(preproc_function_def)           \
  X(program)                        \
  X(redirected_statement)           \
  X(source_file)                    \
  X(static_item)                    \
  X(statement_list)                 \
  X(struct_item)                    \
  X(struct_specifier)               \
  X(switch_statement)               \
  X(template_declaration)           \
  X(trait_item)                     \
  X(translation_unit)               \
  X(trap_statement)                 \
  X(try_statement)                  \
  X(type_alias_declaration)         \
  X(type_definition)                \
  X(type_item)                      \
  X(union_item)                     \
  X(use_declaration)                \
  X(variable_assignment)            \
  X(variable_declaration)           \
  X(variable_declarator)            \
  X(while_statement)                \
  X(with_statement)

// Nodes of any kind outside the list are `other`.
enum class NodeKind : std::uint8_t {
  other,
#define QUILLSPAN_NODE_KIND_ENUMERATOR(name) name,
  QUILLSPAN_NODE_KINDS(QUILLSPAN_NODE_KIND_ENUMERATOR)
#undef QUILLSPAN_NODE_KIND_ENUMERATOR
};

// The NodeKind of every symbol of one grammar, looked up once per index build so that the
// walk classifies each node by an array access instead of comparing kind texts.
class NodeKindTable {
 public:
  explicit NodeKindTable(const TSLanguage* grammar);
  NodeKind of(TSNode node) const;

 private:
  std::vector<NodeKind> m_kinds;
};

// One node on the walk's path from the start node down: the node, its kind, whether its
// rule opened a scope for the definitions inside it, and whether it is a compound statement
// or lies inside one (kept per frame so that the test costs nothing at any depth).
struct Frame {
  TSNode node;
  NodeKind kind;
  bool pushed;
  bool within_compound;
};

// The ancestors of the node being visited, outermost first; back() is its parent.
using Ancestors = std::span<const Frame>;

// The node's source text as a view into the source; empty when it is not valid UTF-8.
std::string_view node_text(TSNode node, const Source& source);

// node_text of the child in field `field`; none when there is no such child.
std::optional<std::string_view> field_text(TSNode node, const char* field, const Source& source);

// True when the node has a child in field `field`.
bool has_field(TSNode node, const char* field);

struct NameAndSpan {
  std::string_view name;
  LineSpan span;
};

// field_text of field "name" with the node's own span; none without a "name" child.
std::optional<NameAndSpan> name_and_span(TSNode node, const Source& source);

LineSpan line_span(TSNode node);

// The span of the parent when there is one and it has one of `parent_kinds`, else the
// node's own span.
LineSpan line_span_or_parent(TSNode node, Ancestors ancestors,
                             std::initializer_list<NodeKind> parent_kinds);

// Inserts every line of `span` into the index's comment lines.
void mark_comment_lines(LineSpan span, SyntaxIndex& index);

// Appends a plain item (not a definition), named `name` alone.
void push_item(SyntaxIndex& index, std::string_view name, LineSpan span, ItemKind kind);

// Appends a definition named `name` inside the definitions of scope entry `scope`, then
// opens a scope entry for `name` and makes it `scope`.
void push_definition(SyntaxIndex& index, std::size_t& scope, std::string_view name, LineSpan span,
                     ItemKind kind);

// Remembers the last stretch of white space a statement label looked past after its first
// 40 characters, so that the labels of nested nodes that start together do not read it
// again. The walk visits nodes in source order, so one stretch at a time is enough.
struct WhiteSpaceMemo {
  const char* begin = nullptr;
  const char* end = nullptr;  // the newline or other character that ends the stretch
};

// The label of a statement: the first line of its text, trimmed of white space; past 40
// characters, its first 40 followed by "…". `head` is a view into the text, and `is_cut`
// says whether "…" follows.
struct StatementLabel {
  std::string_view head;
  bool is_cut = false;

  std::string text() const;
};

// Reads at most the first 40 characters of the first line and the white space after them.
StatementLabel statement_label(std::string_view node_text, WhiteSpaceMemo* memo = nullptr);
StatementLabel statement_label(TSNode node, const Source& source, WhiteSpaceMemo* memo);

// Appends a plain item named by a statement label.
void push_labelled_item(SyntaxIndex& index, StatementLabel label, LineSpan span, ItemKind kind);

// The first named child whose kind is `kind`.
std::optional<TSNode> child_of_kind(TSNode node, std::string_view kind);

// True when some child, named or anonymous, has kind "visibility_modifier".
bool has_visibility_modifier(TSNode node);

// Looks outward from the parent: export, lexical, expression and variable statements and
// decorated definitions are passed over; a module, program, source file or translation
// unit gives true, any other ancestor false; running out of ancestors gives true.
bool is_top_level(Ancestors ancestors);

// Rust: the parent, or the grandparent when the parent is an expression statement, is a
// source file or a declaration list.
bool is_statement_level_macro(Ancestors ancestors);

// C and C++: the name at the end of the node's declarator chain (identifier, operator,
// destructor, field or qualified identifier), following pointer, function and reference
// declarators; none when the chain ends in anything else.
std::optional<std::string_view> declarator_name(TSNode node, const Source& source);

// True when some ancestor is a compound statement (read from the parent's frame).
bool in_compound_statement(Ancestors ancestors);

// True for the kinds of a function value: arrow function, generator function, function
// expression.
bool is_function_value_kind(TSNode node);

bool is_statement_list(NodeKind kind);

}  // namespace quillspan
