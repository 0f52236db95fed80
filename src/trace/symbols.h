// Tag symbol resolution: the code symbol that encloses each tag of a change contract's
// context files.
#pragma once

#include <string>
#include <vector>

#include "change/contract.h"
#include "scan/scan.h"

namespace quillspan {

// Sets each readable, indexable context file's resolution to "syntactic" and each of its
// tags' enclosing symbol; files that cannot be read or indexed stay unchanged. The files are
// read again from `dir` as the scan reached them: through the scan `roots`, in the
// `discovery` mode that found them.
void resolve_tag_symbols(const std::string& dir, const std::vector<std::string>& roots,
                         DiscoveryMode discovery, ChangeContract& contract);

}  // namespace quillspan
