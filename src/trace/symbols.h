// Tag symbol resolution: the code symbol that encloses each tag of a change contract's
// context files.
#pragma once

#include <string>
#include <vector>

#include "change/contract.h"

namespace quillspan {

// Sets each readable, indexable context file's resolution to "syntactic" and each of its
// tags' enclosing symbol; files that cannot be read or indexed stay unchanged. The files are
// read again from `dir` through the scan `roots`, as the scan reached them.
void resolve_tag_symbols(const std::string& dir, const std::vector<std::string>& roots,
                         ChangeContract& contract);

}  // namespace quillspan
