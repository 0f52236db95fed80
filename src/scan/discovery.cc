// File discovery: git's listing of the repository filtered by the roots' prefixes, or a walk
// of the roots, and the path texts they share. Discovery never fails as a whole; whatever
// cannot be read is recorded in the result and the scan goes on.
#include "scan/discovery.h"

#include <algorithm>
#include <new>
#include <utility>

#include "util/process.h"
#include "util/utf8.h"

namespace quillspan {
namespace {

bool is_normal_component(std::string_view component) {
  return component != "/" && component != "." && component != "..";
}

// `components` with "." removed and each ".." cancelling the name before it; a ".." at the
// root stays at the root, one with no name before it in a relative path is kept.
std::vector<std::string> lexically_normal(const std::vector<std::string>& components) {
  std::vector<std::string> out;
  for (const std::string& component : components) {
    if (component == ".") continue;
    if (component == "..") {
      if (!out.empty() && is_normal_component(out.back())) {
        out.pop_back();
      } else if (out.empty() || out.back() != "/") {
        out.push_back(component);
      }
      continue;
    }
    out.push_back(component);
  }
  return out;
}

// `components` from `first` on, joined by "/" (the root component brings its own "/").
std::string join_components(const std::vector<std::string>& components, std::size_t first) {
  std::string out;
  for (std::size_t i = first; i < components.size(); ++i) {
    if (!out.empty() && out.back() != '/') out += '/';
    out += components[i];
  }
  return out;
}

bool starts_with_components(const std::vector<std::string>& path,
                            const std::vector<std::string>& prefix) {
  if (prefix.size() > path.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (path[i] != prefix[i]) return false;
  }
  return true;
}

// True for `text`, the part of a "fatal: " or "error: " line after that label, when it is one
// of git's own reports of running out of memory. Each is matched as a whole, from the start of
// the message or at its very end, so that a path or a quoted name that git prints inside
// another message never reads as one.
bool is_out_of_memory_report(std::string_view message) {
  // git's allocation wrappers; xmalloc's gentle form says the same after "error: ".
  constexpr std::string_view k_malloc = "Out of memory, malloc failed (tried to allocate ";
  constexpr std::string_view k_bytes = " bytes)";
  if (message.starts_with(k_malloc) && message.ends_with(k_bytes)) {
    const std::string_view size =
        message.substr(k_malloc.size(), message.size() - k_malloc.size() - k_bytes.size());
    return !size.empty() &&
           std::all_of(size.begin(), size.end(), [](char c) { return c >= '0' && c <= '9'; });
  }
  if (message == "Out of memory, realloc failed" || message == "Out of memory, calloc failed" ||
      message == "Out of memory, strdup failed") {
    return true;
  }
  // Its mapping of a file, with the system's error text (which holds no colon) after it.
  constexpr std::string_view k_mmap = "Out of memory? mmap failed: ";
  if (message.starts_with(k_mmap)) {
    const std::string_view error = message.substr(k_mmap.size());
    return !error.empty() && error.find(':') == std::string_view::npos;
  }
  // A failed call reported with its errno: strerror(ENOMEM) in the C locale ends the line.
  return message.ends_with(": Cannot allocate memory");
}

}  // namespace

std::string join_path(const std::string& dir, std::string_view name) {
  std::string out;
  out.reserve(dir.size() + 1 + name.size());
  out += dir;
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

std::vector<GlobPattern> compile_excludes(const std::vector<std::string>& patterns) {
  std::vector<GlobPattern> compiled;
  compiled.reserve(patterns.size());
  for (const std::string& text : patterns) {
    if (auto pattern = GlobPattern::compile(text)) compiled.push_back(std::move(*pattern));
  }
  return compiled;
}

std::vector<std::string> all_path_components(std::string_view path) {
  std::vector<std::string> components;
  const bool absolute = !path.empty() && path.front() == '/';
  if (absolute) components.emplace_back("/");
  bool first_piece = true;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view piece = path.substr(pos, slash - pos);
    pos = slash + 1;
    if (piece.empty()) continue;
    const bool leading = first_piece && !absolute;
    first_piece = false;
    if (piece == "." && !leading) continue;
    components.push_back(utf8::decode_lossy(piece));
  }
  return components;
}

std::string relative_walk_path(std::string_view dir, std::string_view path) {
  const std::vector<std::string> dir_components = all_path_components(dir);
  const std::vector<std::string> components = all_path_components(path);
  if (starts_with_components(components, dir_components)) {
    return join_components(components, dir_components.size());
  }
  return join_components(components, 0);
}

std::optional<std::string> root_prefix(std::string_view dir, std::string_view root) {
  const std::vector<std::string> dir_components = lexically_normal(all_path_components(dir));
  std::vector<std::string> joined;
  if (root.empty() || root.front() != '/') joined = dir_components;
  for (std::string& component : all_path_components(root)) joined.push_back(std::move(component));
  joined = lexically_normal(joined);
  if (!starts_with_components(joined, dir_components)) return std::nullopt;
  return join_components(joined, dir_components.size());
}

std::vector<std::string> root_prefixes(std::string_view dir,
                                       const std::vector<std::string>& roots) {
  std::vector<std::string> prefixes;
  for (const std::string& root : roots) {
    if (std::optional<std::string> prefix = root_prefix(dir, root)) {
      prefixes.push_back(std::move(*prefix));
    }
  }
  return prefixes;
}

bool is_under_root_prefix(std::string_view path, const std::vector<std::string>& prefixes) {
  for (const std::string& prefix : prefixes) {
    if (prefix.empty()) return true;
    if (path.size() < prefix.size() || path.substr(0, prefix.size()) != prefix) continue;
    if (path.size() == prefix.size() || path[prefix.size()] == '/') return true;
  }
  return false;
}

std::vector<std::string> split_git_listing(std::string_view bytes) {
  std::vector<std::string> paths;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\0', pos);
    if (end == std::string_view::npos) end = bytes.size();
    if (end > pos) paths.push_back(utf8::decode_lossy(bytes.substr(pos, end - pos)));
    pos = end + 1;
  }
  return paths;
}

