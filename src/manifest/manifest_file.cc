// Reads quillspan.toml, looking at its kind before opening anything: a FIFO, socket or device
// is refused at once rather than blocking the run or being read forever. A symbolic link is
// resolved and followed only to a regular file inside the repository, which shows nothing the
// repository does not hold; a link elsewhere (to /proc/self/environ, say) is never opened, so
// none of its target's text can reach an error report.
#include "manifest/manifest_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

#include "util/file.h"
#include "util/paths.h"
#include "util/process.h"
#include "util/utf8.h"

namespace quillspan {
namespace {

constexpr std::string_view k_not_regular = "not a regular file";
constexpr std::string_view k_link_outside =
    "a symbolic link to a file outside the repository is not followed";
constexpr std::string_view k_link_not_regular =
    "a symbolic link to something other than a regular file is not followed";

// A directory is opened like a file, so that reading it fails with the system's own text.
bool is_openable(mode_t mode) { return S_ISREG(mode) || S_ISDIR(mode); }

// The system's text for the stat call that just failed; one that found no kernel memory is
// the run running out of memory, not a fault of the manifest.
std::string stat_error_text() {
  const int error = errno;
  throw_if_out_of_memory(error);
  return os_error_text(error);
}

}  // namespace

Result<std::string> read_manifest_file(const std::string& dir) {
  std::filesystem::path path = std::filesystem::path(dir) / "quillspan.toml";
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return unexpected(stat_error_text());
  std::string_view refusal = k_not_regular;
  if (S_ISLNK(info.st_mode)) {
    refusal = k_link_not_regular;
    const Result<std::filesystem::path, int> target = canonical_path(path);
    if (!target) return unexpected(os_error_text(target.error()));
    const Result<std::filesystem::path, int> repository = canonical_path(dir);
    if (!repository) return unexpected(os_error_text(repository.error()));
    if (!is_inside(target.value(), repository.value())) {
      return unexpected(std::string(k_link_outside));
    }
    path = target.value();
    if (::stat(path.c_str(), &info) != 0) return unexpected(stat_error_text());
  }
  if (!is_openable(info.st_mode)) return unexpected(std::string(refusal));

  // The path holds no link now; O_NOFOLLOW and the second look at the kind catch a file
  // swapped for a link or a FIFO since.
  const Result<FileDescriptor, int> file = open_file(path.c_str(), k_read_flags | O_NOFOLLOW);
  if (!file) return unexpected(os_error_text(file.error()));
  if (::fstat(file->get(), &info) != 0) return unexpected(stat_error_text());
  if (!is_openable(info.st_mode)) return unexpected(std::string(refusal));
  Result<std::string> text = read_to_end(*file);
  if (!text) return text;
  if (!utf8::is_valid(text.value())) return unexpected("stream did not contain valid UTF-8");
  return text;
}

}  // namespace quillspan
