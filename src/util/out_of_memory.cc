// The exit taken when memory runs out: a fixed line written with write(2) and _exit, as
// neither may need the memory that is missing.
#include "util/out_of_memory.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace quillspan {

void exit_out_of_memory() {
  const char* data = k_out_of_memory_line.data();
  std::size_t left = k_out_of_memory_line.size();
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  ::_exit(2);
}

}  // namespace quillspan
