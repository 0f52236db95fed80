// Builds the report document from the trace model: each shown row gains what the model does
// not hold (its priority and groups from the manifest, the lines of its entry, the symbol of
// each tag), and each finding the place a reader is sent to.
#include "report/report_document.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "output/report_common.h"
#include "util/invariant.h"

namespace quillspan {

namespace {

// The definition that a tag at `path`:`line` attaches to, when one was resolved.
std::optional<std::string> symbol_at(const TagSymbolMap& symbols, const std::string& path,
                                     std::uint64_t line) {
  const auto file = symbols.find(path);
  if (file == symbols.end()) return std::nullopt;
  const auto symbol = file->second.find(line);
  if (symbol == file->second.end()) return std::nullopt;
  return symbol->second;
}

ReportStage report_stage(const TraceRow& row, const std::string& name,
                         const TagSymbolMap& symbols) {
  ReportStage stage;
  stage.name = name;
  stage.required = std::find(row.required_stages.begin(), row.required_stages.end(), name) !=
                   row.required_stages.end();
  const auto status = row.stages.find(name);
  if (status == row.stages.end()) return stage;
  stage.satisfied = status->second.satisfied;
  for (const Evidence& evidence : status->second.evidence) {
    ReportEvidence item{evidence, std::nullopt};
    if (!evidence.is_signoff()) item.symbol = symbol_at(symbols, evidence.path, evidence.line);
    stage.evidence.push_back(std::move(item));
  }
  return stage;
}

// What the manifest says of each requirement beyond its row, looked up by id.
struct ManifestFacts {
  std::unordered_map<std::string_view, Priority> priorities;
  std::unordered_map<std::string_view, std::vector<std::string>> groups;  // manifest order
};

ManifestFacts manifest_facts(const Manifest& manifest) {
  ManifestFacts facts;
  for (const Requirement& requirement : manifest.requirements) {
    facts.priorities.emplace(requirement.id, requirement.priority);
  }
  for (const Group& group : manifest.groups) {
    for (const std::string& id : group.requirements) {
      std::vector<std::string>& names = facts.groups[id];
      // A group that lists an id twice names it once.
      if (names.empty() || names.back() != group.name) names.push_back(group.name);
    }
  }
  return facts;
}

ReportRequirement report_requirement(const TraceRow& row, const ReportSources& sources,
                                     const ManifestFacts& facts) {
  ReportRequirement requirement;
  requirement.id = row.id;
  requirement.title = row.title;
  requirement.type = row.type;
  if (const auto groups = facts.groups.find(row.id); groups != facts.groups.end()) {
    requirement.groups = groups->second;
  }
  if (const auto priority = facts.priorities.find(row.id); priority != facts.priorities.end()) {
    requirement.priority = priority->second;
  }
  requirement.complete = is_row_complete(row);
  for (const std::string& stage : sources.model.stages) {
    requirement.stages.push_back(report_stage(row, stage, sources.symbols));
  }
  const auto lines = sources.lines.find(row.id);
  if (lines != sources.lines.end()) {
    requirement.id_line = lines->second.id_line;
    requirement.title_line = lines->second.title_line.value_or(lines->second.id_line);
  }
  return requirement;
}

// A finding's own path and line, or its requirement's entry in the manifest.
ReportLocation finding_location(const Finding& finding, const ReportSources& sources) {
  if (finding.path) return ReportLocation{*finding.path, finding.line.value_or(1)};
  ReportLocation location{"quillspan.toml", 1};
  if (!finding.requirement_id) return location;
  const auto lines = sources.lines.find(*finding.requirement_id);
  if (lines == sources.lines.end()) return location;
  location.line = lines->second.id_line;
  if (finding.code == finding_code::requirement_quality && lines->second.title_line) {
    location.line = *lines->second.title_line;
  }
  return location;
}

}  // namespace

std::string_view unjudged_reason_text(NoIndexReason reason) {
  switch (reason) {
    case NoIndexReason::no_grammar:
      return "no grammar for its language";
    case NoIndexReason::parse_errors:
      return "the parse recovered from errors";
    case NoIndexReason::past_limits:
      return "the parse went past its limits";
  }
  invariant_failure("unknown reason for a file without an index");
}

ReportDocument build_report_document(const ReportSources& sources) {
  ReportDocument document;
  document.tool_version = sources.tool_version;
  document.stages = sources.model.stages;
  document.top_prefix = sources.top_prefix;
  document.unjudged = sources.model.unjudged;

  const ManifestFacts facts = manifest_facts(sources.manifest);
  std::unordered_set<std::string_view> shown;
  document.requirements.reserve(sources.rows.size());
  for (const TraceRow* row : sources.rows) {
    document.requirements.push_back(report_requirement(*row, sources, facts));
    shown.insert(row->id);
  }

  std::vector<Finding> findings;
  findings.reserve(sources.findings.size() + sources.title_findings.size());
  for (const Finding* finding : sources.findings) findings.push_back(*finding);
  for (const Finding& finding : sources.title_findings) {
    if (finding.requirement_id && shown.contains(*finding.requirement_id)) {
      findings.push_back(finding);
    }
  }
  std::stable_sort(findings.begin(), findings.end(), compare_findings);
  document.findings.reserve(findings.size());
  for (Finding& finding : findings) {
    ReportLocation location = finding_location(finding, sources);
    std::optional<std::string> symbol;
    if (finding.path && finding.line)
      symbol = symbol_at(sources.symbols, *finding.path, *finding.line);
    document.findings.push_back(
        ReportFinding{std::move(finding), std::move(location), std::move(symbol)});
  }
  return document;
}

}  // namespace quillspan
