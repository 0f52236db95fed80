// Requirements changed since a revision. The current manifest is read from disk and the old
// one from git; both are reduced to id -> title maps by the requirements-only reader, and an
// id counts as changed when it is new or its title differs. A manifest that git reports as
// missing at the revision, or that no longer parses there, makes every current id changed.
#include "changed/changed_requirements.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "manifest/manifest_file.h"
#include "manifest/reader_error.h"
#include "util/process.h"
#include "util/utf8.h"

namespace quillspan {
namespace {

constexpr std::string_view k_manifest_name = "quillspan.toml";

// "REF:./quillspan.toml": the manifest beside the current directory, at the revision.
std::string manifest_at(const std::string& ref) {
  return ref + ":./" + std::string(k_manifest_name);
}

}  // namespace

std::vector<std::string> show_manifest_command(const std::string& cwd, const std::string& ref) {
  return {"git", "-C", cwd, "show", "--end-of-options", manifest_at(ref)};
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

  // The manifest at the revision. git runs in the C locale: its messages are matched below.
  const auto show = run_process(show_manifest_command(cwd, ref), {{"LC_ALL", "C"}});
  if (!show) return unexpected("git show " + manifest_at(ref) + ": " + show.error());
  TitleMap old_titles;
  if (show->exited_normally && show->exit_code == 0) {
    // A manifest that no longer parses at the revision compares as one without requirements.
    auto parsed = read_requirement_titles(utf8::decode_lossy(show->stdout_bytes));
    if (parsed) old_titles = std::move(parsed).value();
  } else {
    const std::string message = utf8::decode_lossy(show->stderr_bytes);
    if (!is_absent_at_ref(message)) {
      return unexpected("git show " + manifest_at(ref) + ": " + message);
    }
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
