// A small parser for the CMake language, standing in for a tree-sitter grammar: it finds
// command invocations, comments and the function and macro blocks, and reports whether the
// text is well formed. It yields only the nodes the syntax index records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quillspan {

enum class CmakeNodeKind : std::uint8_t {
  function_def,     // function(...) through endfunction(...)
  macro_def,        // macro(...) through endmacro(...)
  normal_command,   // any command other than the opening, middle and closing commands of
                    // function, macro, if, foreach, while and block
  line_comment,     // "#" to the end of the line, the line break excluded
  bracket_comment,  // "#[[...]]", "#[=[...]=]" and so on
};

struct ByteRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};

struct CmakeNode {
  CmakeNodeKind kind = CmakeNodeKind::normal_command;
  ByteRange bytes;
  std::uint64_t start_row = 0;  // 0-based row of the first byte
  std::uint64_t end_row = 0;    // 0-based row of the position after the last byte
  // Index just past the last node nested in this one (nodes are in pre-order).
  std::size_t subtree_end = 0;
  // function_def and macro_def: the first argument of the opening command, as written
  // (quotes and brackets included); none when the command has no argument.
  std::optional<ByteRange> name;
};

struct CmakeParse {
  std::vector<CmakeNode> nodes;  // pre-order: a node before the nodes inside it
  // Set for an unbalanced parenthesis, an unterminated quoted or bracket argument or
  // bracket comment, a block left open or closed without its opening, text where a
  // command should start, or a command name not followed by "(" on its line.
  bool has_error = false;
};

// Parses a whole CMake text; never fails, errors only set the flag.
CmakeParse parse_cmake(std::string_view text);

}  // namespace quillspan
