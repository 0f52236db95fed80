// FNV-1a with 64 bits: a small, non-cryptographic hash whose value depends on the bytes alone,
// so it is the same on every platform, in every build and in every run.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillspan {

inline constexpr std::uint64_t k_fnv1a_64_offset_basis = 0xcbf29ce484222325ULL;
inline constexpr std::uint64_t k_fnv1a_64_prime = 0x100000001b3ULL;

// The FNV-1a 64-bit hash of `bytes`, continued from `hash` (the offset basis for a new hash).
constexpr std::uint64_t fnv1a_64(std::string_view bytes,
                                 std::uint64_t hash = k_fnv1a_64_offset_basis) {
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= k_fnv1a_64_prime;
  }
  return hash;
}

}  // namespace quillspan
