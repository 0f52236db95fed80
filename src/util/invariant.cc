// The single exit path for a broken internal invariant: a diagnostic on standard error and
// status 101, so a bug is never mistaken for a finding (1) or a usage error (2).
#include "util/invariant.h"

#include <cstdio>
#include <cstdlib>

namespace quillspan {

void invariant_failure(std::string_view message) {
  std::fflush(stdout);
  std::fprintf(stderr, "internal error: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::_Exit(101);
}

}  // namespace quillspan
