// Scanning one discovered file: its kind from its name, the exclude and once-only tests, one
// read of the whole file, and the tags and malformed tag-shaped tokens of its comments.
#pragma once

#include <fcntl.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "manifest/manifest.h"
#include "scan/comments.h"
#include "scan/file_kind.h"
#include "scan/scan.h"
#include "scan/tags.h"
#include "util/glob.h"

namespace quillspan {

// The relative paths of the files already taken for scanning in one scan.
using SeenPaths = std::unordered_set<std::string>;

// The kind of a file named `file_name`: CMake for exactly "CMakeLists.txt"; otherwise the
// built-in kind of its lower-cased extension, else the manifest's `extensions` entry. None
// when the name has no extension (".rs" has none) or the extension is unknown.
std::optional<FileKind> file_kind_for_name(std::string_view file_name,
                                           const std::map<std::string, FileKind>& extensions);

// Buffers reused from file to file within one scan, so that scanning a file allocates
// nothing but the records it makes.
class ScanScratch {
 public:
  // A buffer of at least `size` bytes that keeps its first `keep` bytes (the rest is
  // unspecified); valid until the next call.
  char* buffer(std::size_t size, std::size_t keep = 0);

  LineTagCollector line_tags;

 private:
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_capacity = 0;
};

// Scans `text` (valid UTF-8, the whole file) under `syntax` and appends the tags and parse
// errors found in its comments to `result`, naming them by `path`.
void scan_text(std::string_view text, CommentSyntax syntax, const std::string& path,
               const StageSet& known_stages, ScanResult& result, ScanScratch& scratch);
void scan_text(std::string_view text, CommentSyntax syntax, const std::string& path,
               const StageSet& known_stages, ScanResult& result);

// What scan_file does with a path that turns out not to be a readable regular file.
enum class NonRegularPath {
  report,  // every read failure is a scan error (the walk met a regular file)
  skip,    // a missing path, a link or a non-regular file is passed over silently; a path
           // whose metadata cannot be read for another reason is a scan error
};

// The message of a path that cannot be examined: "IO error for operation on PATH: " and the
// operating system's text of `error`.
std::string path_error_text(const std::string& full_path, int error);

// The flags that a path from git's listing is opened with, by the scan and by a second read:
// a link in its last name is not followed (links in the middle of the path are, as the path
// is resolved), and the open never waits on a FIFO or a device.
constexpr int k_listed_path_flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;

// Scans the file at `full_path`, named `relative_path` in every record: skipped when its kind
// is unknown, an exclude pattern matches the relative path, or the relative path is already
// in `seen`; otherwise read once and scanned. A file that cannot be read, or is not UTF-8,
// gives a scan error.
void scan_file(const std::string& full_path, std::string relative_path,
               const std::vector<GlobPattern>& excludes,
               const std::map<std::string, FileKind>& extensions, const StageSet& known_stages,
               SeenPaths& seen, ScanResult& result, ScanScratch& scratch,
               NonRegularPath non_regular = NonRegularPath::report);
void scan_file(const std::string& full_path, std::string relative_path,
               const std::vector<GlobPattern>& excludes,
               const std::map<std::string, FileKind>& extensions, const StageSet& known_stages,
               SeenPaths& seen, ScanResult& result);

}  // namespace quillspan
