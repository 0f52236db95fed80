// The walk of the syntax index and the rules of each language. The walk moves a tree
// cursor in pre-order and keeps its own path of frames (node, kind, whether its rule opened
// a scope), which gives the rules their ancestors without asking the tree for parents and
// lets deep trees be walked without recursion. Names are recorded as views into the text
// and a link to the enclosing definition, so a file's index grows with the file, however
// deep its definitions nest.
#include "syntax/syntax_walk.h"

#include <algorithm>
#include <utility>

#include "syntax/tree_sitter_handles.h"
#include "util/invariant.h"

namespace quillspan {
namespace {

// What a rule works with besides the node: the text, the scope entry of the innermost open
// definition, the index and what the statement labels remember.
struct RuleContext {
  // A reference to the walk's own scope variable, so a rule that opens a definition moves the
  // walk's current scope, and the walk later restores it from the entry's outer link.
  const Source& source;
  std::size_t& scope;
  SyntaxIndex& index;
  // One memo for the whole walk, handed to every statement_label call made through labelled_item.
  WhiteSpaceMemo label_memo;
};

// Applies the rule of `kind` to `node`; true when it pushed a name on the scope stack.
using Rule = bool (*)(NodeKind kind, TSNode node, Ancestors ancestors, RuleContext& context);

// A definition named by field `field`; nothing without that field.
bool define_by_field(RuleContext& context, TSNode node, const char* field, LineSpan span,
                     ItemKind kind) {
  // Returns true only after push_definition, which tells the walk that this node opened a scope to
  // close once its subtree is done; a missing field records nothing and opens nothing.
  const std::optional<std::string_view> name = field_text(node, field, context.source);
  if (!name) return false;
  push_definition(context.index, context.scope, *name, span, kind);
  return true;
}

// A plain item named by field `field`; nothing without that field.
void item_by_field(RuleContext& context, TSNode node, const char* field, LineSpan span,
                   ItemKind kind) {
  // Unlike define_by_field, this records a name but opens no scope, so names below the node are
  // not qualified by it.
  const std::optional<std::string_view> name = field_text(node, field, context.source);
  if (name) push_item(context.index, *name, span, kind);
}

// A definition named by field "name", with the node's own lines.
bool define_named(RuleContext& context, TSNode node, ItemKind kind) {
  const std::optional<NameAndSpan> named = name_and_span(node, context.source);
  if (!named) return false;
  push_definition(context.index, context.scope, named->name, named->span, kind);
  return true;
}

// A plain item named by field "name", with the node's own lines.
void item_named(RuleContext& context, TSNode node, ItemKind kind) {
  const std::optional<NameAndSpan> named = name_and_span(node, context.source);
  if (named) push_item(context.index, named->name, named->span, kind);
}

// Records an item labelled by the statement's text rather than by a name field; it never opens a
// scope.
void labelled_item(RuleContext& context, TSNode node, ItemKind kind) {
  push_labelled_item(context.index, statement_label(node, context.source, &context.label_memo),
                     line_span(node), kind);
}

// A definition named by the text of the first named child of kind `child_kind`.
bool define_by_child(RuleContext& context, TSNode node, std::string_view child_kind,
                     ItemKind kind) {
  // Only the first named child of that kind counts; the recorded lines are the whole node's, not
  // the child's.
  const std::optional<TSNode> child = child_of_kind(node, child_kind);
  if (!child) return false;
  push_definition(context.index, context.scope, node_text(*child, context.source), line_span(node),
                  kind);
  return true;
}

// In Rust only function_item and impl_item open scopes, so a function inside a mod or trait is
// qualified by an enclosing impl or function, never by the mod or trait.
bool apply_rust_rule(NodeKind kind, TSNode node, Ancestors ancestors, RuleContext& context) {
  switch (kind) {
    case NodeKind::function_item:
      return define_named(context, node, ItemKind::function);
    case NodeKind::impl_item: {
      // Named "impl T" whatever encloses it; its methods are qualified by T.
      const std::optional<std::string_view> type = field_text(node, "type", context.source);
      if (!type) return false;
      const LineSpan span = line_span(node);
      // Built by hand rather than through push_definition, so the item's name is the bare type
      // with the "impl " prefix and is not qualified by any enclosing scope.
      context.index.items.push_back(CodeItem{.name = *type,
                                             .start_line = span.start_line,
                                             .end_line = span.end_line,
                                             .is_definition = true,
                                             .kind = ItemKind::type_module_or_block,
                                             .name_prefix = "impl "});
      // The scope entry links to the current scope as its outer, so a method `bar` in `impl Foo`
      // is qualified by Foo, and leaving the impl restores the outer scope.
      context.index.scopes.push_back(ScopeName{*type, context.scope});
      // The new entry is the last one pushed, so its index is size() - 1.
      context.scope = context.index.scopes.size() - 1;
      return true;
    }
    case NodeKind::mod_item:
    case NodeKind::enum_item:
    case NodeKind::union_item:
    case NodeKind::trait_item:
    case NodeKind::struct_item:
      item_named(context, node, ItemKind::type_module_or_block);
      return false;
    case NodeKind::const_item:
    case NodeKind::static_item:
    case NodeKind::type_item:
      item_named(context, node, ItemKind::value_declaration);
      return false;
    case NodeKind::macro_definition:
      item_named(context, node, ItemKind::function);
      return false;
    case NodeKind::use_declaration:
      // Only a use with a visibility modifier is recorded; a plain use adds nothing to the index.
      if (has_visibility_modifier(node)) {
        labelled_item(context, node, ItemKind::value_declaration);
      }
      return false;
    case NodeKind::macro_invocation:
      // Whether the macro call sits at statement level is judged from the ancestors, since the
      // node itself is the same kind in an expression.
      if (is_statement_level_macro(ancestors)) labelled_item(context, node, ItemKind::statement);
      return false;
    case NodeKind::foreign_mod_item:
      labelled_item(context, node, ItemKind::type_module_or_block);
      return false;
    case NodeKind::line_comment:
    case NodeKind::block_comment:
    case NodeKind::attribute_item:
    case NodeKind::inner_attribute_item:
      // Attributes count as comment lines, so an attribute between a tag line and the item below
      // it does not close the tag's window.
      mark_comment_lines(line_span(node), context.index);
      return false;
    default:
      return false;
  }
}

bool apply_python_rule(NodeKind kind, TSNode node, Ancestors ancestors, RuleContext& context) {
  switch (kind) {
    case NodeKind::function_definition:
      // When the definition sits inside a decorated_definition, the span can take that parent's
      // lines, so the decorators count as part of the function.
      return define_by_field(context, node, "name",
                             line_span_or_parent(node, ancestors, {NodeKind::decorated_definition}),
                             ItemKind::function);
    case NodeKind::class_definition:
      return define_by_field(context, node, "name",
                             line_span_or_parent(node, ancestors, {NodeKind::decorated_definition}),
                             ItemKind::type_module_or_block);
    case NodeKind::call:
      // Only calls at the top level of the module are recorded; calls inside functions and classes
      // add nothing.
      if (is_top_level(ancestors)) labelled_item(context, node, ItemKind::statement);
      return false;
    case NodeKind::assignment:
      if (is_top_level(ancestors)) {
        // The recorded name is the text of the whole left side, so a tuple target is recorded as
        // written.
        item_by_field(context, node, "left", line_span(node), ItemKind::value_declaration);
      }
      return false;
    case NodeKind::if_statement:
    case NodeKind::for_statement:
    case NodeKind::while_statement:
    case NodeKind::try_statement:
    case NodeKind::with_statement:
    case NodeKind::match_statement:
      if (is_top_level(ancestors)) labelled_item(context, node, ItemKind::statement);
      return false;
    case NodeKind::comment:
      mark_comment_lines(line_span(node), context.index);
      return false;
    default:
      return false;
  }
}

bool apply_cpp_rule(NodeKind kind, TSNode node, Ancestors ancestors, RuleContext& context) {
  switch (kind) {
    // The name comes from the declarator, since a C++ function has no plain name field.
    case NodeKind::function_definition: {
      const std::optional<std::string_view> name = declarator_name(node, context.source);
      if (!name) return false;
      push_definition(context.index, context.scope, *name,
                      line_span_or_parent(node, ancestors, {NodeKind::template_declaration}),
                      ItemKind::function);
      return true;
    }
    case NodeKind::class_specifier:
    case NodeKind::struct_specifier:
    case NodeKind::namespace_definition:
      // Without a body it is a forward declaration and records nothing.
      if (!has_field(node, "body")) return false;
      if (has_field(node, "name")) {
        return define_by_field(
            context, node, "name",
            line_span_or_parent(node, ancestors, {NodeKind::template_declaration}),
            ItemKind::type_module_or_block);
      }
      // An anonymous class, struct or namespace is recorded by its label but opens no scope, so
      // the names inside it are qualified by the scope around it.
      labelled_item(context, node, ItemKind::type_module_or_block);
      return false;
    case NodeKind::enum_specifier:
      if (has_field(node, "body")) {
        item_named(context, node, ItemKind::type_module_or_block);
      }
      return false;
    case NodeKind::declaration:
    case NodeKind::type_definition:
      // Declarations inside a function body are skipped; the within_compound flag that this test
      // reads is set on the frames by walk_syntax_node.
      if (!in_compound_statement(ancestors)) {
        labelled_item(context, node, ItemKind::value_declaration);
      }
      return false;
    case NodeKind::alias_declaration:
    case NodeKind::preproc_def:
    case NodeKind::preproc_function_def:
      item_named(context, node, ItemKind::value_declaration);
      return false;
    case NodeKind::linkage_specification:
      labelled_item(context, node, ItemKind::type_module_or_block);
      return false;
    case NodeKind::comment:
      mark_comment_lines(line_span(node), context.index);
      return false;
    default:
      return false;
  }
}

// JavaScript, TypeScript and TSX share one table.
bool apply_script_rule(NodeKind kind, TSNode node, Ancestors ancestors, RuleContext& context) {
  switch (kind) {
    case NodeKind::function_declaration:
    case NodeKind::generator_function_declaration:
    case NodeKind::method_definition:
      return define_named(context, node, ItemKind::function);
    case NodeKind::class_declaration:
    case NodeKind::interface_declaration:
      return define_named(context, node, ItemKind::type_module_or_block);
    // Example: `const f = () => 1;` records function f over the whole declaration's lines and
    // opens a scope; `let x = 1;` at top level records value x; `let y = 2;` inside a function
    // records nothing.
    case NodeKind::variable_declarator: {
      if (!has_field(node, "name")) return false;
      // A declarator directly in a declaration statement takes the statement's lines.
      const bool in_declaration =
          !ancestors.empty() && (ancestors.back().kind == NodeKind::variable_declaration ||
                                 ancestors.back().kind == NodeKind::lexical_declaration);
      const LineSpan span = in_declaration ? line_span(ancestors.back().node) : line_span(node);
      // The 5 is the length of "value", as the tree-sitter field lookup takes the name's length.
      const TSNode value = ts_node_child_by_field_name(node, "value", 5);
      if (!ts_node_is_null(value) && is_function_value_kind(value)) {
        return define_by_field(context, node, "name", span, ItemKind::function);
      }
      // Drops the declaration's own frame, so the top-level test judges where the declaration
      // statement sits rather than the declarator.
      const Ancestors outer = in_declaration ? ancestors.first(ancestors.size() - 1) : ancestors;
      if (is_top_level(outer)) {
        item_by_field(context, node, "name", span, ItemKind::value_declaration);
      }
      return false;
    }
    case NodeKind::enum_declaration:
    case NodeKind::type_alias_declaration:
      item_named(context, node, ItemKind::value_declaration);
      return false;
    case NodeKind::ambient_declaration:
      labelled_item(context, node, ItemKind::value_declaration);
      return false;
    case NodeKind::expression_statement:
      // Every expression statement is recorded, at any depth, unlike the top-level-only statements
      // of Python.
      labelled_item(context, node, ItemKind::statement);
      return false;
    case NodeKind::module:
    case NodeKind::internal_module:
    case NodeKind::abstract_class_declaration:
      item_named(context, node, ItemKind::type_module_or_block);
      return false;
    case NodeKind::comment:
    case NodeKind::decorator:
      mark_comment_lines(line_span(node), context.index);
      return false;
    default:
      return false;
  }
}

bool apply_bash_rule(NodeKind kind, TSNode node, Ancestors /*ancestors*/, RuleContext& context) {
  switch (kind) {
    case NodeKind::function_definition:
      return define_named(context, node, ItemKind::function);
    case NodeKind::variable_assignment: {
      const std::optional<std::string_view> name = field_text(node, "name", context.source);
      if (name) {
        push_item(context.index, *name, line_span(node), ItemKind::value_declaration);
      } else {
        // A variable_assignment without a name field is still recorded, by the label of its text.
        labelled_item(context, node, ItemKind::value_declaration);
      }
      return false;
    }
    case NodeKind::command:
    case NodeKind::pipeline:
    case NodeKind::redirected_statement:
    case NodeKind::if_statement:
    case NodeKind::for_statement:
    case NodeKind::case_statement:
    case NodeKind::while_statement:
      labelled_item(context, node, ItemKind::statement);
      return false;
    case NodeKind::comment:
      mark_comment_lines(line_span(node), context.index);
      return false;
    default:
      return false;
  }
}

bool apply_powershell_rule(NodeKind kind, TSNode node, Ancestors ancestors, RuleContext& context) {
  switch (kind) {
    case NodeKind::function_statement:
      return define_by_child(context, node, "function_name", ItemKind::function);
    case NodeKind::class_statement:
      return define_by_child(context, node, "simple_name", ItemKind::type_module_or_block);
    case NodeKind::class_method_definition:
      return define_by_child(context, node, "simple_name", ItemKind::function);
    case NodeKind::pipeline:
      // Only a pipeline whose parent is a statement list is recorded, so pipelines nested inside
      // other statements or expressions add nothing.
      if (!ancestors.empty() && is_statement_list(ancestors.back().kind)) {
        labelled_item(context, node, ItemKind::statement);
      }
      return false;
    case NodeKind::if_statement:
    case NodeKind::do_statement:
    case NodeKind::for_statement:
    case NodeKind::try_statement:
    case NodeKind::trap_statement:
    case NodeKind::while_statement:
    case NodeKind::switch_statement:
    case NodeKind::foreach_statement:
      labelled_item(context, node, ItemKind::statement);
      return false;
    case NodeKind::comment:
      mark_comment_lines(line_span(node), context.index);
      return false;
    default:
      return false;
  }
}

bool apply_yaml_rule(NodeKind kind, TSNode node, Ancestors /*ancestors*/, RuleContext& context) {
  switch (kind) {
    case NodeKind::block_mapping_pair:
      // Each mapping pair opens a scope named by its key, so pairs nested under it take it as
      // their enclosing scope.
      return define_by_field(context, node, "key", line_span(node), ItemKind::type_module_or_block);
    case NodeKind::comment:
      mark_comment_lines(line_span(node), context.index);
      return false;
    default:
      return false;
  }
}

struct LanguageRules {
  // The separator is copied into the index by walk_syntax_node for joining scope names.
  Rule rule;
  std::string_view separator;
};

LanguageRules rules_for(Language language) {
  switch (language) {
    case Language::rust:
      return {apply_rust_rule, "::"};
    case Language::python:
      return {apply_python_rule, "."};
    case Language::cpp:
      return {apply_cpp_rule, "::"};
    case Language::javascript:
    case Language::typescript:
    case Language::tsx:
      return {apply_script_rule, "."};
    case Language::bash:
      return {apply_bash_rule, "."};
    case Language::powershell:
      return {apply_powershell_rule, "."};
    case Language::yaml:
      return {apply_yaml_rule, "."};
    case Language::cmake:
      break;
  }
  // CMake has its own parse and is indexed by walk_cmake_nodes, so reaching this is an invariant
  // failure.
  invariant_failure("the CMake language has no tree-sitter rules");
}

}  // namespace

LineWindows::LineWindows(std::vector<std::uint64_t> tag_lines)
    : m_tag_lines(std::move(tag_lines)) {}

bool LineWindows::must_enter(LineSpan span, const SyntaxIndex& index) {
  // Classify the lines above the node. A code line closes every open window; a tag line
  // opens one, which its own line does not close.
  while (m_classified + 1 < span.start_line) {
    const std::uint64_t line = m_classified + 1;
    // Blank and comment lines above the node are final by now, because every node starting earlier
    // has been visited or lay outside every window.
    if (m_open && !index.blank_lines.contains(line) && !index.comment_lines.contains(line)) {
      m_open = false;
    }
    // Tag lines are ascending, so only the next unclassified one can match this line.
    const bool is_tag_line = m_next_tag < m_tag_lines.size() && m_tag_lines[m_next_tag] == line;
    if (is_tag_line) {
      m_open = true;
      ++m_next_tag;
    }
    m_classified = line;
    // With every window closed, nothing matters before the next tag line.
    if (!m_open) {
      const std::uint64_t next =
          m_next_tag < m_tag_lines.size() ? m_tag_lines[m_next_tag] : span.start_line;
      // Jumps past lines that cannot open a window, stopping just below the next tag line so the
      // loop classifies that line and opens its window, and never past the line above the node.
      m_classified = std::max(m_classified, std::min(next, span.start_line) - 1);
    }
  }
  if (m_open) return true;
  // The first tag line not yet classified is at or after the node's first line.
  return m_next_tag < m_tag_lines.size() && m_tag_lines[m_next_tag] <= span.end_line;
}

void walk_syntax_node(TSNode node, const Source& source, Language language, SyntaxIndex& index,
                      LineWindows* windows) {
  const LanguageRules rules = rules_for(language);
  // Node kinds are looked up in a table built from the node's own grammar, so the rules can switch
  // on NodeKind.
  const NodeKindTable kinds(ts_node_language(node));
  index.separator = rules.separator;
  std::size_t scope = k_no_scope;
  RuleContext context{source, scope, index, {}};
  // A frame is within a compound statement when its own node is one or its parent frame already
  // is, so the flag passes down to every descendant.
  const auto frame = [](const std::vector<Frame>& path, TSNode frame_node, NodeKind kind,
                        bool pushed) {
    const bool within =
        kind == NodeKind::compound_statement || (!path.empty() && path.back().within_compound);
    return Frame{frame_node, kind, pushed, within};
  };

  // The path starts with the start node's own ancestors, which the cursor cannot reach.
  std::vector<TSNode> above;
  // Collected from the parent upward, then reversed so the path runs from the root down; these
  // frames never have pushed set and their rules are not applied, so the scope starts at
  // k_no_scope even inside a definition.
  for (TSNode up = ts_node_parent(node); !ts_node_is_null(up); up = ts_node_parent(up)) {
    above.push_back(up);
  }
  std::vector<Frame> path;
  for (auto up = above.rbegin(); up != above.rend(); ++up) {
    path.push_back(frame(path, *up, kinds.of(*up), false));
  }
  // The walk ends when the path shrinks back to this size, that is, when the start node's own
  // frame is popped.
  const std::size_t base = path.size();

  CursorHandle cursor(node);
  while (true) {
    const TSNode current = ts_tree_cursor_current_node(cursor.get());
    const NodeKind kind = kinds.of(current);
    // The rule sees the path before the current frame is added, so its ancestors never include the
    // node itself.
    const bool pushed = rules.rule(kind, current, Ancestors(path), context);
    path.push_back(frame(path, current, kind, pushed));
    // The rule runs before this test, so a node's own items and comment lines are recorded even
    // when its children are skipped.
    const bool enter = windows == nullptr || windows->must_enter(line_span(current), index);
    if (enter && ts_tree_cursor_goto_first_child(cursor.get())) continue;

    // Leave every node whose children are all done, then move on to the next sibling.
    while (true) {
      // The scope is restored before the frame goes, so a definition's scope covers exactly its
      // subtree.
      if (path.back().pushed) scope = index.scopes[scope].outer;
      path.pop_back();
      if (path.size() == base) return;
      if (ts_tree_cursor_goto_next_sibling(cursor.get())) break;
      // The path is still longer than base, so the cursor stands below the start node and must
      // have a parent.
      check(ts_tree_cursor_goto_parent(cursor.get()), "syntax walk lost its cursor's parent");
    }
  }
}

std::optional<std::string_view> cmake_definition_name(const CmakeNode& node, const Source& source) {
  if (!node.name) return std::nullopt;
  // The name is a view into the source text between the argument's byte offsets.
  return source_slice(source, node.name->begin, node.name->end);
}

void walk_cmake_nodes(const CmakeParse& parse, const Source& source, SyntaxIndex& index) {
  index.separator = ".";
  // Nodes come with the index of the end of their subtree, so scopes are tracked by subtree ends
  // instead of a tree cursor.
  std::size_t scope = k_no_scope;
  // The subtree ends of the definitions whose scopes are open, innermost last.
  std::vector<std::size_t> open_scopes;
  for (std::size_t i = 0; i < parse.nodes.size(); ++i) {
    // A subtree end is the first index past the subtree: for a function at index 2 with end 6, the
    // scope covers nodes 3 to 5 and is closed when i reaches 6.
    while (!open_scopes.empty() && open_scopes.back() <= i) {
      open_scopes.pop_back();
      scope = index.scopes[scope].outer;
    }
    const CmakeNode& node = parse.nodes[i];
    // Parse rows are zero-based, while index lines are one-based.
    const LineSpan span{node.start_row + 1, node.end_row + 1};
    switch (node.kind) {
      case CmakeNodeKind::function_def:
      case CmakeNodeKind::macro_def:
        // A definition without a name records nothing and opens no scope, so its body is qualified
        // by the scope around it.
        if (const std::optional<std::string_view> name = cmake_definition_name(node, source)) {
          push_definition(index, scope, *name, span, ItemKind::function);
          open_scopes.push_back(node.subtree_end);
        }
        break;
      case CmakeNodeKind::normal_command:
        // Here the label is taken from the command's byte slice of the source, without the memo
        // that tree-sitter labels use.
        push_labelled_item(index,
                           statement_label(source_slice(source, node.bytes.begin, node.bytes.end)),
                           span, ItemKind::statement);
        break;
      case CmakeNodeKind::line_comment:
      case CmakeNodeKind::bracket_comment:
        mark_comment_lines(span, index);
        break;
    }
  }
}

}  // namespace quillspan
