// Validation of the raw manifest: custom stages, types, the policy's stage list, the scan
// settings (roots resolved against the repository root, exclude patterns, extensions, git),
// requirements, signoffs, groups and placement, in that fixed order. The first failing check
// ends validation with its message; membership tests use hash sets so that large manifests
// validate in linear time.
#include "manifest/validate.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>
#include <utility>

#include "util/paths.h"
#include "util/process.h"
#include "util/utf8.h"

namespace quillspan {
namespace {

constexpr std::string_view k_prefix = "manifest_error: ";

// Prepends k_prefix so each check passes only its own text; for example, message("duplicate group
// name 'x'") yields "manifest_error: duplicate group name 'x'".
std::string message(std::string_view text) { return std::string(k_prefix) + std::string(text); }

// Pairs a family name as written in the manifest with the FileKind it maps to;
// validate_scan_extensions looks a family up by scanning k_families for an equal name.
struct FamilyName {
  std::string_view name;
  FileKind kind;
};

// The comment families a custom extension may borrow, in the order messages list them.
constexpr FamilyName k_families[] = {
    {"c_like", FileKind::c_cpp},      {"hash", FileKind::shell}, {"python", FileKind::python},
    {"markdown", FileKind::markdown}, {"tla", FileKind::tla},
};

// The first character must lie in [first_lo, first_hi], and each later one in that same range, a
// digit, '_' or '-'. So with 'A'..'Z' a lowercase letter anywhere fails, and "REQ-1" passes while
// "1REQ" and "Req" fail. Empty text fails. Any byte outside ASCII falls outside every accepted
// range whether char is signed or not, so non-ASCII names are rejected.
bool is_name(std::string_view text, char first_lo, char first_hi) {
  if (text.empty()) return false;
  if (text.front() < first_lo || text.front() > first_hi) return false;
  for (const char c : text.substr(1)) {
    const bool letter = c >= first_lo && c <= first_hi;
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '_' && c != '-') return false;
  }
  return true;
}

// Linear search over the four built-in names.
bool is_builtin_stage(std::string_view name) {
  for (const std::string_view builtin : k_builtin_stages) {
    if (name == builtin) return true;
  }
  return false;
}

// Stages come out in the std::map's byte-wise key order, and keys cannot repeat. The built-in
// collision is tested before the name form, so "doc" reports a collision rather than a form error.
Result<std::vector<StageDef>> validate_custom_stages(
    const std::map<std::string, RawStageDef>& raw) {
  std::vector<StageDef> stages;
  for (const auto& [name, def] : raw) {
    if (is_builtin_stage(name)) {
      return unexpected(message("custom stage '" + name + "' collides with a built-in stage"));
    }
    if (!is_lower_name(name)) {
      return unexpected(
          message("invalid custom stage name '" + name + "' (expected [a-z][a-z0-9_-]*)"));
    }
    stages.push_back(StageDef{name, def.description});
  }
  return stages;
}

// Types are checked only for their form; like stages, they come out in map key order with their
// descriptions copied.
Result<std::vector<TypeDef>> validate_types(const std::map<std::string, RawTypeDef>& raw) {
  std::vector<TypeDef> types;
  for (const auto& [name, def] : raw) {
    if (!is_upper_name(name)) {
      return unexpected(
          message("invalid requirement type '" + name + "' (expected [A-Z][A-Z0-9_-]*)"));
    }
    types.push_back(TypeDef{name, def.description});
  }
  return types;
}

// The scan roots as written, each relative, resolvable and inside `repo_root`.
Result<std::vector<std::string>> validate_roots(std::vector<std::string> roots,
                                                const std::string& dir,
                                                const std::filesystem::path& repo_root) {
  // Each root is first rejected if absolute, then resolved against `dir` and tested against
  // `repo_root`. The canonical path serves only these checks; the returned roots are the strings
  // as written. For example, "../other" resolves outside the repository and fails on the escape
  // check.
  for (const std::string& root : roots) {
    if (std::filesystem::path(root).is_absolute()) {
      return unexpected(message("scan root '" + root + "' must not be absolute"));
    }
    const Result<std::filesystem::path, int> canonical =
        canonical_path(std::filesystem::path(dir) / root);
    if (!canonical) {
      return unexpected(message("scan root '" + root + "' is unreadable or does not exist"));
    }
    if (!is_inside(canonical.value(), repo_root)) {
      return unexpected(message("scan root '" + root + "' escapes the repository root"));
    }
  }
  return roots;
}

// Excludes are never resolved against the filesystem; only their form is checked, and they are
// returned as written.
Result<std::vector<std::string>> validate_excludes(std::vector<std::string> patterns) {
  for (const std::string& pattern : patterns) {
    if (std::filesystem::path(pattern).is_absolute()) {
      return unexpected(message("scan exclude '" + pattern + "' must not be absolute"));
    }
    if (!is_valid_glob_pattern(pattern)) {
      return unexpected(message("scan exclude '" + pattern + "' is not a valid glob pattern"));
    }
  }
  return patterns;
}

// Requirements keep their input order. A repeated id fails at its second occurrence, before any of
// its other fields are checked.
Result<std::vector<Requirement>> validate_requirements(std::vector<RawRequirement> raw,
                                                       const std::vector<std::string>& defaults,
                                                       const StageSet& known,
                                                       const std::vector<TypeDef>& types) {
  std::vector<Requirement> requirements;
  requirements.reserve(raw.size());
  std::unordered_set<std::string> ids;
  for (RawRequirement& entry : raw) {
    // The set gets a copy of the id; entry.id itself is moved only at the end, because every error
    // message below still reads it.
    if (!ids.insert(entry.id).second) {
      return unexpected(message("duplicate requirement id '" + entry.id + "'"));
    }
    Requirement requirement;
    // An explicit stage list, even an empty one, replaces the defaults; only an absent list falls
    // back to `defaults`.
    if (entry.required_stages) {
      Result<void> stages = check_stage_list(
          *entry.required_stages, "requirements[" + entry.id + "].required_stages", known);
      if (!stages) return unexpected(std::move(stages).error());
      requirement.required_stages = std::move(*entry.required_stages);
    } else {
      requirement.required_stages = defaults;
    }
    // An absent priority leaves Requirement's own default untouched; parse_priority is
    // case-sensitive, so "Must" is rejected.
    if (entry.priority) {
      const std::optional<Priority> priority = parse_priority(*entry.priority);
      if (!priority) {
        return unexpected(message("invalid priority '" + *entry.priority + "' in requirements[" +
                                  entry.id + "] (expected must, should, or could)"));
      }
      requirement.priority = *priority;
    }
    // The type is only checked here; the string itself is moved into the requirement below.
    if (entry.type) {
      Result<void> type = check_requirement_type(*entry.type, types, entry.id);
      if (!type) return unexpected(std::move(type).error());
    }
    requirement.id = std::move(entry.id);
    requirement.title = std::move(entry.title);
    requirement.type = std::move(entry.type);
    requirements.push_back(std::move(requirement));
  }
  return requirements;
}

// The views point into the ids held by `requirements`, so the set is valid only while that vector
// is unchanged and alive. Both callers use it within a single call while holding the vector by
// const reference.
std::unordered_set<std::string_view> declared_ids(const std::vector<Requirement>& requirements) {
  std::unordered_set<std::string_view> ids;
  ids.reserve(requirements.size());
  for (const Requirement& requirement : requirements) ids.insert(requirement.id);
  return ids;
}

}  // namespace

