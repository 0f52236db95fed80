// Path resolution through realpath, and a component-wise containment test, so that a
// sibling directory whose name merely begins with another's is not taken to lie inside it.
#include "util/paths.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>

namespace quillspan {

Result<std::filesystem::path, int> canonical_path(const std::filesystem::path& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  if (!resolved) {
    // realpath allocates the result; that failing is running out of memory, not a bad path.
    if (errno == ENOMEM) throw std::bad_alloc();
    return unexpected(errno);
  }
  return std::filesystem::path(resolved.get());
}

bool is_inside(const std::filesystem::path& path, const std::filesystem::path& dir) {
  auto path_it = path.begin();
  for (const auto& component : dir) {
    if (path_it == path.end() || *path_it != component) return false;
    ++path_it;
  }
  return true;
}

}  // namespace quillspan
