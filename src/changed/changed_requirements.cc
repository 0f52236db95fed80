// Requirements changed since a revision. The current manifest is read from disk and the old
// one from git; both are reduced to id -> title maps by the requirements-only reader, and an
// id counts as changed when it is new or its title differs. A manifest that git reports as
// missing at the revision, or that no longer parses there, makes every current id changed.
//
// The old manifest is asked of git's batch read, which follows a symbolic link the way the
// current manifest's read does: within the tree of the current directory at the revision, so
// that a link leaving it counts as leaving the repository. Git reads only its own objects, so
// nothing outside the repository is read. When the batch read cannot tell (an unknown
// revision, a manifest missing there, git not found), the show command decides, and its
// messages are the step's messages.
#include "changed/changed_requirements.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

#include "manifest/manifest_file.h"
#include "manifest/reader_error.h"
#include "util/process.h"
#include "util/utf8.h"

namespace quillspan {
namespace {

constexpr std::string_view k_manifest_name = "quillspan.toml";

// git runs in the C locale wherever its messages or replies are read.
const EnvOverrides k_c_locale = {{"LC_ALL", "C"}};

// "REF:./quillspan.toml": the manifest beside the current directory, at the revision.
std::string manifest_at(const std::string& ref) {
  return ref + ":./" + std::string(k_manifest_name);
}

// True for the text of a git object id: 40 (SHA-1) or 64 (SHA-256) lower-case hex digits.
bool is_object_id(std::string_view text) {
  return (text.size() == 40 || text.size() == 64) &&
         std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool is_decimal(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The words of `line` between single spaces.
std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  for (std::size_t space = line.find(' '); space != std::string_view::npos;
       space = line.find(' ', start)) {
    words.push_back(line.substr(start, space - start));
    start = space + 1;
  }
  words.push_back(line.substr(start));
  return words;
}

bool succeeded(const Result<ProcessOutput, ProcessError>& run) {
  return run && run->exited_normally && run->exit_code == 0;
}

// The manifest at `ref` from git's batch read, its links followed within the tree of `cwd` at
// `ref`. None when git cannot tell: the revision or the directory is unknown there, the
// manifest is missing, or git does not run.
std::optional<FollowedManifest> follow_manifest_at(const std::string& cwd, const std::string& ref) {
  const Result<ProcessOutput, ProcessError> tree =
      run_process(tree_at_ref_command(cwd, ref), k_c_locale);
  if (!succeeded(tree)) return std::nullopt;
  std::string_view id = tree->stdout_bytes;
  if (id.ends_with('\n')) id.remove_suffix(1);
  if (!is_object_id(id)) return std::nullopt;
  // The tree's id keeps the name to one line, whatever characters the revision text holds.
  const std::string name = std::string(id) + ":" + std::string(k_manifest_name) + "\n";
  const Result<ProcessOutput, ProcessError> reply =
      run_process(follow_links_command(cwd), k_c_locale, name);
  if (!succeeded(reply)) return std::nullopt;
  FollowedManifest followed = parse_followed_reply(reply->stdout_bytes);
  if (followed.kind == FollowedManifest::Kind::unknown) return std::nullopt;
  return followed;
}

}  // namespace

std::vector<std::string> show_manifest_command(const std::string& cwd, const std::string& ref) {
  return {"git", "-C", cwd, "show", "--end-of-options", manifest_at(ref)};
}

std::vector<std::string> tree_at_ref_command(const std::string& cwd, const std::string& ref) {
  return {"git", "-C", cwd, "rev-parse", "--verify", "--quiet", "--end-of-options", ref + ":./"};
}

std::vector<std::string> follow_links_command(const std::string& cwd) {
  return {"git", "-C", cwd, "cat-file", "--batch", "--follow-symlinks"};
}

FollowedManifest parse_followed_reply(std::string_view reply) {
  const std::size_t end = reply.find('\n');
  if (end == std::string_view::npos) return {};
  const std::vector<std::string_view> words = split_words(reply.substr(0, end));
  // "symlink SIZE", "dangling SIZE", "loop SIZE" or "notdir SIZE", each followed by a line
  // that names the link's way out of the tree or the name that could not be resolved.
  static constexpr std::string_view k_unresolved[] = {"symlink", "dangling", "loop", "notdir"};
  if (words.size() == 2 && is_decimal(words[1]) &&
      std::find(std::begin(k_unresolved), std::end(k_unresolved), words[0]) !=
          std::end(k_unresolved)) {
    return {FollowedManifest::Kind::absent, {}};
  }
  // "ID TYPE SIZE", followed by SIZE bytes of content and a line feed.
  if (words.size() != 3 || !is_object_id(words[0]) || !is_decimal(words[2])) return {};
  if (words[1] != "blob") return {FollowedManifest::Kind::absent, {}};
  std::uint64_t size = 0;
  const std::string_view digits = words[2];
  if (std::from_chars(digits.data(), digits.data() + digits.size(), size).ec != std::errc()) {
    return {};
  }
  const std::string_view content = reply.substr(end + 1);
  if (content.size() < size) return {};
  return {FollowedManifest::Kind::text, std::string(content.substr(0, size))};
}

bool is_absent_at_ref(std::string_view git_stderr) {
  static constexpr std::string_view k_absent_markers[] = {
      "exists on disk, but not in", "does not exist in", "does not exist", "path '"};
  return std::any_of(
      std::begin(k_absent_markers), std::end(k_absent_markers),
      [&](std::string_view marker) { return git_stderr.find(marker) != std::string_view::npos; });
}

Result<TitleMap> read_requirement_titles(std::string_view text) {
  ReadResult<Raw> raw = deserialize_raw(text);
  if (!raw) return unexpected("parse manifest at ref: " + render_reader_report(raw.error(), text));
  return titles_by_id(std::move(raw.value().requirements));
}

TitleMap titles_by_id(std::vector<Req> requirements) {
  TitleMap titles;
  for (Req& requirement : requirements) {
    titles.insert_or_assign(std::move(requirement.id), std::move(requirement.title).value_or(""));
  }
  return titles;
}

// [impl->REQ-LINT-CHANGED]
Result<RequirementIdSet> changed_requirement_ids_since(const std::string& cwd,
                                                       const std::string& ref) {
  // The current manifest, from disk.
  const auto text = read_manifest_file(cwd);
  if (!text) return unexpected("read current manifest: " + text.error());
  auto new_titles = read_requirement_titles(*text);
  if (!new_titles) return unexpected(std::move(new_titles).error());

  // The manifest at the revision: the text that git's batch read leads to, or, when that
  // cannot tell, what the show command prints. Absent, it leaves the old titles empty.
  std::optional<std::string> old_text;
  if (std::optional<FollowedManifest> followed = follow_manifest_at(cwd, ref)) {
    if (followed->kind == FollowedManifest::Kind::text) old_text = std::move(followed->text);
  } else {
    const auto show = run_process(show_manifest_command(cwd, ref), k_c_locale);
    if (!show) return unexpected("git show " + manifest_at(ref) + ": " + show.error().message);
    if (succeeded(show)) {
      old_text = show->stdout_bytes;
    } else {
      const std::string message = utf8::decode_lossy(show->stderr_bytes);
      if (!is_absent_at_ref(message)) {
        return unexpected("git show " + manifest_at(ref) + ": " + message);
      }
    }
  }
  TitleMap old_titles;
  if (old_text) {
    // A manifest that no longer parses at the revision compares as one without requirements.
    auto parsed = read_requirement_titles(utf8::decode_lossy(*old_text));
    if (parsed) old_titles = std::move(parsed).value();
  }

  // New ids, and ids whose title differs byte for byte.
  RequirementIdSet changed;
  for (const auto& [id, title] : *new_titles) {
    const auto old = old_titles.find(id);
    if (old == old_titles.end() || old->second != title) changed.insert(id);
  }
  return changed;
}

// [impl->REQ-LINT-CHANGED]
void retain_changed_requirements(std::vector<Requirement>& requirements,
                                 const RequirementIdSet& changed) {
  std::erase_if(requirements,
                [&](const Requirement& requirement) { return !changed.contains(requirement.id); });
}

}  // namespace quillspan
