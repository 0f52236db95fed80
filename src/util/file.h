// Whole-file reads.
#pragma once

#include <filesystem>
#include <string>

#include "util/result.h"

namespace quillspan {

// The whole content of the file at `path`, read with as few system calls as the size allows;
// fails with the operating system's error text ("<description> (os error N)"), also when
// `path` is a symbolic link, which is not followed ("Too many levels of symbolic links").
Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace quillspan
