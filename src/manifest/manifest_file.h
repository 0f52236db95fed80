// The one read of quillspan.toml from disk, shared by the manifest loader and the
// changed-since step.
#pragma once

#include <string>

#include "util/result.h"

namespace quillspan {

// The whole text of `dir`/quillspan.toml as UTF-8. A symbolic link is followed only when it
// resolves to a regular file inside `dir` (resolved); nothing else but a regular file is
// opened. Fails with the description that the callers put into their messages: the
// operating system's error text, "stream did not contain valid UTF-8", or a sentence on why a
// link or a file that is not regular is refused.
Result<std::string> read_manifest_file(const std::string& dir);

}  // namespace quillspan
