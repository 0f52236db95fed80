// Fuzz target: our CMake parser on arbitrary bytes. Besides not crashing or hanging, every node
// must cover bytes of the text, carry the rows of its ends, lie inside the node it is nested in
// (pre-order with subtree ends), and a definition's name must lie inside its definition.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "syntax/cmake_parser.h"
#include "util/invariant.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillspan;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const CmakeParse parse = parse_cmake(text);

  // rows_before[i]: the number of line feeds in text[0, i).
  std::vector<std::uint64_t> rows_before(text.size() + 1, 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    rows_before[i + 1] = rows_before[i] + (text[i] == '\n' ? 1 : 0);
  }

  const std::vector<CmakeNode>& nodes = parse.nodes;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const CmakeNode& node = nodes[i];
    check(node.bytes.begin <= node.bytes.end && node.bytes.end <= text.size(),
          "node outside the text");
    check(node.start_row == rows_before[node.bytes.begin], "wrong start row");
    check(node.end_row == rows_before[node.bytes.end], "wrong end row");
    check(node.subtree_end > i && node.subtree_end <= nodes.size(), "subtree end out of range");
    if (i > 0) check(nodes[i - 1].bytes.begin <= node.bytes.begin, "nodes out of order");
    for (std::size_t j = i + 1; j < node.subtree_end; ++j) {
      check(nodes[j].bytes.begin >= node.bytes.begin && nodes[j].bytes.end <= node.bytes.end,
            "nested node outside its parent");
      check(nodes[j].subtree_end <= node.subtree_end, "nested subtree past its parent");
    }
    if (node.name) {
      check(node.kind == CmakeNodeKind::function_def || node.kind == CmakeNodeKind::macro_def,
            "a name on a node that is no definition");
      check(node.name->begin <= node.name->end && node.name->begin >= node.bytes.begin &&
                node.name->end <= node.bytes.end,
            "definition name outside its definition");
    }
  }
  return 0;
}
