// File discovery and tag scanning: which files of the repository are read, and the tags,
// malformed tag-shaped tokens and unreadable files found in them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "manifest/manifest.h"
#include "scan/file_kind.h"
#include "util/result.h"

namespace quillspan {

// A valid tag `[stage->REQ-ID]` found in a comment.
struct Tag {
  std::string stage;
  std::string id;
  std::string path;        // repository-relative, "/" separators
  std::uint64_t line = 0;  // 1-based
};

// A malformed tag-shaped token; only its place is kept.
struct TagParseError {
  std::string path;
  std::uint64_t line = 0;
};

// A file or directory whose walk or read failed.
struct ScanError {
  std::string path;
  std::string message;
};

// How discovery found the scanned files: from git's listing of the repository, or by walking
// the scan roots. A file is read again the way its mode opened it.
enum class DiscoveryMode { listing, walk };

struct ScanResult {
  std::vector<Tag> tags;
  std::vector<TagParseError> parse_errors;
  std::vector<ScanError> scan_errors;
  DiscoveryMode discovery = DiscoveryMode::walk;
};

// Lists (through git, or by walking the roots) and scans every candidate file under
// `roots` of the repository directory `dir` (absolute). Problems with files and directories
// are recorded in the result. Fails only when git was asked for the listing and gave no
// answer about the repository: it was killed, could not be started for want of resources, or
// its output could not be read. Git that cannot be found, or that ends with a failure status
// of its own (not a repository), leaves the roots to be walked instead. Git reporting that it
// ran out of memory, like ENOMEM anywhere, throws std::bad_alloc.
Result<ScanResult> scan_repository(const std::string& dir, const std::vector<std::string>& roots,
                                   const std::vector<std::string>& exclude,
                                   const std::map<std::string, FileKind>& extensions,
                                   GitStrategy git, const StageSet& known_stages);

}  // namespace quillspan