// The switch covers the three enumerators; reaching invariant_failure takes a Priority value
// outside them.
std::string_view priority_name(Priority priority) {
  switch (priority) {
    case Priority::could:
      return "could";
    case Priority::should:
      return "should";
    case Priority::must:
      return "must";
  }
  invariant_failure("unknown priority");
}

// Exact, case-sensitive match; any other text, including the empty string, yields nullopt.
std::optional<Priority> parse_priority(std::string_view text) {
  if (text == "could") return Priority::could;
  if (text == "should") return Priority::should;
  if (text == "must") return Priority::must;
  return std::nullopt;
}

// A custom stage cannot repeat a built-in one once validate_custom_stages has passed, so the set's
// size is four plus the custom count.
StageSet build_stage_set(const std::vector<StageDef>& stages) {
  StageSet set;
  for (const std::string_view builtin : k_builtin_stages) set.emplace(builtin);
  for (const StageDef& stage : stages) set.insert(stage.name);
  return set;
}

StageSet known_stage_set(const Manifest& manifest) { return build_stage_set(manifest.stages); }

// Built-ins keep their declared order and custom stages follow, sorted. For example, custom stages
// "review" and "audit" give doc, impl, unit, int, audit, review.
std::vector<std::string> ordered_stages(const Manifest& manifest) {
  std::vector<std::string> stages(std::begin(k_builtin_stages), std::end(k_builtin_stages));
  std::vector<std::string> custom;
  custom.reserve(manifest.stages.size());
  for (const StageDef& stage : manifest.stages) custom.push_back(stage.name);
  std::sort(custom.begin(), custom.end());
  stages.insert(stages.end(), custom.begin(), custom.end());
  return stages;
}

