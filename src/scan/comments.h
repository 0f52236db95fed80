// Comment segments: the pieces of a file's lines that count as comment text under the
// comment syntax of the file's kind. Only these pieces are searched for tags.
#pragma once

#include <cstdint>
#include <string_view>

#include "scan/file_kind.h"

namespace quillspan {

// Receives the comment segments of a text.
class SegmentSink {
 public:
  virtual ~SegmentSink() = default;
  // One segment of line `line` (1-based); a view into the scanned text, never holding a
  // line ending. Segments arrive in text order.
  virtual void segment(std::uint64_t line, std::string_view segment) = 0;
};

// Passes every comment segment of `text` (a whole file, lines ended by "\n" or "\r\n") to
// `sink`, under the rules of `syntax`:
// - C-like: "//" to the end of the line; "/*" to "*/" (possibly lines later, not nested);
//   neither inside a double-quoted string, which a backslash escapes within and the end of
//   its line ends.
// - Python: "#" to the end of the line; a triple-quoted text (possibly over several lines)
//   with its quotes. Ordinary strings are not recognised.
// - hash: the first "#" of a line to its end. TLA+: the first "\*" of a line to its end.
// - Markdown: the whole line.
// A segment that spans lines is passed as one segment per line.
void for_each_comment_segment(std::string_view text, CommentSyntax syntax, SegmentSink& sink);

}  // namespace quillspan
