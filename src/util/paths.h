// Path resolution: the canonical form of a path and whether one canonical path lies inside
// another, compared by components.
#pragma once

#include <filesystem>

#include "util/result.h"

namespace quillspan {

// The canonical form of `path` (absolute, every link resolved); fails with the errno of the
// resolution.
Result<std::filesystem::path, int> canonical_path(const std::filesystem::path& path);

// True when `path`'s components begin with all of `dir`'s components (`dir` itself is
// inside). Both should be canonical: ".." and links are not resolved here.
bool is_inside(const std::filesystem::path& path, const std::filesystem::path& dir);

}  // namespace quillspan
