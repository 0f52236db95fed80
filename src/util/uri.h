// Percent-encoding of paths for URI references, so that a file path can stand in a link or a
// SARIF location whatever bytes it holds.
#pragma once

#include <string>
#include <string_view>

namespace quillspan {

// `path` as the path of a relative URI reference: every byte other than an ASCII letter,
// digit, '-', '.', '_', '~' and '/' becomes %XX (upper-case hex), so spaces, '%', '#', '?',
// brackets and non-ASCII bytes are all encoded. A ':' in the first segment is encoded too,
// so the reference never reads as a scheme.
std::string percent_encode_path(std::string_view path);

}  // namespace quillspan
