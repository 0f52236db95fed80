// Broken internal invariants: the one way the program stops outside of main.
#pragma once

#include <string_view>

namespace quillspan {

// Prints "internal error: {message}" on standard error and exits with status 101.
[[noreturn]] void invariant_failure(std::string_view message);

// Calls invariant_failure(message) when `condition` is false.
inline void check(bool condition, std::string_view message) {
  if (!condition) invariant_failure(message);
}

}  // namespace quillspan