// Only the first unknown name is reported. An empty list passes, and repeated names are not
// rejected.
Result<void> check_stage_list(const std::vector<std::string>& stages, std::string_view context,
                              const StageSet& known) {
  for (const std::string& stage : stages) {
    if (known.count(stage) == 0) {
      return unexpected(message("invalid stage '" + stage + "' in " + std::string(context)));
    }
  }
  return {};
}

bool is_lower_name(std::string_view text) { return is_name(text, 'a', 'z'); }

bool is_upper_name(std::string_view text) { return is_name(text, 'A', 'Z'); }

// The form check runs even when no types are declared. With an empty `types` list any well-formed
// type is accepted; otherwise it must equal a declared name. `where` opens with the closing quote
// of the type, giving for example "manifest_error: unknown type 'X' in requirements[R1]".
Result<void> check_requirement_type(std::string_view type, const std::vector<TypeDef>& types,
                                    std::string_view requirement_id) {
  const std::string where = "' in requirements[" + std::string(requirement_id) + "]";
  if (!is_upper_name(type)) {
    return unexpected(
        message("invalid type '" + std::string(type) + where + " (expected [A-Z][A-Z0-9_-]*)"));
  }
  if (types.empty()) return {};
  for (const TypeDef& def : types) {
    if (def.name == type) return {};
  }
  return unexpected(message("unknown type '" + std::string(type) + where));
}

// Each group is checked in order: name form, then uniqueness, then every referenced id. A
// requirement listed twice within one group is not rejected. Ids are checked against the already
// validated requirements, so this must run after validate_requirements.
Result<std::vector<Group>> validate_groups(std::vector<RawGroup> raw,
                                           const std::vector<Requirement>& requirements) {
  const std::unordered_set<std::string_view> ids = declared_ids(requirements);
  std::unordered_set<std::string> names;
  std::vector<Group> groups;
  groups.reserve(raw.size());
  for (RawGroup& entry : raw) {
    if (!is_lower_name(entry.name)) {
      return unexpected(
          message("invalid group name '" + entry.name + "' (expected [a-z][a-z0-9_-]*)"));
    }
    if (!names.insert(entry.name).second) {
      return unexpected(message("duplicate group name '" + entry.name + "'"));
    }
    for (const std::string& id : entry.requirements) {
      if (ids.count(id) == 0) {
        return unexpected(
            message("group '" + entry.name + "' references undeclared requirement '" + id + "'"));
      }
    }
    groups.push_back(Group{std::move(entry.name), std::move(entry.requirements)});
  }
  return groups;
}

// Signoffs have no name, so messages locate them by index, for example "signoffs[2]". Checks run
// in a fixed order: requirement, then stage, then url.
Result<std::vector<Signoff>> validate_signoffs(std::vector<RawSignoff> raw,
                                               const std::vector<Requirement>& requirements,
                                               const StageSet& known) {
  const std::unordered_set<std::string_view> ids = declared_ids(requirements);
  std::vector<Signoff> signoffs;
  signoffs.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    RawSignoff& entry = raw[i];
    const std::string at = "signoffs[" + std::to_string(i) + "]";
    if (ids.count(entry.requirement) == 0) {
      return unexpected(
          message(at + " references undeclared requirement '" + entry.requirement + "'"));
    }
    if (known.count(entry.stage) == 0) {
      return unexpected(message(at + " uses invalid stage '" + entry.stage + "'"));
    }
    if (utf8::is_blank(entry.url)) return unexpected(message(at + " has empty url"));
    signoffs.push_back(
        Signoff{std::move(entry.requirement), std::move(entry.stage), std::move(entry.url)});
  }
  return signoffs;
}

