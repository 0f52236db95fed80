// The validators from which load_manifest is built. Each takes raw records (moved in where it
// keeps their texts) and returns the validated part or the first "manifest_error: " message.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/manifest.h"
#include "manifest/raw_manifest.h"
#include "scan/file_kind.h"
#include "util/result.h"

namespace quillspan {

// The four built-in stage names, in report order.
inline constexpr std::string_view k_builtin_stages[] = {"doc", "impl", "unit", "int"};

// doc, impl, unit, int and the names of `stages`.
StageSet build_stage_set(const std::vector<StageDef>& stages);

// Fails with "manifest_error: invalid stage '{name}' in {context}" for the first name of
// `stages` that `known` does not hold.
Result<void> check_stage_list(const std::vector<std::string>& stages, std::string_view context,
                              const StageSet& known);

// [a-z][a-z0-9_-]* and [A-Z][A-Z0-9_-]*, ASCII only.
bool is_lower_name(std::string_view text);
bool is_upper_name(std::string_view text);

// Fails when `type` breaks the upper-name rule, or when types are declared and none is `type`.
Result<void> check_requirement_type(std::string_view type, const std::vector<TypeDef>& types,
                                    std::string_view requirement_id);

// The groups, each with a valid, unique name and only declared requirement ids.
Result<std::vector<Group>> validate_groups(std::vector<RawGroup> raw,
                                           const std::vector<Requirement>& requirements);

// The signoffs, each naming a declared requirement and a known stage and holding a url that is
// not blank.
Result<std::vector<Signoff>> validate_signoffs(std::vector<RawSignoff> raw,
                                               const std::vector<Requirement>& requirements,
                                               const StageSet& known);

// The custom extension map: lower-cased extension without its dot to the family's file kind.
Result<std::map<std::string, FileKind>> validate_scan_extensions(
    std::optional<std::map<std::string, std::string>> raw);

// "auto" (or absent) and "off".
Result<GitStrategy> parse_git_strategy(std::optional<std::string> raw);

// enforce "on"/"off" (on when absent), module_banner "reject"/"accept" (reject when absent).
Result<PlacementSettings> parse_placement_settings(std::optional<RawPlacement> raw);

// False for a glob pattern the matcher refuses: a run of three or more "*", a "**" that is not
// a whole path component, or a "[" that does not open a complete bracket expression.
bool is_valid_glob_pattern(std::string_view pattern);

// Every check of the manifest after reading and parsing, in order, with `dir` as the
// repository root against which scan roots are resolved.
Result<Manifest> validate_raw_manifest(RawManifest raw, const std::string& dir);

}  // namespace quillspan
