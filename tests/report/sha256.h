// SHA-256 digests and their base64 form, for the tests: they recompute the hash sources of the
// HTML page's Content-Security-Policy independently of the build, which embeds them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillspan {

// The SHA-256 digest of `data`.
std::array<std::uint8_t, 32> sha256(std::string_view data);

// `bytes` in base64 with the standard alphabet and '=' padding.
std::string base64_encode(std::string_view bytes);

}  // namespace quillspan
