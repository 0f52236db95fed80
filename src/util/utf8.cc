// UTF-8 validation and decoding. The validator walks 32 or 8 ASCII bytes at a time, since the
// files quillspan scans are mostly ASCII code; multi-byte sequences go through one decoder
// that both the validator and the lossy decoder share, so the two can never disagree.
#include "util/utf8.h"

#include <cstring>

namespace quillspan::utf8 {
namespace {

constexpr char32_t k_replacement = 0xFFFD;

// Decodes a sequence starting with a non-ASCII lead byte. Returns the code point and length;
// on an ill-formed sequence, U+FFFD and the length of the maximal invalid subpart.
Decoded decode_multi(const unsigned char* p, std::size_t available) {
  const unsigned char lead = p[0];
  std::size_t need = 0;
  char32_t cp = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return {k_replacement, 1, false};
  }
  for (std::size_t i = 1; i <= need; ++i) {
    if (i >= available) return {k_replacement, i, false};
    const unsigned char c = p[i];
    const unsigned char min = (i == 1) ? lo : 0x80;
    const unsigned char max = (i == 1) ? hi : 0xBF;
    if (c < min || c > max) return {k_replacement, i, false};
    cp = (cp << 6) | (c & 0x3F);
  }
  return {cp, need + 1, true};
}

constexpr std::uint64_t k_high_bits = 0x8080808080808080ULL;

std::uint64_t load_word(const unsigned char* p) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  return word;
}

bool is_ascii_word(const unsigned char* p) { return (load_word(p) & k_high_bits) == 0; }

// Four words tested with one branch: long ASCII runs pass 32 bytes per step.
bool is_ascii_block(const unsigned char* p) {
  return ((load_word(p) | load_word(p + 8) | load_word(p + 16) | load_word(p + 24)) &
          k_high_bits) == 0;
}

}  // namespace

bool is_valid(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (i + 32 <= n && is_ascii_block(p + i)) {
      i += 32;
      continue;
    }
    if (i + 8 <= n && is_ascii_word(p + i)) {
      i += 8;
      continue;
    }
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const Decoded d = decode_multi(p + i, n - i);
    if (!d.valid) return false;
    i += d.length;
  }
  return true;
}

Decoded decode_at(std::string_view text, std::size_t pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  if (p[0] < 0x80) return {p[0], 1, true};
  return decode_multi(p, text.size() - pos);
}

std::string decode_lossy(std::string_view text) {
  if (is_valid(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t i = 0;
  while (i < text.size()) {
    const Decoded d = decode_at(text, i);
    if (!d.valid) {
      append(out, k_replacement);
    } else {
      out.append(text.substr(i, d.length));
    }
    i += d.length;
  }
  return out;
}

void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded d = decode_at(text, begin);
    if (!is_white_space(d.code_point)) break;
    begin += d.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last code point.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 &&
           end - start < 4) {
      --start;
    }
    const Decoded d = decode_at(text, start);
    if (start + d.length != end || !is_white_space(d.code_point)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) { return trim(text).empty(); }

std::size_t count_chars(std::string_view text) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    i += decode_at(text, i).length;
    ++count;
  }
  return count;
}

}  // namespace quillspan::utf8
