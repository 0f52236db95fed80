// Reads a file whole into one string: open (a symbolic link as the last component is not
// followed), then read until end of file, retrying reads that a signal interrupted. The
// descriptor is closed on every path.
#include "util/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "util/process.h"

namespace quillspan {

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  // The path often comes from untrusted input; a link there would let that input point the
  // read at any file of the machine (even /proc/self/environ, whose text an error report
  // might then show) or at a device that never ends.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return unexpected(os_error_text(errno));
  std::string content;
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return unexpected(os_error_text(error));
    }
    if (count == 0) break;
    content.append(buffer.data(), static_cast<std::size_t>(count));
  }
  ::close(fd);
  return content;
}

}  // namespace quillspan