bool says_out_of_memory(std::string_view stderr_text) {
  while (!stderr_text.empty()) {
    const std::size_t newline = stderr_text.find('\n');
    const std::string_view line = stderr_text.substr(0, newline);
    stderr_text =
        newline == std::string_view::npos ? std::string_view{} : stderr_text.substr(newline + 1);
    if (line.starts_with("fatal: ") || line.starts_with("error: ")) {
      if (is_out_of_memory_report(line.substr(7))) return true;
    }
  }
  return false;
}

Result<ListingAnswer> judge_failed_listing(const Result<ProcessOutput, ProcessError>& run) {
  // A git that was killed, could not start for want of processes or descriptors, or whose
  // output was lost said nothing about the repository; one that cannot be found or executed
  // here is as if it were not installed.
  if (std::optional<std::string> lost = lost_answer(run, "git")) {
    return unexpected("git ls-files: " + *lost);
  }
  if (run && says_out_of_memory(run->stderr_bytes)) throw std::bad_alloc();
  return ListingAnswer::no_listing;
}

// [impl->REQ-SCAN-GIT]
Result<ListingAnswer> scan_git_listing(const std::string& dir,
                                       const std::vector<std::string>& roots, ScanState& state) {
  // git writes its messages in the C locale, so that its report of running out of memory
  // reads the same whatever the user's language.
  const Result<ProcessOutput, ProcessError> listing = run_process(
      {"git", "-C", dir, "ls-files", "--cached", "--others", "--exclude-standard", "-z"},
      {{"LC_ALL", "C"}});
  if (!listing || !listing->exited_normally || listing->exit_code != 0) {
    return judge_failed_listing(listing);
  }

  const std::vector<std::string> prefixes = root_prefixes(dir, roots);
  for (std::string& path : split_git_listing(listing->stdout_bytes)) {
    if (!is_under_root_prefix(path, prefixes)) continue;
    const std::string full_path = join_path(dir, path);
    // Deleted files, links, submodule directories and other non-regular paths are passed
    // over silently, and a path that cannot be examined otherwise is a scan error; scan_file
    // finds out while opening, which saves a stat per file.
    scan_file(full_path, std::move(path), state.excludes, state.extensions, state.known_stages,
              state.seen, state.result, state.scratch, NonRegularPath::skip);
  }
  return ListingAnswer::listed;
}

// [impl->REQ-SCAN-GIT]
Result<ScanResult> scan_repository(const std::string& dir, const std::vector<std::string>& roots,
                                   const std::vector<std::string>& exclude,
                                   const std::map<std::string, FileKind>& extensions,
                                   GitStrategy git, const StageSet& known_stages) {
  ScanState state{compile_excludes(exclude), extensions, known_stages, {}, {}, {}};
  if (git == GitStrategy::auto_) {
    const Result<ListingAnswer> answer = scan_git_listing(dir, roots, state);
    if (!answer) return unexpected(answer.error());
    if (*answer == ListingAnswer::listed) {
      state.result.discovery = DiscoveryMode::listing;
      return std::move(state.result);
    }
  }
  for (const std::string& root : roots) walk_root(dir, root, state);
  return std::move(state.result);
}

}  // namespace quillspan
