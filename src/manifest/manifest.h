// The validated manifest: the records every later step of a run reads, and the operations
// that build it from quillspan.toml.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "scan/file_kind.h"
#include "util/result.h"

namespace quillspan {

// A requirement's priority and, elsewhere, a finding's severity; ordered could < should < must.
enum class Priority : std::uint8_t { could = 0, should = 1, must = 2 };

// "could", "should" or "must".
std::string_view priority_name(Priority priority);

// The priority named exactly "could", "should" or "must"; none for any other text.
std::optional<Priority> parse_priority(std::string_view text);

struct Requirement {
  std::string id;
  std::vector<std::string> required_stages;
  std::optional<std::string> title;
  std::optional<std::string> type;
  Priority priority = Priority::must;
};

struct TypeDef {
  std::string name;
  std::optional<std::string> description;
};

struct StageDef {
  std::string name;
  std::optional<std::string> description;
};

struct Signoff {
  std::string requirement;
  std::string stage;
  std::string url;
};

struct Group {
  std::string name;
  std::vector<std::string> requirements;
};

enum class PlacementEnforce : std::uint8_t { on = 0, off = 1 };
enum class ModuleBannerPolicy : std::uint8_t { reject = 0, accept = 1 };

struct PlacementSettings {
  PlacementEnforce enforce = PlacementEnforce::on;
  ModuleBannerPolicy module_banner = ModuleBannerPolicy::reject;
};

// Whether file discovery asks git first (auto_, written "auto") or always walks (off).
enum class GitStrategy : std::uint8_t { auto_ = 0, off = 1 };

struct Manifest {
  std::vector<std::string> roots{"."};
  std::vector<std::string> exclude;
  std::vector<Requirement> requirements;
  std::vector<TypeDef> types;
  std::vector<StageDef> stages;  // custom stages only, in byte-wise name order
  std::vector<Signoff> signoffs;
  std::vector<Group> groups;
  std::map<std::string, FileKind> extensions;  // lower-cased extension without its dot
  PlacementSettings placement;
  GitStrategy git = GitStrategy::auto_;
};

using StageSet = std::unordered_set<std::string>;

// Reads and validates `dir`/quillspan.toml; fails with a "manifest_error: " message.
Result<Manifest> load_manifest(const std::string& dir);

// A validated manifest with the text it was read from, for what needs more of the text than
// the records hold (the lines of the entries), without reading the file a second time.
struct LoadedManifest {
  Manifest manifest;
  std::string text;
};

// load_manifest, keeping the text that was read, parsed and validated.
Result<LoadedManifest> load_manifest_with_text(const std::string& dir);

// doc, impl, unit, int and every custom stage name of `manifest`.
StageSet known_stage_set(const Manifest& manifest);

// doc, impl, unit, int, then the custom stage names in byte-wise order: the report order.
std::vector<std::string> ordered_stages(const Manifest& manifest);

}  // namespace quillspan
