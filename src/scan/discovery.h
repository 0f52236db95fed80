// File discovery: which files of the repository are handed to scan_file, either from git's
// listing of the repository or from a walk of the scan roots, and the path texts both use.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/manifest.h"
#include "scan/scan.h"
#include "scan/scan_file.h"
#include "util/glob.h"
#include "util/process.h"

namespace quillspan {

// The state of one scan, lent to every scan_file call.
struct ScanState {
  std::vector<GlobPattern> excludes;
  const std::map<std::string, FileKind>& extensions;
  const StageSet& known_stages;
  SeenPaths seen;
  ScanResult result;
  ScanScratch scratch;
};

// The exclude texts that compile, compiled, in order; a text that does not compile is dropped.
std::vector<GlobPattern> compile_excludes(const std::vector<std::string>& patterns);

// `dir` and `name` joined by one "/" (none added when `dir` ends with one): the full path of
// a scan root or of a listed or walked entry.
std::string join_path(const std::string& dir, std::string_view name);

// Every component of `path` as text, invalid UTF-8 replaced by U+FFFD: "/" for the root of
// an absolute path, "." only as the first component of a relative path, ".." as written.
// Empty components (repeated or trailing "/") and inner "." components are dropped.
std::vector<std::string> all_path_components(std::string_view path);

// The repository-relative text of `path`: `dir`'s leading components removed (the whole
// path kept when it does not begin with them), the rest joined by "/".
std::string relative_walk_path(std::string_view dir, std::string_view path);

// The text that the git listing's paths under `root` begin with: the root resolved lexically
// against the repository directory `dir` ("." and "a/.." components removed), relative to it
// and joined by "/"; empty for a root naming the repository itself. None when the root leaves
// the repository lexically.
std::optional<std::string> root_prefix(std::string_view dir, std::string_view root);

// `root_prefix` of each of `roots`, in order; a root that leaves the repository lexically has
// none and is left out.
std::vector<std::string> root_prefixes(std::string_view dir, const std::vector<std::string>& roots);

// True when the listed `path` lies under a root: some prefix is empty, equals the path (a
// root naming a file) or is followed in the path by "/".
bool is_under_root_prefix(std::string_view path, const std::vector<std::string>& prefixes);

// The NUL-separated `bytes` of a git listing as texts, empty pieces skipped, invalid UTF-8
// replaced by U+FFFD.
std::vector<std::string> split_git_listing(std::string_view bytes);

// What git's run for the listing tells discovery.
enum class ListingAnswer : unsigned char {
  listed,      // the listing was scanned
  no_listing,  // git cannot be found, or ended with a failure status of its own: walk instead
};

// Lists the repository with git and scans every listed file under a root; a listed path
// that does not exist is passed over, one that cannot be examined for another reason is a
// scan error. Fails with the message that ends the run when git gives no answer (killed by a
// signal, not started for want of resources, output lost); throws std::bad_alloc when git or
// its start ran out of memory.
Result<ListingAnswer> scan_git_listing(const std::string& dir,
                                       const std::vector<std::string>& roots, ScanState& state);

// What an unsuccessful run of `git ls-files` means for discovery: a walk of the roots, or the
// message that ends the run. Throws std::bad_alloc when git says it ran out of memory.
Result<ListingAnswer> judge_failed_listing(const Result<ProcessOutput, ProcessError>& run);

// True when git's standard error `stderr_text` (written in the C locale) says that git ran
// out of memory: a "fatal: " or "error: " line that is one of git's own forms, "Out of
// memory, malloc failed (tried to allocate N bytes)" (or realloc, calloc or strdup failed,
// without the size), "Out of memory? mmap failed: " with the system's error text, or a
// message that ends with ": Cannot allocate memory". Text elsewhere in a line, such as a path
// or a quoted name that git prints, does not count.
bool says_out_of_memory(std::string_view stderr_text);

// Walks `root` of the repository directory `dir` depth first and scans its regular files;
// excluded directories are pruned, links are not followed (a root that is itself a link to a
// directory is), and walk failures become scan errors.
void walk_root(const std::string& dir, const std::string& root, ScanState& state);

}  // namespace quillspan