// An absent map yields an empty one. Keys are visited in byte-wise order, so duplicates after
// lower-casing are reported on the later key. For example, ".KT" and ".kt" both become "kt", and
// ".kt" is the one named in the error.
Result<std::map<std::string, FileKind>> validate_scan_extensions(
    std::optional<std::map<std::string, std::string>> raw) {
  std::map<std::string, FileKind> extensions;
  if (!raw) return extensions;
  for (const auto& [key, family] : *raw) {
    if (key.empty() || key.front() != '.') {
      return unexpected(message("scan extension '" + key + "' must start with '.' (like \".kt\")"));
    }
    // "." alone fails here, and so does ".tar.gz", because a second dot is found after position 0.
    if (key.size() == 1 || key.find('.', 1) != std::string::npos) {
      return unexpected(
          message("scan extension '" + key + "' must name a single extension (like \".kt\")"));
    }
    std::string name = key.substr(1);
    // Only ASCII letters are lowered; other bytes stay as they are. The built-in check and the
    // duplicate check both use this lowered name.
    for (char& c : name) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (builtin_file_kind(name)) {
      return unexpected(message("scan extension '" + key + "' collides with a built-in extension"));
    }
    // The loop has no break, but family names in k_families are distinct, so at most one entry
    // matches.
    const FamilyName* chosen = nullptr;
    for (const FamilyName& candidate : k_families) {
      if (family == candidate.name) chosen = &candidate;
    }
    if (chosen == nullptr) {
      // The expected list follows k_families order: "c_like, hash, python, markdown, tla".
      std::string expected;
      for (const FamilyName& candidate : k_families) {
        if (!expected.empty()) expected += ", ";
        expected += candidate.name;
      }
      std::string text = "scan extension '" + key + "' uses unknown family '";
      text += family;
      text += "' (expected one of " + expected + ")";
      return unexpected(message(text));
    }
    if (!extensions.emplace(std::move(name), chosen->kind).second) {
      return unexpected(message("scan extension '" + key +
                                "' is declared more than once (extensions are case-insensitive)"));
    }
  }
  return extensions;
}

// Matching is exact and case-sensitive; "Auto" is rejected.
Result<GitStrategy> parse_git_strategy(std::optional<std::string> raw) {
  if (!raw || *raw == "auto") return GitStrategy::auto_;
  if (*raw == "off") return GitStrategy::off;
  return unexpected(
      message("scan git '" + *raw + "' is not a valid strategy (expected auto or off)"));
}

// Starting from default PlacementSettings, "on" and "reject" change nothing and only "off" and
// "accept" set a field. Each field is checked separately, so an absent field keeps its default.
Result<PlacementSettings> parse_placement_settings(std::optional<RawPlacement> raw) {
  PlacementSettings settings;
  if (!raw) return settings;
  if (raw->enforce) {
    if (*raw->enforce == "off") {
      settings.enforce = PlacementEnforce::off;
    } else if (*raw->enforce != "on") {
      return unexpected(message("placement enforce '" + *raw->enforce +
                                "' is not a valid setting (expected on or off)"));
    }
  }
  if (raw->module_banner) {
    if (*raw->module_banner == "accept") {
      settings.module_banner = ModuleBannerPolicy::accept;
    } else if (*raw->module_banner != "reject") {
      return unexpected(message("placement module_banner '" + *raw->module_banner +
                                "' is not a valid setting (expected reject or accept)"));
    }
  }
  return settings;
}

// The pattern is decoded into code points first, so the index arithmetic below counts characters
// rather than bytes.
bool is_valid_glob_pattern(std::string_view pattern) {
  std::u32string chars;
  for (std::size_t pos = 0; pos < pattern.size();) {
    const utf8::Decoded decoded = utf8::decode_at(pattern, pos);
    chars.push_back(decoded.code_point);
    pos += decoded.length;
  }
  std::size_t i = 0;
  while (i < chars.size()) {
    if (chars[i] == U'*') {
      std::size_t run = 0;
      while (i + run < chars.size() && chars[i + run] == U'*') ++run;
      if (run >= 3) return false;
      if (run == 2) {
        const bool starts_component = i == 0 || chars[i - 1] == U'/';
        const bool ends_component = i + 2 == chars.size() || chars[i + 2] == U'/';
        if (!starts_component || !ends_component) return false;
      }
      i += run;
    } else if (chars[i] == U'[') {
      // A "]" right after "[" or "[!" belongs to the set, so the search for the closing one
      // starts past it.
      const bool negated = i + 1 < chars.size() && chars[i + 1] == U'!';
      // "[" at the very end, "[]" and "[!]" all leave no room for a closing "]" and fail. In "[]]"
      // the search starts at index 2 and finds the close there, so it passes.
      const std::size_t search_from = i + (negated ? 3 : 2);
      if (search_from >= chars.size()) return false;
      const std::size_t close = chars.find(U']', search_from);
      if (close == std::u32string::npos) return false;
      i = close + 1;
    } else {
      // Every other character, including "?" and "\", is accepted as it stands.
      ++i;
    }
  }
  return true;
}

