// Writes a syntax index as text, one fact per line, so that tests can compare a whole index
// with an expectation that reads like the source it was built from.
#pragma once

#include <string>

#include "syntax/syntax_index.h"

namespace quillspan {

// "first code line: N" (or "none"), "blank lines: ...", "comment lines: ...",
// "has error: yes|no", then one line per item in walk order:
// "def|item <kind text> <start>-<end> <name>".
std::string format_index(const SyntaxIndex& index);

// Only the item lines of format_index.
std::string format_items(const SyntaxIndex& index);

}  // namespace quillspan
