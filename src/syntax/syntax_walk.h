// The walk that fills a syntax index: every node in pre-order, the rule of its kind for the
// file's language, and the scope stack that qualifies definitions.
#pragma once

#include <tree_sitter/api.h>

#include <string>
#include <vector>

#include "syntax/cmake_parser.h"
#include "syntax/syntax_index.h"
#include "syntax/syntax_nodes.h"

namespace quillspan {

// Applies the rule of each node of `node`'s subtree (the node itself first, then its
// children, named and anonymous, in source order) for `language`, which must have a
// tree-sitter grammar; a name a rule pushes on `scope` is popped once the node's subtree is
// done. Iterative, so the depth of the tree does not matter.
void walk_syntax_node(TSNode node, const Source& source, Language language,
                      std::vector<std::string>& scope, SyntaxIndex& index);

// The same walk over the nodes of our own CMake parse.
void walk_cmake_nodes(const CmakeParse& parse, const Source& source,
                      std::vector<std::string>& scope, SyntaxIndex& index);

// The name of a CMake function or macro definition: the source text of the first argument
// of its opening command; none when that command has no argument.
std::optional<std::string> cmake_definition_name(const CmakeNode& node, const Source& source);

}  // namespace quillspan
