// File reads through descriptors: an owning descriptor, opens that retry after a signal, a
// read to the end of an open file, and an open below a directory that follows no link. A call
// that fails for want of kernel memory (ENOMEM) throws std::bad_alloc instead of failing, as
// it says nothing about the file: the run has run out of memory.
#pragma once

#include <fcntl.h>

#include <string>
#include <string_view>

#include "util/result.h"

namespace quillspan {

// An open file descriptor, closed when the object goes away; -1 holds none.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const { return m_fd; }

 private:
  int m_fd = -1;
};

// The flags of an open for reading a file that the input names: the open never waits for the
// writer of a FIFO or the carrier of a device, and a terminal does not become the process's.
constexpr int k_read_flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Throws std::bad_alloc when `error` is ENOMEM, for the system calls on files made elsewhere.
void throw_if_out_of_memory(int error);

// Opens `path` with `flags`; fails with the errno of the open.
Result<FileDescriptor, int> open_file(const char* path, int flags);

// Opens `name` relative to the open directory `dir` with `flags`; fails with the errno.
Result<FileDescriptor, int> open_file_at(const FileDescriptor& dir, const char* name, int flags);

// Everything left to read from `file`; fails with the operating system's error text
// ("<description> (os error N)").
Result<std::string> read_to_end(const FileDescriptor& file);

// Opens the file at `relative` ("/"-separated names) below the open directory `top` for
// reading (k_read_flags) without following a symbolic link anywhere on the way, so the open
// cannot leave `top`'s tree. Fails with the errno of the failing open (ELOOP for a link), or
// EINVAL for an empty path or an empty, "." or ".." name.
Result<FileDescriptor, int> open_below_without_links(const FileDescriptor& top,
                                                     std::string_view relative);

}  // namespace quillspan
