// Byte searches for the scanners' inner loops: the first of one, two or three given bytes in
// a text, and the count of one byte. Source files are mostly code with few comment or string
// delimiters, so these loops decide the scanners' speed. Sixteen bytes per step with SSE2
// (every x86-64 processor has it); eight bytes per step in plain integer code elsewhere.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillspan::bytes {

inline constexpr std::size_t k_npos = std::string_view::npos;

// Position of the first `c` at or after `pos`; k_npos when none.
inline std::size_t find(std::string_view text, std::size_t pos, char c) {
  if (pos >= text.size()) return k_npos;
  const void* hit = std::memchr(text.data() + pos, c, text.size() - pos);
  if (hit == nullptr) return k_npos;
  return static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

#if defined(__SSE2__)

inline __m128i load16(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline unsigned mask_of(__m128i flags) { return static_cast<unsigned>(_mm_movemask_epi8(flags)); }

// Position of the first byte at or after `pos` that equals `a` or `b`; k_npos when none.
inline std::size_t find_first_of(std::string_view text, std::size_t pos, char a, char b) {
  const char* data = text.data();
  const std::size_t n = text.size();
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  for (; pos + 16 <= n; pos += 16) {
    const __m128i chunk = load16(data + pos);
    const unsigned mask =
        mask_of(_mm_or_si128(_mm_cmpeq_epi8(chunk, va), _mm_cmpeq_epi8(chunk, vb)));
    if (mask != 0) return pos + static_cast<std::size_t>(std::countr_zero(mask));
  }
  for (; pos < n; ++pos) {
    if (data[pos] == a || data[pos] == b) return pos;
  }
  return k_npos;
}

// Position of the first byte at or after `pos` that equals `a`, `b` or `c`; k_npos when none.
inline std::size_t find_first_of(std::string_view text, std::size_t pos, char a, char b, char c) {
  const char* data = text.data();
  const std::size_t n = text.size();
  const __m128i va = _mm_set1_epi8(a);
  const __m128i vb = _mm_set1_epi8(b);
  const __m128i vc = _mm_set1_epi8(c);
  for (; pos + 16 <= n; pos += 16) {
    const __m128i chunk = load16(data + pos);
    const __m128i flags =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, va), _mm_cmpeq_epi8(chunk, vb)),
                     _mm_cmpeq_epi8(chunk, vc));
    const unsigned mask = mask_of(flags);
    if (mask != 0) return pos + static_cast<std::size_t>(std::countr_zero(mask));
  }
  for (; pos < n; ++pos) {
    if (data[pos] == a || data[pos] == b || data[pos] == c) return pos;
  }
  return k_npos;
}

// The number of bytes equal to `c` in text[from, to).
inline std::size_t count(std::string_view text, std::size_t from, std::size_t to, char c) {
  const char* data = text.data();
  const __m128i vc = _mm_set1_epi8(c);
  const __m128i zero = _mm_setzero_si128();
  std::size_t total = 0;
  while (from + 16 <= to) {
    // Per-byte counters (a match subtracts -1) for at most 255 blocks, then summed.
    __m128i counters = zero;
    for (int blocks = 0; blocks < 255 && from + 16 <= to; ++blocks, from += 16) {
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(load16(data + from), vc));
    }
    const __m128i sums = _mm_sad_epu8(counters, zero);
    total += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
  for (; from < to; ++from) total += data[from] == c ? 1 : 0;
  return total;
}

#else

inline constexpr std::uint64_t k_ones = 0x0101010101010101ULL;
inline constexpr std::uint64_t k_highs = 0x8080808080808080ULL;

inline std::uint64_t load_word(const char* p) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The high bit of each byte of `word` that equals the byte repeated in `pattern`, exactly.
inline std::uint64_t equal_bytes(std::uint64_t word, std::uint64_t pattern) {
  constexpr std::uint64_t k_lows = ~k_highs;
  const std::uint64_t x = word ^ pattern;
  return ~(((x & k_lows) + k_lows) | x) & k_highs;
}

inline std::uint64_t repeated(char c) { return k_ones * static_cast<unsigned char>(c); }

// Position of the first byte at or after `pos` that equals `a` or `b`; k_npos when none.
inline std::size_t find_first_of(std::string_view text, std::size_t pos, char a, char b) {
  const char* data = text.data();
  const std::size_t n = text.size();
  const std::uint64_t pa = repeated(a);
  const std::uint64_t pb = repeated(b);
  for (; pos + 8 <= n; pos += 8) {
    const std::uint64_t word = load_word(data + pos);
    if ((equal_bytes(word, pa) | equal_bytes(word, pb)) != 0) break;
  }
  for (; pos < n; ++pos) {
    if (data[pos] == a || data[pos] == b) return pos;
  }
  return k_npos;
}

// Position of the first byte at or after `pos` that equals `a`, `b` or `c`; k_npos when none.
inline std::size_t find_first_of(std::string_view text, std::size_t pos, char a, char b, char c) {
  const char* data = text.data();
  const std::size_t n = text.size();
  const std::uint64_t pa = repeated(a);
  const std::uint64_t pb = repeated(b);
  const std::uint64_t pc = repeated(c);
  for (; pos + 8 <= n; pos += 8) {
    const std::uint64_t word = load_word(data + pos);
    if ((equal_bytes(word, pa) | equal_bytes(word, pb) | equal_bytes(word, pc)) != 0) break;
  }
  for (; pos < n; ++pos) {
    if (data[pos] == a || data[pos] == b || data[pos] == c) return pos;
  }
  return k_npos;
}

// The number of bytes equal to `c` in text[from, to).
inline std::size_t count(std::string_view text, std::size_t from, std::size_t to, char c) {
  const char* data = text.data();
  const std::uint64_t pattern = repeated(c);
  std::size_t total = 0;
  for (; from + 8 <= to; from += 8) {
    total += static_cast<std::size_t>(std::popcount(equal_bytes(load_word(data + from), pattern)));
  }
  for (; from < to; ++from) total += data[from] == c ? 1 : 0;
  return total;
}

#endif

}  // namespace quillspan::bytes
