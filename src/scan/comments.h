// Comment segments: the pieces of a source line that count as comment text under the comment
// syntax of the file's kind. Only these pieces are searched for tags.
#pragma once

#include <string_view>
#include <vector>

#include "scan/file_kind.h"

namespace quillspan {

// What one line leaves open for the next line of the same file; cleared for every file.
struct CommentState {
  bool block_comment_open = false;  // C-like: a "/*" not yet closed
  char open_triple_quote = 0;       // Python: '"' or '\'' while a triple-quoted text is open
};

// Appends the comment segments of `line` (without its line ending) to `segments`, left to
// right, as views into `line`, and updates `state` for the next line.
void append_comment_segments(CommentSyntax syntax, std::string_view line, CommentState& state,
                             std::vector<std::string_view>& segments);

}  // namespace quillspan
