// Tag symbol resolution: the code symbol that encloses each tag of a change contract's
// context files.
#pragma once

#include <string>

#include "change/contract.h"

namespace quillspan {

// Sets each readable, indexable context file's resolution to "syntactic" and each of its
// tags' enclosing symbol; files that cannot be read or indexed stay unchanged.
void resolve_tag_symbols(const std::string& dir, ChangeContract& contract);

}  // namespace quillspan
