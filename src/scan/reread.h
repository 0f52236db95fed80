// Reading a scanned file again: placement and symbol resolution read the files that carry
// tags a second time, and must read only what the scan could have read under the same path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scan/scan.h"

namespace quillspan {

// The whole text of the file that the scan names `path` (repository-relative, as in a tag),
// when the scan could have read a regular file under that path, and it is valid UTF-8; none
// otherwise. `discovery` is the mode that found the scan's files, and `roots` the scan roots
// of the repository directory `dir`:
// - listing: a path under a root's prefix is opened below `dir` as the scan opened it, a link
//   followed anywhere but in the last name;
// - walk: a root whose files' paths begin as `path` does must reach it with no link below
//   the root; the links in a root's own path are followed, as the walk follows them.
// Anything but a regular file is not read, and the read never waits on a FIFO or device.
std::optional<std::string> read_scanned_file(const std::string& dir,
                                             const std::vector<std::string>& roots,
                                             DiscoveryMode discovery, std::string_view path);

}  // namespace quillspan
