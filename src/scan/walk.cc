// The walk of one scan root: depth first, a directory before its contents, entries in the
// order readdir gives them. Each directory is read whole and closed before its entries are
// visited, so deep trees never hold more than one directory handle open. Entry types come
// from readdir where the file system gives them, so most entries cost no stat call.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "scan/discovery.h"
#include "util/file.h"
#include "util/process.h"
#include "util/utf8.h"

namespace quillspan {
namespace {

enum class EntryType { directory, regular_file, other };

struct DirectoryEntry {
  std::string name;
  unsigned char d_type;
};

EntryType type_of_mode(mode_t mode) {
  if (S_ISDIR(mode)) return EntryType::directory;
  if (S_ISREG(mode)) return EntryType::regular_file;
  return EntryType::other;
}

class Walker {
 public:
  explicit Walker(ScanState& state) : m_state(state) {}

  void walk_top(const std::string& full_path, const std::string& relative_path) {
    struct stat info {};
    if (::lstat(full_path.c_str(), &info) != 0) {
      report(full_path, relative_path, errno);
      return;
    }
    if (S_ISLNK(info.st_mode)) {
      // A root that is a link is followed, but only into a directory: a link is never
      // scanned as a file, in either discovery mode.
      if (::stat(full_path.c_str(), &info) != 0) {
        report(full_path, relative_path, errno);
        return;
      }
      if (S_ISDIR(info.st_mode)) visit_directory(full_path, relative_path);
      return;
    }
    switch (type_of_mode(info.st_mode)) {
      case EntryType::directory:
        visit_directory(full_path, relative_path);
        return;
      case EntryType::regular_file:
        scan(full_path, relative_path);
        return;
      case EntryType::other:
        return;
    }
  }

 private:
  // A call that failed for want of kernel memory is no fault of the path: the run stops.
  void report(const std::string& full_path, const std::string& relative_path, int error) {
    throw_if_out_of_memory(error);
    m_state.result.scan_errors.push_back({relative_path, path_error_text(full_path, error)});
  }

  void scan(const std::string& full_path, std::string relative_path) {
    scan_file(full_path, std::move(relative_path), m_state.excludes, m_state.extensions,
              m_state.known_stages, m_state.seen, m_state.result, m_state.scratch);
  }

  // [impl->REQ-SCAN-EXCLUDE]
  bool is_excluded(const std::string& relative_path) const {
    for (const GlobPattern& pattern : m_state.excludes) {
      if (pattern.matches(relative_path)) return true;
    }
    return false;
  }

  void visit_directory(const std::string& full_path, const std::string& relative_path) {
    if (!relative_path.empty() && is_excluded(relative_path)) return;

    std::vector<DirectoryEntry> entries;
    int read_error = 0;
    DIR* dir = ::opendir(full_path.c_str());
    if (dir == nullptr) {
      // opendir allocates the directory's buffer; that failing is no fault of the directory.
      if (errno == ENOMEM) throw std::bad_alloc();
      report(full_path, relative_path, errno);
      return;
    }
    while (true) {
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        read_error = errno;
        break;
      }
      const std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      entries.push_back({std::string(name), entry->d_type});
    }
    ::closedir(dir);

    for (const DirectoryEntry& entry : entries) visit_entry(full_path, relative_path, entry);
    if (read_error != 0) report(full_path, relative_path, read_error);
  }

  void visit_entry(const std::string& parent_full, const std::string& parent_relative,
                   const DirectoryEntry& entry) {
    EntryType type = EntryType::other;
    switch (entry.d_type) {
      case DT_DIR:
        type = EntryType::directory;
        break;
      case DT_REG:
        type = EntryType::regular_file;
        break;
      case DT_UNKNOWN:
        type = EntryType::directory;  // decided by lstat below
        break;
      default:
        return;  // links and special files
    }
    // Most files of a repository are of no scanned kind; they are dropped by name before
    // any path is built for them.
    if (entry.d_type == DT_REG && !file_kind_for_name(entry.name, m_state.extensions)) return;

    const std::string full_path = join_path(parent_full, entry.name);
    std::string relative_path = utf8::decode_lossy(entry.name);
    if (!parent_relative.empty()) relative_path = parent_relative + "/" + relative_path;
    if (entry.d_type == DT_UNKNOWN) {
      struct stat info {};
      if (::lstat(full_path.c_str(), &info) != 0) {
        report(full_path, relative_path, errno);
        return;
      }
      type = type_of_mode(info.st_mode);
    }
    switch (type) {
      case EntryType::directory:
        visit_directory(full_path, relative_path);
        return;
      case EntryType::regular_file:
        scan(full_path, std::move(relative_path));
        return;
      case EntryType::other:
        return;
    }
  }

  ScanState& m_state;
};

}  // namespace

void walk_root(const std::string& dir, const std::string& root, ScanState& state) {
  const std::string full_path = join_path(dir, root);
  Walker(state).walk_top(full_path, relative_walk_path(dir, full_path));
}

}  // namespace quillspan
