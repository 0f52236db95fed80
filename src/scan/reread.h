// Reading a scanned file again: placement and symbol resolution read the files that carry
// tags a second time, and must read only what the scan could have read under the same path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillspan {

// The whole text of the file that the scan names `path` (repository-relative, as in a tag),
// when it is a regular file that one of the scan `roots` of the repository directory `dir`
// reaches under that path, and valid UTF-8; none otherwise. The links in a root's own path
// are followed, as the walk follows them; a link below the root, or anything but a regular
// file, is not read, and the read never waits on a FIFO or device.
std::optional<std::string> read_scanned_file(const std::string& dir,
                                             const std::vector<std::string>& roots,
                                             std::string_view path);

}  // namespace quillspan
