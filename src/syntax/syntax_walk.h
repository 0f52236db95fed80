// The walk that fills a syntax index: every node in pre-order (or, for judging tags on given
// lines, the nodes that reach those lines), the rule of its kind for the file's language,
// and the chain of scopes that qualifies definitions.
#pragma once

#include <tree_sitter/api.h>

#include <cstdint>
#include <string>
#include <vector>

#include "syntax/cmake_parser.h"
#include "syntax/syntax_index.h"
#include "syntax/syntax_nodes.h"

namespace quillspan {

// The parts of a file that judging tags on some lines reads, for a walk that skips the rest.
// A tag on line L reads the items that contain L and, when no item does, the first code line
// of the file; it reads the item that starts first after L, and the blank and comment lines
// between, only while no code line (a line neither blank nor a comment line) comes first.
// So each tag line opens a window from L to the first code line after it, and the file's
// first code line is the end of a window opened at line 0. Items and comment lines come
// from nodes that lie within the lines of their parent, so the children of a node whose
// lines meet no window hold nothing the judgements read.
//
// A walk visits nodes in source order: when it reaches a node, every node starting on an
// earlier line has been visited (or lay in a skipped subtree, outside every window), so the
// lines above the node are classified for good and the windows that end there are known.
class LineWindows {
 public:
  // `tag_lines` in ascending order, without repeats.
  explicit LineWindows(std::vector<std::uint64_t> tag_lines);

  // Whether the walk must enter the children of a node spanning `span`, given the comment
  // and blank lines that `index` holds so far. Calls come in source order.
  bool must_enter(LineSpan span, const SyntaxIndex& index);

 private:
  std::vector<std::uint64_t> m_tag_lines;
  std::size_t m_next_tag = 0;      // the first tag line not yet classified
  std::uint64_t m_classified = 0;  // lines 1 to this one are classified
  bool m_open = true;              // a window reaches past the classified lines
};

// Applies the rule of each node of `node`'s subtree (the node itself first, then its
// children, named and anonymous, in source order) for `language`, which must have a
// tree-sitter grammar; a scope a rule opens for a definition is closed once the node's
// subtree is done. Iterative, so the depth of the tree does not matter. With `windows`, the
// children of a node are visited only when the windows ask for them.
void walk_syntax_node(TSNode node, const Source& source, Language language, SyntaxIndex& index,
                      LineWindows* windows = nullptr);

// The same walk over the nodes of our own CMake parse.
void walk_cmake_nodes(const CmakeParse& parse, const Source& source, SyntaxIndex& index);

// The name of a CMake function or macro definition: the source text of the first argument
// of its opening command; none when that command has no argument.
std::optional<std::string_view> cmake_definition_name(const CmakeNode& node, const Source& source);

}  // namespace quillspan
