// One file of a scan: kind, exclude and once-only tests, then one open, fstat and read into
// a buffer reused from file to file, UTF-8 validation, and a single pass over its lines in
// which every line, segment and candidate is a view into that buffer.
#include "scan/scan_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "scan/byte_search.h"
#include "util/file.h"
#include "util/process.h"
#include "util/utf8.h"

namespace quillspan {
namespace {

constexpr std::string_view k_not_utf8 = "stream did not contain valid UTF-8";

class FileCloser {
 public:
  explicit FileCloser(int fd) : m_fd(fd) {}
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
  ~FileCloser() { ::close(m_fd); }

 private:
  int m_fd;
};

struct ReadOutcome {
  enum class Kind { text, skipped, failed };
  Kind kind;
  std::string_view text;
  std::string message;
};

ReadOutcome read_failed(std::string message) {
  return {ReadOutcome::Kind::failed, {}, std::move(message)};
}

ReadOutcome read_skipped() { return {ReadOutcome::Kind::skipped, {}, {}}; }

// What a listed path that could not be opened is: a regular file (whose open failure is a
// read error), a path to pass over (gone from the working tree, or not a regular file), or a
// path whose metadata cannot be read for another reason (a directory on the way that may not
// be searched, a loop of links, an I/O error): that is reported as the walk reports a path.
ReadOutcome examine_unopened_path(const std::string& path, int open_error) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    const int error = errno;
    throw_if_out_of_memory(error);
    if (error == ENOENT || error == ENOTDIR) return read_skipped();
    return read_failed(path_error_text(path, error));
  }
  if (!S_ISREG(info.st_mode)) return read_skipped();
  return read_failed(os_error_text(open_error));
}

