// The requirements changed since a git revision, for `lint --changed-since`: those that are new
// in the current manifest or whose title differs from the manifest at the revision.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "manifest/manifest.h"
#include "manifest/requirements_view.h"
#include "util/result.h"

namespace quillspan {

// Requirement id -> title; an absent title is the empty text.
using TitleMap = std::unordered_map<std::string, std::string>;

// A set of requirement ids.
using RequirementIdSet = std::unordered_set<std::string>;

// The argument list that prints quillspan.toml of `cwd` as it was at `ref`. `ref` follows
// --end-of-options so that git never reads it as an option.
std::vector<std::string> show_manifest_command(const std::string& cwd, const std::string& ref);

// True when git's standard error of the show command says that the manifest does not exist at
// the revision (rather than that the revision or the repository is bad).
bool is_absent_at_ref(std::string_view git_stderr);

// The title map of the manifest `text`. Fails with "parse manifest at ref: " followed by the
// TOML reader's report when the text's requirements cannot be read.
Result<TitleMap> read_requirement_titles(std::string_view text);

// The title map of `requirements`; of repeated ids, the later entry wins.
TitleMap titles_by_id(std::vector<Req> requirements);

// The ids of the current manifest of `cwd` that are missing from the manifest at `ref` or
// whose title differs there. Every current id counts when the manifest is absent or unparsable
// at `ref`. Fails with "read current manifest: ...", "parse manifest at ref: ..." (for the
// current text) or "git show REF:./quillspan.toml: ...".
Result<RequirementIdSet> changed_requirement_ids_since(const std::string& cwd,
                                                       const std::string& ref);

// Removes every requirement whose id is not in `changed`, keeping the others in order.
void retain_changed_requirements(std::vector<Requirement>& requirements,
                                 const RequirementIdSet& changed);

}  // namespace quillspan
