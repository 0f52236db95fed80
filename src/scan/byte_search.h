// Byte searches for the scanners' inner loops: the first of two or three given bytes in a
// text, eight bytes per step. Source files are mostly code with few comment or string
// delimiters, so these loops decide the scanners' speed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quillspan::bytes {

inline constexpr std::uint64_t k_ones = 0x0101010101010101ULL;
inline constexpr std::uint64_t k_highs = 0x8080808080808080ULL;

// Nonzero when some byte of `word` equals the byte repeated in `pattern`. Only the lowest
// flagged byte is exact, which is all a "first occurrence" search needs.
inline std::uint64_t flag_equal(std::uint64_t word, std::uint64_t pattern) {
  const std::uint64_t x = word ^ pattern;
  return (x - k_ones) & ~x & k_highs;
}

inline std::uint64_t load_word(const char* p) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Position of the first byte at or after `pos` that equals `a` or `b`; npos when none.
inline std::size_t find_first_of(std::string_view text, std::size_t pos, char a, char b) {
  const char* data = text.data();
  const std::size_t n = text.size();
  const std::uint64_t pa = k_ones * static_cast<unsigned char>(a);
  const std::uint64_t pb = k_ones * static_cast<unsigned char>(b);
  while (pos + 8 <= n) {
    const std::uint64_t word = load_word(data + pos);
    if ((flag_equal(word, pa) | flag_equal(word, pb)) != 0) break;
    pos += 8;
  }
  for (; pos < n; ++pos) {
    if (data[pos] == a || data[pos] == b) return pos;
  }
  return std::string_view::npos;
}

// Position of the first byte at or after `pos` that equals `a`, `b` or `c`; npos when none.
inline std::size_t find_first_of(std::string_view text, std::size_t pos, char a, char b, char c) {
  const char* data = text.data();
  const std::size_t n = text.size();
  const std::uint64_t pa = k_ones * static_cast<unsigned char>(a);
  const std::uint64_t pb = k_ones * static_cast<unsigned char>(b);
  const std::uint64_t pc = k_ones * static_cast<unsigned char>(c);
  while (pos + 8 <= n) {
    const std::uint64_t word = load_word(data + pos);
    if ((flag_equal(word, pa) | flag_equal(word, pb) | flag_equal(word, pc)) != 0) break;
    pos += 8;
  }
  for (; pos < n; ++pos) {
    if (data[pos] == a || data[pos] == b || data[pos] == c) return pos;
  }
  return std::string_view::npos;
}

// Position of the first `c` at or after `pos`; npos when none.
inline std::size_t find(std::string_view text, std::size_t pos, char c) {
  if (pos >= text.size()) return std::string_view::npos;
  const void* hit = std::memchr(text.data() + pos, c, text.size() - pos);
  if (hit == nullptr) return std::string_view::npos;
  return static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

}  // namespace quillspan::bytes
