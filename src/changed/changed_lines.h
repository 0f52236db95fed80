// The lines added since a git revision, for `review --changed-since`: git's zero-context diff
// against the revision, parsed into the new-side line numbers of every added line, keyed by
// the path relative to the current directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "trace/model.h"
#include "util/result.h"

namespace quillspan {

// Per file path (relative to the current directory, `/`-separated), the set of new-side line
// numbers (from 1) added since a revision. Only looked up, never iterated in order.
using ChangedLines = std::unordered_map<std::string, std::unordered_set<std::uint64_t>>;

// The argument list of the zero-context diff of the working tree against `ref`, run in `cwd`.
// The output shape is pinned on the command line so that no user configuration changes it, and
// `ref` follows --end-of-options so that git never reads it as an option.
std::vector<std::string> diff_command(const std::string& cwd, const std::string& ref);

// The argument list that asks git for the path of `cwd` below the repository's top level.
std::vector<std::string> show_prefix_command(const std::string& cwd);

// The added lines of a unified diff as `git diff` prints it, keyed by the repository-relative
// path of the new side. Files deleted on the new side record nothing.
ChangedLines parse_changed_lines(std::string_view diff);

// Runs the diff against `ref` and the show-prefix query in `cwd` and returns the added lines
// keyed relative to `cwd`. Fails with "git diff: ...", "git diff failed: ...",
// "git rev-parse --show-prefix: ..." or "git rev-parse --show-prefix failed: ...".
Result<ChangedLines> changed_lines_since(const std::string& cwd, const std::string& ref);

// Re-keys `lines` relative to the directory `prefix` (empty, or ending in "/"): paths under it
// lose the prefix, paths outside it are dropped.
ChangedLines strip_show_prefix(ChangedLines lines, std::string_view prefix);

// Keeps in `status` only the file evidence whose line `lines` lists as added; removes every
// signoff evidence. The satisfied flag is left as it was.
void retain_changed_evidence(StageStatus& status, const ChangedLines& lines);

}  // namespace quillspan
