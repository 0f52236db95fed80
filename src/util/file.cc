// File reads through descriptors. Opens and reads retry when a signal interrupts them; every
// descriptor is owned by a FileDescriptor, so it is closed on every path. A path below a
// directory is opened one name at a time with openat and O_NOFOLLOW, which leaves no moment
// between a check and the open in which a name could become a link.
#include "util/file.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <new>
#include <utility>

#include "util/process.h"

namespace quillspan {

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (m_fd >= 0) ::close(m_fd);
}

void throw_if_out_of_memory(int error) {
  if (error == ENOMEM) throw std::bad_alloc();
}

Result<FileDescriptor, int> open_file(const char* path, int flags) {
  int fd = -1;
  do {
    fd = ::open(path, flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    throw_if_out_of_memory(errno);
    return unexpected(errno);
  }
  return FileDescriptor(fd);
}

Result<FileDescriptor, int> open_file_at(const FileDescriptor& dir, const char* name, int flags) {
  int fd = -1;
  do {
    fd = ::openat(dir.get(), name, flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    throw_if_out_of_memory(errno);
    return unexpected(errno);
  }
  return FileDescriptor(fd);
}

Result<std::string> read_to_end(const FileDescriptor& file) {
  std::string content;
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      throw_if_out_of_memory(errno);
      return unexpected(os_error_text(errno));
    }
    if (count == 0) return content;
    content.append(buffer.data(), static_cast<std::size_t>(count));
  }
}

Result<FileDescriptor, int> open_below_without_links(const FileDescriptor& top,
                                                     std::string_view relative) {
  if (relative.empty()) return unexpected(EINVAL);
  const FileDescriptor* parent = &top;
  FileDescriptor directory;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = relative.find('/', start);
    const bool last = slash == std::string_view::npos;
    const std::string name(relative.substr(start, last ? std::string_view::npos : slash - start));
    // A name that steps up or stays put would let the path leave the tree or name it twice.
    if (name.empty() || name == "." || name == "..") return unexpected(EINVAL);
    const int flags = last ? (k_read_flags | O_NOFOLLOW)
                           : (O_RDONLY | O_CLOEXEC | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK);
    Result<FileDescriptor, int> opened = open_file_at(*parent, name.c_str(), flags);
    if (!opened || last) return opened;
    directory = std::move(opened).value();
    parent = &directory;
    start = slash + 1;
  }
}

}  // namespace quillspan
