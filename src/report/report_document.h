// The data that the reports of quillspan-report render: the rows and findings that `check`
// shows for a scope, the title findings of `lint`, each tag's code item, and where each
// requirement stands in quillspan.toml. It is built once from the trace model; the renderers
// read it and nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "manifest/manifest.h"
#include "manifest/requirement_lines.h"
#include "trace/model.h"
#include "trace/placement.h"

namespace quillspan {

// A place in a file: a path relative to the current directory (the repository root of the
// run) and a 1-based line.
struct ReportLocation {
  std::string path;
  std::uint64_t line = 1;
};

// One evidence of a stage. `symbol` is the qualified name of the definition that a tag's
// line attaches to (as `change compile` prints it, e.g. "Account::record_failure"); absent
// for a signoff, for a file without a grammar and for a tag outside every definition.
struct ReportEvidence {
  Evidence evidence;
  std::optional<std::string> symbol;
};

// One stage of a requirement.
struct ReportStage {
  std::string name;
  bool required = false;
  bool satisfied = false;
  std::vector<ReportEvidence> evidence;  // as in the trace model
};

// One requirement row.
struct ReportRequirement {
  std::string id;
  std::optional<std::string> title;
  std::optional<std::string> type;
  std::vector<std::string> groups;  // the groups that list it, in manifest order
  Priority priority = Priority::must;
  bool complete = false;            // every required stage is satisfied
  std::vector<ReportStage> stages;  // every known stage, in report order
  std::uint64_t id_line = 1;        // the line of its `id` in quillspan.toml
  std::uint64_t title_line = 1;     // the line of its `title`; id_line when it has none
};

// One finding with the place a code host should show it at: its own path and line (line 1
// when it has a path and no line), or the requirement's entry in quillspan.toml (the `id`
// line; the `title` line for a requirement_quality finding). `symbol` is the qualified name
// of the definition that the tag at the finding's path and line attaches to, when symbols were
// resolved for that tag (those of declared requirements).
struct ReportFinding {
  Finding finding;
  ReportLocation location;
  std::optional<std::string> symbol;
};

// The scope options a report was made with, each value as given on the command line (--ids
// values already split at commas), and how many requirements the manifest declares in all.
// With no option given the report covers the whole project.
struct ReportScope {
  std::vector<std::string> missing;  // --missing STAGE
  std::vector<std::string> types;    // --type TYPE
  std::vector<std::string> groups;   // --group NAME
  std::vector<std::string> ids;      // --ids IDS
  std::uint64_t manifest_requirements = 0;
};

// Everything one report shows.
struct ReportDocument {
  std::string tool_name = "quillspan";
  std::string tool_version;                     // such as "0.4.0"
  std::vector<std::string> stages;              // report order
  std::vector<ReportRequirement> requirements;  // the shown rows, in report order
  // The findings `check` shows for the rows, then merged with lint's title findings of the
  // shown rows, all in compare_findings order.
  std::vector<ReportFinding> findings;
  std::string manifest_path = "quillspan.toml";
  // The current directory relative to the top of the git work tree, ending in '/'; empty at
  // the top or outside git. Prefixed to a path, it gives the path from the top.
  std::string top_prefix;
  // The tag-carrying files that placement left without a judgement, each with why, in byte-wise
  // order of their paths (relative to the current directory, as locations are).
  std::vector<UnjudgedFile> unjudged;
  ReportScope scope;
  // The program's command-line arguments, without the program name, as it was run.
  std::vector<std::string> arguments;
};

// What the document is built from: the model with the rows and findings a report shows (rows
// in report order), lint's title findings, and what the run found out besides the model.
struct ReportSources {
  const TraceModel& model;
  const std::vector<const TraceRow*>& rows;
  const std::vector<const Finding*>& findings;
  const std::vector<Finding>& title_findings;  // only those of the shown rows are kept
  const Manifest& manifest;
  const std::unordered_map<std::string, RequirementLines>& lines;
  const TagSymbolMap& symbols;
  std::string top_prefix;
  std::string tool_version;
};

// Why a file was left without a placement judgement, in words: "no grammar for its language",
// "the parse recovered from errors" or "the parse went past its limits".
std::string_view unjudged_reason_text(NoIndexReason reason);

// The document of `sources`: the shown rows with their priorities, groups, stages and the
// symbols of their tags; the shown findings and the title findings of the shown rows, merged
// in compare_findings order, each with its location.
ReportDocument build_report_document(const ReportSources& sources);

}  // namespace quillspan
