// A tagged file is read again as its discovery mode opened it. A path from git's listing is
// opened below the repository directory with the scan's own flags, when it lies under a root's
// prefix. A walked path is read through a scan root whose files' paths begin as its path does:
// the walk's form (below the root as written, src/../lib/a.rs) or git's (below its normal
// form, lib/a.rs). The root's own path is opened as the walk opens it, following its links;
// each name below it is opened with O_NOFOLLOW, so no link below the root, not even a name
// swapped for one since the scan, is followed. The first root to reach a regular file wins.
#include "scan/reread.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "scan/discovery.h"
#include "scan/scan_file.h"
#include "util/file.h"
#include "util/utf8.h"

namespace quillspan {
namespace {

// One way a root names its files: the text their paths begin with, and the path opened to
// reach them.
struct RootForm {
  std::string prefix;
  std::string top;
};

std::vector<RootForm> root_forms(const std::string& dir, const std::string& root) {
  std::vector<RootForm> forms;
  std::string walked = join_path(dir, root);
  forms.push_back({relative_walk_path(dir, walked), std::move(walked)});
  if (std::optional<std::string> listed = root_prefix(dir, root);
      listed && *listed != forms.front().prefix) {
    std::string top = listed->empty() ? dir : join_path(dir, *listed);
    forms.push_back({std::move(*listed), std::move(top)});
  }
  return forms;
}

// What follows `prefix` and a "/" in `path` (all of `path` for the empty prefix, the empty
// text for `path` equal to `prefix`); none when `path` does not lie under `prefix`.
std::optional<std::string_view> below_prefix(std::string_view path, std::string_view prefix) {
  if (prefix.empty()) return path;
  if (!path.starts_with(prefix)) return std::nullopt;
  if (path.size() == prefix.size()) return std::string_view();
  if (path[prefix.size()] != '/') return std::nullopt;
  return path.substr(prefix.size() + 1);
}

// Opens the file `rest` below the root at `top`, or the root itself when `rest` is empty.
Result<FileDescriptor, int> open_through_root(const std::string& top, std::string_view rest) {
  // A root that names a file is scanned only when it is no link itself.
  if (rest.empty()) return open_file(top.c_str(), k_read_flags | O_NOFOLLOW);
  const Result<FileDescriptor, int> root =
      open_file(top.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
  if (!root) return unexpected(root.error());
  return open_below_without_links(*root, rest);
}

bool is_regular_file(const FileDescriptor& file) {
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    throw_if_out_of_memory(errno);
    return false;
  }
  return S_ISREG(info.st_mode);
}

std::optional<std::string> read_utf8_text(const FileDescriptor& file) {
  Result<std::string> text = read_to_end(file);
  if (!text || !utf8::is_valid(text.value())) return std::nullopt;
  return std::move(text).value();
}

std::optional<std::string> read_listed_file(const std::string& dir,
                                            const std::vector<std::string>& roots,
                                            std::string_view path) {
  if (!is_under_root_prefix(path, root_prefixes(dir, roots))) return std::nullopt;
  const Result<FileDescriptor, int> file =
      open_file(join_path(dir, path).c_str(), k_listed_path_flags);
  if (!file || !is_regular_file(*file)) return std::nullopt;
  return read_utf8_text(*file);
}

std::optional<std::string> read_walked_file(const std::string& dir,
                                            const std::vector<std::string>& roots,
                                            std::string_view path) {
  for (const std::string& root : roots) {
    for (const RootForm& form : root_forms(dir, root)) {
      const std::optional<std::string_view> rest = below_prefix(path, form.prefix);
      if (!rest) continue;
      const Result<FileDescriptor, int> file = open_through_root(form.top, *rest);
      if (!file || !is_regular_file(*file)) continue;
      // A file reached but not readable is not looked for through the other roots: any root
      // that reaches a regular file under this path reaches this same file.
      return read_utf8_text(*file);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> read_scanned_file(const std::string& dir,
                                             const std::vector<std::string>& roots,
                                             DiscoveryMode discovery, std::string_view path) {
  switch (discovery) {
    case DiscoveryMode::listing:
      return read_listed_file(dir, roots, path);
    case DiscoveryMode::walk:
      return read_walked_file(dir, roots, path);
  }
  return std::nullopt;
}

}  // namespace quillspan
