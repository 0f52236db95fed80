// Building the trace model: tags and signoffs are collected per requirement and stage in
// ordered maps, every requirement becomes a row with an entry for every known stage, and the
// findings (undeclared ids, malformed tags, unreadable files, missing stages) are sorted into
// one stable order that every report relies on.
#include "trace/model.h"

#include <algorithm>
#include <unordered_set>

#include "util/invariant.h"

namespace quillspan {
namespace {

constexpr std::string_view k_undeclared_message =
    "Tag references an ID not declared in the manifest";
constexpr std::string_view k_parse_error_message =
    "Tag-shaped token does not match [stage->REQ-ID]";

// The four built-in stage names get fixed wording; any other stage is spliced into the text, so
// stage "review" gives "Requirement is missing review evidence".
std::string missing_stage_message(const std::string& stage) {
  if (stage == "doc") return "Requirement is missing documentation evidence";
  if (stage == "impl") return "Requirement is missing implementation evidence";
  if (stage == "unit") return "Requirement is missing unit test evidence";
  if (stage == "int") return "Requirement is missing integration test evidence";
  return "Requirement is missing " + stage + " evidence";
}

// File evidence first, by path and line; then signoff evidence by url.
bool evidence_before(const Evidence& a, const Evidence& b) {
  // When exactly one side is a signoff, `a` comes first only if it is the file evidence.
  if (a.is_signoff() != b.is_signoff()) return !a.is_signoff();
  if (a.is_signoff()) return *a.url < *b.url;
  if (a.path != b.path) return a.path < b.path;
  return a.line < b.line;
}

// Sorts every list of evidence and drops repeats. Two pieces of evidence that neither sorts
// before are equal (the same place, or the same url), so sorting first finds every repeat in
// O(n log n), however many tags one requirement has.
void sort_and_drop_repeats(EvidenceMap& evidence) {
  for (auto& [id, stages] : evidence) {
    for (auto& [stage, list] : stages) {
      std::sort(list.begin(), list.end(), evidence_before);
      list.erase(std::unique(list.begin(), list.end()), list.end());
    }
  }
}

// -1, 0 or 1 as `a` sorts before, with or after `b`; an absent value sorts first.
template <typename T>
int compare_optional(const std::optional<T>& a, const std::optional<T>& b) {
  // If either value is absent, the result is has(a) minus has(b). So absent vs present gives 0 - 1
  // = -1 (absent first), and two absent values give 0.
  if (!a.has_value() || !b.has_value()) {
    return static_cast<int>(a.has_value()) - static_cast<int>(b.has_value());
  }
  if (*a < *b) return -1;
  if (*b < *a) return 1;
  return 0;
}

}  // namespace

// [impl->REQ-SCAN-UNDECLARED]
// [impl->REQ-SCAN-MALFORMED]
TraceModel build_trace(const Manifest& manifest, const ScanResult& scan) {
  std::unordered_set<std::string> declared;
  for (const Requirement& requirement : manifest.requirements) declared.insert(requirement.id);
  std::vector<std::string> stages = ordered_stages(manifest);

  EvidenceMap evidence;
  // operator[] makes an empty stage map for every declared requirement, even one with no tags or
  // signoffs. That is why the lookups at 121 and 173 find an entry for every manifest requirement.
  for (const Requirement& requirement : manifest.requirements) evidence[requirement.id];

  std::vector<Finding> findings;
  for (const Tag& tag : scan.tags) {
    // A tag of an undeclared id is never evidence; it becomes an undeclared_id finding, and its
    // stage is not kept.
    if (declared.count(tag.id) != 0) {
      evidence[tag.id][tag.stage].push_back(Evidence{tag.path, tag.line, std::nullopt});
      continue;
    }
    Finding finding;
    finding.code = finding_code::undeclared_id;
    finding.severity = Priority::must;
    finding.requirement_id = tag.id;
    finding.path = tag.path;
    finding.line = tag.line;
    finding.message = std::string(k_undeclared_message);
    findings.push_back(std::move(finding));
  }
  for (const Signoff& signoff : manifest.signoffs) {
    const auto entry = evidence.find(signoff.requirement);
    // Signoffs are looked up, not inserted with operator[], so a signoff naming an unknown id
    // stops the run here instead of adding an entry with no row.
    check(entry != evidence.end(), "signoff of an undeclared requirement");
    entry->second[signoff.stage].push_back(Evidence{{}, 0, signoff.url});
  }
  // Repeats are dropped only after tags and signoffs are both in, so a tag listed twice or a url
  // signed off twice counts once.
  sort_and_drop_repeats(evidence);
  for (const TagParseError& error : scan.parse_errors) {
    Finding finding;
    finding.code = finding_code::parse_error;
    finding.severity = Priority::must;
    finding.path = error.path;
    finding.line = error.line;
    finding.message = std::string(k_parse_error_message);
    findings.push_back(std::move(finding));
  }
  for (const ScanError& error : scan.scan_errors) {
    Finding finding;
    finding.code = finding_code::scan_error;
    finding.severity = Priority::must;
    finding.path = error.path;
    finding.message = error.message;
    findings.push_back(std::move(finding));
  }

  std::vector<TraceRow> rows;
  rows.reserve(manifest.requirements.size());
  for (const Requirement& requirement : manifest.requirements) {
    // Each call appends that requirement's missing_stage findings to `findings`. Their order here
    // does not matter, since the sort at 157 fixes it.
    rows.push_back(trace_row_for_requirement(requirement, evidence, stages, findings));
  }

  // The sort is stable, so requirements with the same id keep their manifest order.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TraceRow& a, const TraceRow& b) { return a.id < b.id; });
  for (TraceRow& row : rows) {
    for (auto& [stage, status] : row.stages) {
      std::stable_sort(status.evidence.begin(), status.evidence.end(), evidence_before);
    }
  }
  // Findings were appended grouped by source (undeclared, parse, scan, missing). This sort gives
  // them the single order reports rely on.
  std::stable_sort(findings.begin(), findings.end(), compare_findings);

  TraceModel model;
  model.rows = std::move(rows);
  model.findings = std::move(findings);
  model.stages = std::move(stages);
  model.groups = manifest.groups;
  model.unjudged_files = 0;
  model.scan_roots = manifest.roots;
  model.scan_discovery = scan.discovery;
  return model;
}

TraceRow trace_row_for_requirement(const Requirement& requirement, const EvidenceMap& evidence,
                                   const std::vector<std::string>& stages,
                                   std::vector<Finding>& findings) {
  const auto entry = evidence.find(requirement.id);
  check(entry != evidence.end(), "requirement missing from the evidence map");
  return build_trace_row(requirement, entry->second, stages, findings);
}

TraceRow build_trace_row(const Requirement& requirement,
                         const std::map<std::string, std::vector<Evidence>>& stage_evidence,
                         const std::vector<std::string>& stages, std::vector<Finding>& findings) {
  TraceRow row;
  row.id = requirement.id;
  row.required_stages = requirement.required_stages;
  row.title = requirement.title;
  row.type = requirement.type;
  for (const std::string& stage : stages) {
    StageStatus status;
    // A stage with no entry keeps an empty list and stays unsatisfied. Evidence for a stage not in
    // `stages` never reaches the row.
    if (const auto found = stage_evidence.find(stage); found != stage_evidence.end()) {
      status.evidence = found->second;
    }
    // One piece of evidence of either kind, tag or signoff, satisfies the stage.
    status.satisfied = !status.evidence.empty();
    row.stages[stage] = std::move(status);
  }
  for (const std::string& stage : requirement.required_stages) {
    const auto status = row.stages.find(stage);
    // Every required stage must be one of `stages`; otherwise the check fails rather than
    // reporting it missing.
    check(status != row.stages.end(), "required stage is not a known stage");
    if (status->second.satisfied) continue;
    Finding finding;
    finding.code = finding_code::missing_stage;
    // Missing-stage findings take the requirement's own priority, while scan-derived findings are
    // always must.
    finding.severity = requirement.priority;
    finding.requirement_id = requirement.id;
    finding.stage = stage;
    finding.message = missing_stage_message(stage);
    findings.push_back(std::move(finding));
  }
  return row;
}

void merge_findings(TraceModel& model, std::vector<Finding> findings) {
  // With nothing to add, the existing order is kept and no sort is done.
  if (findings.empty()) return;
  model.findings.insert(model.findings.end(), std::make_move_iterator(findings.begin()),
                        std::make_move_iterator(findings.end()));
  // Stability keeps ties in their previous order, so earlier model findings precede appended ones
  // that compare equal.
  std::stable_sort(model.findings.begin(), model.findings.end(), compare_findings);
}

bool compare_findings(const Finding& a, const Finding& b) {
  // Codes compare as bytes: misplaced_tag < missing_stage < parse_error < requirement_quality <
  // scan_error < undeclared_id.
  if (a.code != b.code) return a.code < b.code;
  if (const int c = compare_optional(a.requirement_id, b.requirement_id); c != 0) return c < 0;
  if (const int c = compare_optional(a.path, b.path); c != 0) return c < 0;
  if (const int c = compare_optional(a.line, b.line); c != 0) return c < 0;
  // Severity, criterion and message are not compared, so findings equal on these keys keep their
  // insertion order under the stable sorts.
  return compare_optional(a.stage, b.stage) < 0;
}

TraceSummary summarize_trace(const TraceModel& model) {
  TraceSummary summary;
  summary.requirement_count = model.rows.size();
  for (const TraceRow& row : model.rows) {
    // std::all_of over an empty list is true, so a requirement with no required stages counts as
    // complete.
    const bool complete = std::all_of(
        row.required_stages.begin(), row.required_stages.end(), [&row](const std::string& stage) {
          const auto status = row.stages.find(stage);
          return status != row.stages.end() && status->second.satisfied;
        });
    if (complete) ++summary.complete_count;
  }
  // Every row is either complete or not, so incomplete_count is derived by subtraction and cannot
  // underflow.
  summary.incomplete_count = summary.requirement_count - summary.complete_count;
  summary.finding_count = model.findings.size();
  return summary;
}

}  // namespace quillspan