// [impl->REQ-MANIFEST-VALID]
Result<Manifest> validate_raw_manifest(RawManifest raw, const std::string& dir) {
  Manifest manifest;

  // Custom stages, then types, both in byte-wise name order.
  Result<std::vector<StageDef>> stages = validate_custom_stages(raw.stages);
  // Each step returns the first error unchanged, so later sections are never checked once an
  // earlier one fails.
  if (!stages) return unexpected(std::move(stages).error());
  manifest.stages = std::move(stages).value();
  Result<std::vector<TypeDef>> types = validate_types(raw.types);
  if (!types) return unexpected(std::move(types).error());
  manifest.types = std::move(types).value();
  // The known set needs only the validated custom stages. It must exist before the policy,
  // requirements and signoffs are checked.
  const StageSet known = build_stage_set(manifest.stages);

  // The policy's stage list is the default of every requirement without its own.
  std::vector<std::string> default_stages{"doc", "impl", "unit"};
  // Without a policy list the defaults are doc, impl and unit; int is required only when listed.
  if (raw.policy && raw.policy->required_stages) {
    Result<void> policy =
        check_stage_list(*raw.policy->required_stages, "policy.required_stages", known);
    if (!policy) return unexpected(std::move(policy).error());
    default_stages = std::move(*raw.policy->required_stages);
  }

  // A missing scan section is treated as an empty one, and missing roots default to ".", which is
  // `dir` itself.
  RawScan scan = raw.scan ? std::move(*raw.scan) : RawScan{};
  std::vector<std::string> roots =
      scan.roots ? std::move(*scan.roots) : std::vector<std::string>{"."};
  std::vector<std::string> exclude =
      scan.exclude ? std::move(*scan.exclude) : std::vector<std::string>{};

  // The repository root is resolved even when no root needs it, so a vanished directory is
  // always reported the same way.
  const Result<std::filesystem::path, int> repo_root = canonical_path(dir);
  // os_error_text turns the integer error from canonical_path into the text shown in parentheses.
  if (!repo_root) {
    return unexpected(
        message("cannot resolve repo root (" + os_error_text(repo_root.error()) + ")"));
  }
  Result<std::vector<std::string>> valid_roots =
      validate_roots(std::move(roots), dir, repo_root.value());
  if (!valid_roots) return unexpected(std::move(valid_roots).error());
  manifest.roots = std::move(valid_roots).value();
  Result<std::vector<std::string>> valid_exclude = validate_excludes(std::move(exclude));
  if (!valid_exclude) return unexpected(std::move(valid_exclude).error());
  manifest.exclude = std::move(valid_exclude).value();
  Result<std::map<std::string, FileKind>> extensions =
      validate_scan_extensions(std::move(scan.extensions));
  if (!extensions) return unexpected(std::move(extensions).error());
  manifest.extensions = std::move(extensions).value();
  Result<GitStrategy> git = parse_git_strategy(std::move(scan.git));
  if (!git) return unexpected(std::move(git).error());
  manifest.git = git.value();

  // Requirements need both `known` and the validated types; signoffs and groups below then check
  // their ids against manifest.requirements.
  Result<std::vector<Requirement>> requirements =
      validate_requirements(std::move(raw.requirements), default_stages, known, manifest.types);
  if (!requirements) return unexpected(std::move(requirements).error());
  manifest.requirements = std::move(requirements).value();
  Result<std::vector<Signoff>> signoffs =
      validate_signoffs(std::move(raw.signoffs), manifest.requirements, known);
  if (!signoffs) return unexpected(std::move(signoffs).error());
  manifest.signoffs = std::move(signoffs).value();
  Result<std::vector<Group>> groups = validate_groups(std::move(raw.groups), manifest.requirements);
  if (!groups) return unexpected(std::move(groups).error());
  manifest.groups = std::move(groups).value();
  Result<PlacementSettings> placement = parse_placement_settings(std::move(raw.placement));
  if (!placement) return unexpected(std::move(placement).error());
  // Placement is parsed last, so its errors surface only when every other check has passed.
  manifest.placement = placement.value();
  return manifest;
}

}  // namespace quillspan
