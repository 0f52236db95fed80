// The requirements changed since a git revision, for `lint --changed-since`: those that are new
// in the current manifest or whose title differs from the manifest at the revision, which is
// read through a symbolic link as the current manifest is.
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

// The argument list that prints the object id of the tree of `cwd` as it was at `ref`; `ref`
// follows --end-of-options.
std::vector<std::string> tree_at_ref_command(const std::string& cwd, const std::string& ref);

// The argument list of git's batch read that follows symbolic links: given "TREE:PATH" on
// standard input, it resolves the links on the way within TREE and prints what PATH leads to.
std::vector<std::string> follow_links_command(const std::string& cwd);

// The manifest at a revision, as git's batch read with links followed tells it.
struct FollowedManifest {
  enum class Kind {
    text,     // the text of the blob that the manifest's name leads to
    absent,   // a link that leaves the tree, dangles, loops or passes through a file, or a
              // name that leads to something other than a blob
    unknown,  // git found nothing under the name, or the reply is not one git gives
  };
  Kind kind = Kind::unknown;
  std::string text;
};

// Reads git's batch reply to one object name (the raw bytes of its standard output).
FollowedManifest parse_followed_reply(std::string_view reply);

// True when git's standard error of the show command says that the manifest does not exist at
// the revision (rather than that the revision or the repository is bad).
bool is_absent_at_ref(std::string_view git_stderr);

// The title map of the manifest `text`. Fails with "parse manifest at ref: " followed by the
// TOML reader's report when the text's requirements cannot be read.
Result<TitleMap> read_requirement_titles(std::string_view text);

// The title map of `requirements`; of repeated ids, the later entry wins.
TitleMap titles_by_id(std::vector<Req> requirements);

// The ids of the current manifest of `cwd` that are missing from the manifest at `ref` or
// whose title differs there. A manifest that is a link at `ref` is followed within the tree of
// `cwd` at `ref`. Every current id counts when the manifest is absent or unparsable at `ref`,
// or is a link there that leaves that tree, dangles or loops. Fails with "read current
// manifest: ...", "parse manifest at ref: ..." (for the current text) or
// "git show REF:./quillspan.toml: ...".
Result<RequirementIdSet> changed_requirement_ids_since(const std::string& cwd,
                                                       const std::string& ref);

// Removes every requirement whose id is not in `changed`, keeping the others in order.
void retain_changed_requirements(std::vector<Requirement>& requirements,
                                 const RequirementIdSet& changed);

}  // namespace quillspan