int open_retrying(const char* path, int flags) {
  int fd = -1;
  do {
    fd = ::open(path, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Reads the whole file into the scratch buffer. The buffer is sized from fstat with one
// spare byte, so a file that has not changed size is read by a single read call: a read
// that stops exactly at the size fstat gave is at the end of the file.
ReadOutcome read_whole_file(const std::string& full_path, ScanScratch& scratch,
                            NonRegularPath non_regular) {
  const bool skip_others = non_regular == NonRegularPath::skip;
  const int flags = skip_others ? k_listed_path_flags : O_RDONLY | O_CLOEXEC | O_NOCTTY;
  const int fd = open_retrying(full_path.c_str(), flags);
  if (fd < 0) {
    const int error = errno;
    throw_if_out_of_memory(error);
    if (skip_others) return examine_unopened_path(full_path, error);
    return read_failed(os_error_text(error));
  }
  const FileCloser closer(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    throw_if_out_of_memory(errno);
    return read_failed(os_error_text(errno));
  }
  const bool regular = S_ISREG(info.st_mode);
  if (skip_others && !regular) return read_skipped();

  const std::size_t expected = regular ? static_cast<std::size_t>(info.st_size) : 0;
  std::size_t capacity = expected + 1;
  char* data = scratch.buffer(capacity);
  std::size_t size = 0;
  while (true) {
    if (size == capacity) {
      capacity = capacity * 2 + 4096;
      data = scratch.buffer(capacity, size);
    }
    const ssize_t got = ::read(fd, data + size, capacity - size);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw_if_out_of_memory(errno);
      return read_failed(os_error_text(errno));
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
    if (regular && size == expected) break;
  }
  const std::string_view text(data, size);
  if (!utf8::is_valid(text)) return read_failed(std::string(k_not_utf8));
  return {ReadOutcome::Kind::text, text, {}};
}

}  // namespace

std::string path_error_text(const std::string& full_path, int error) {
  return "IO error for operation on " + utf8::decode_lossy(full_path) + ": " + os_error_text(error);
}

std::optional<FileKind> file_kind_for_name(std::string_view file_name,
                                           const std::map<std::string, FileKind>& extensions) {
  if (file_name == "CMakeLists.txt") return FileKind::cmake;
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string extension(file_name.substr(dot + 1));
  if (!utf8::is_valid(extension)) return std::nullopt;
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (const auto kind = builtin_file_kind(extension)) return kind;
  const auto custom = extensions.find(extension);
  if (custom == extensions.end()) return std::nullopt;
  return custom->second;
}

char* ScanScratch::buffer(std::size_t size, std::size_t keep) {
  if (size > m_capacity) {
    auto grown = std::make_unique_for_overwrite<char[]>(size);
    if (keep > 0) std::memcpy(grown.get(), m_buffer.get(), keep);
    m_buffer = std::move(grown);
    m_capacity = size;
  }
  return m_buffer.get();
}

void scan_text(std::string_view text, CommentSyntax syntax, const std::string& path,
               const StageSet& known_stages, ScanResult& result, ScanScratch& scratch) {
  // Hands each segment to the line's tag collector, starting a new line when the number
  // changes, so per-line de-duplication and the one parse error per line hold across the
  // segments of a line.
  class TagSink final : public SegmentSink {
   public:
    TagSink(const std::string& path, const StageSet& known_stages, ScanResult& result,
            LineTagCollector& collector)
        : m_path(path), m_known_stages(known_stages), m_result(result), m_collector(collector) {}

    void segment(std::uint64_t line, std::string_view segment) override {
      if (line != m_line) {
        m_line = line;
        m_collector.start_line(m_path, line);
      }
      m_collector.add_segment(segment, m_known_stages, m_result);
    }

   private:
    const std::string& m_path;
    const StageSet& m_known_stages;
    ScanResult& m_result;
    LineTagCollector& m_collector;
    std::uint64_t m_line = 0;
  };
  TagSink sink(path, known_stages, result, scratch.line_tags);
  for_each_comment_segment(text, syntax, sink);
}

void scan_text(std::string_view text, CommentSyntax syntax, const std::string& path,
               const StageSet& known_stages, ScanResult& result) {
  ScanScratch scratch;
  scan_text(text, syntax, path, known_stages, result, scratch);
}

// [impl->REQ-SCAN-EXCLUDE]
void scan_file(const std::string& full_path, std::string relative_path,
               const std::vector<GlobPattern>& excludes,
               const std::map<std::string, FileKind>& extensions, const StageSet& known_stages,
               SeenPaths& seen, ScanResult& result, ScanScratch& scratch,
               NonRegularPath non_regular) {
  const std::size_t slash = full_path.rfind('/');
  const std::string_view file_name = slash == std::string::npos
                                         ? std::string_view(full_path)
                                         : std::string_view(full_path).substr(slash + 1);
  const std::optional<FileKind> kind = file_kind_for_name(file_name, extensions);
  if (!kind) return;
  for (const GlobPattern& pattern : excludes) {
    if (pattern.matches(relative_path)) return;
  }
  const auto [entry, inserted] = seen.insert(std::move(relative_path));
  if (!inserted) return;
  const std::string& path = *entry;

  ReadOutcome read = read_whole_file(full_path, scratch, non_regular);
  switch (read.kind) {
    case ReadOutcome::Kind::skipped:
      return;
    case ReadOutcome::Kind::failed:
      result.scan_errors.push_back({path, std::move(read.message)});
      return;
    case ReadOutcome::Kind::text:
      scan_text(read.text, comment_syntax(*kind), path, known_stages, result, scratch);
      return;
  }
}

void scan_file(const std::string& full_path, std::string relative_path,
               const std::vector<GlobPattern>& excludes,
               const std::map<std::string, FileKind>& extensions, const StageSet& known_stages,
               SeenPaths& seen, ScanResult& result) {
  ScanScratch scratch;
  scan_file(full_path, std::move(relative_path), excludes, extensions, known_stages, seen, result,
            scratch);
}

}  // namespace quillspan
