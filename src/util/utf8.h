// UTF-8 helpers: validation, lossy decoding, code point iteration, the Unicode White_Space
// set and trimming by it, and counting characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillspan::utf8 {

// True when `text` is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_valid(std::string_view text);

// Returns `text` with every ill-formed sequence replaced by U+FFFD, one replacement per
// maximal invalid subpart (the WHATWG / Unicode "best practice" rule).
std::string decode_lossy(std::string_view text);

// One decoded code point and the number of bytes it took. An ill-formed sequence decodes
// as U+FFFD with the length of its maximal invalid subpart (at least 1).
struct Decoded {
  char32_t code_point;
  std::size_t length;
  bool valid;
};

// Decodes the code point that starts at text[pos]; `pos` must be < text.size().
Decoded decode_at(std::string_view text, std::size_t pos);

// Appends the UTF-8 encoding of `code_point` to `out`.
void append(std::string& out, char32_t code_point);

// True for the characters with the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// `text` without leading and trailing White_Space characters.
std::string_view trim(std::string_view text);

// True when `text` is empty or consists of White_Space characters only.
bool is_blank(std::string_view text);

// Number of code points in `text` (ill-formed sequences count as one each, as decoded).
std::size_t count_chars(std::string_view text);

}  // namespace quillspan::utf8
