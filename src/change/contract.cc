// Compiles a change contract from the trace model: the requested rows, one obligation per
// required stage, the requirements that share evidence files with the targets, every file
// holding target evidence with all the tags in it, and the findings that bear on the work.
// Everything is copied out of the model, so the contract outlives it.

#include "change/contract.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <map>
#include <utility>

#include "util/invariant.h"

namespace quillspan {
namespace {

// Stage name -> position in the model's report order.
using StageIndex = std::map<std::string, std::size_t, std::less<>>;

StageIndex build_stage_index(const std::vector<std::string>& stages) {
  StageIndex index;
  for (std::size_t i = 0; i < stages.size(); ++i) index.emplace(stages[i], i);
  return index;
}

// A stage missing from the model's list sorts after every listed one.
std::size_t stage_position(const StageIndex& index, const std::string& stage) {
  const auto found = index.find(stage);
  return found == index.end() ? std::numeric_limits<std::size_t>::max() : found->second;
}

// -1, 0 or 1 for optional values, an absent value first.
template <typename T>
int compare_optional(const std::optional<T>& a, const std::optional<T>& b) {
  if (!a.has_value() || !b.has_value()) return int{a.has_value()} - int{b.has_value()};
  if (*a < *b) return -1;
  if (*b < *a) return 1;
  return 0;
}

std::vector<TraceRow> select_target_rows(const TraceModel& model,
                                         const std::set<std::string>& requested) {
  std::vector<TraceRow> targets;
  for (const TraceRow& row : model.rows) {
    if (requested.contains(row.id)) targets.push_back(row);
  }
  return targets;
}

std::vector<Obligation> build_obligations(const std::vector<TraceRow>& targets,
                                          const StageIndex& index) {
  std::vector<Obligation> obligations;
  for (const TraceRow& target : targets) {
    std::vector<std::string> stages = target.required_stages;
    std::stable_sort(stages.begin(), stages.end(), [&](const std::string& a, const std::string& b) {
      return stage_position(index, a) < stage_position(index, b);
    });
    for (std::string& stage : stages) {
      const auto entry = target.stages.find(stage);
      if (entry == target.stages.end()) invariant_failure("required stage in map");
      obligations.push_back(
          Obligation{target.id, std::move(stage), entry->second.evidence, entry->second.satisfied});
    }
  }
  return obligations;
}

// The paths of every file evidence of every stage entry of the targets.
std::set<std::string> target_file_paths(const std::vector<TraceRow>& targets) {
  std::set<std::string> paths;
  for (const TraceRow& target : targets) {
    for (const auto& [stage, status] : target.stages) {
      for (const Evidence& evidence : status.evidence) {
        if (!evidence.is_signoff()) paths.insert(evidence.path);
      }
    }
  }
  return paths;
}

// The target files in which `row` has file evidence, ascending.
std::set<std::string> shared_file_paths(const TraceRow& row,
                                        const std::set<std::string>& target_files) {
  std::set<std::string> shared;
  for (const auto& [stage, status] : row.stages) {
    for (const Evidence& evidence : status.evidence) {
      if (!evidence.is_signoff() && target_files.contains(evidence.path)) {
        shared.insert(evidence.path);
      }
    }
  }
  return shared;
}

std::vector<RelatedRequirement> build_related(const TraceModel& model,
                                              const std::set<std::string>& requested,
                                              const std::set<std::string>& target_files) {
  std::vector<RelatedRequirement> related;
  for (const TraceRow& row : model.rows) {
    if (requested.contains(row.id)) continue;
    std::set<std::string> shared = shared_file_paths(row, target_files);
    if (shared.empty()) continue;
    related.push_back(RelatedRequirement{
        row.id, std::vector<std::string>(shared.begin(), shared.end()), row.title});
  }
  return related;
}

TagAnnotation annotate_tag(const TraceRow& row, const std::string& stage,
                           const Evidence& evidence) {
  return TagAnnotation{row.id, stage, std::nullopt, evidence.line};
}

// Every tag of the model (targets or not) that sits in `path`, by line, then id, then stage.
std::vector<TagAnnotation> collect_tag_annotations(const TraceModel& model, const std::string& path,
                                                   const StageIndex& index) {
  std::vector<TagAnnotation> tags;
  for (const TraceRow& row : model.rows) {
    for (const auto& [stage, status] : row.stages) {
      for (const Evidence& evidence : status.evidence) {
        if (!evidence.is_signoff() && evidence.path == path) {
          tags.push_back(annotate_tag(row, stage, evidence));
        }
      }
    }
  }
  std::stable_sort(tags.begin(), tags.end(), [&](const TagAnnotation& a, const TagAnnotation& b) {
    if (a.line != b.line) return a.line < b.line;
    if (a.requirement_id != b.requirement_id) return a.requirement_id < b.requirement_id;
    return stage_position(index, a.stage) < stage_position(index, b.stage);
  });
  return tags;
}

std::vector<ContextFile> build_context_files(const TraceModel& model,
                                             const std::set<std::string>& target_files,
                                             const StageIndex& index) {
  std::vector<ContextFile> files;
  files.reserve(target_files.size());
  for (const std::string& path : target_files) {
    files.push_back(ContextFile{path, collect_tag_annotations(model, path, index), std::nullopt});
  }
  return files;
}

std::vector<Finding> select_contract_findings(const TraceModel& model,
                                              const std::set<std::string>& requested) {
  std::vector<Finding> findings;
  for (const Finding& finding : model.findings) {
    if (is_contract_finding(requested, finding)) findings.push_back(finding);
  }
  std::stable_sort(findings.begin(), findings.end(), compare_contract_findings);
  return findings;
}

}  // namespace

// [impl->REQ-CHANGE-COMPILE]
Result<ChangeContract> compile_change_contract(const TraceModel& model,
                                               const std::vector<std::string>& ids) {
  const std::set<std::string> requested(ids.begin(), ids.end());

  // The smallest undeclared id is reported, whatever the command-line order.
  for (const std::string& id : requested) {
    const bool declared = std::any_of(model.rows.begin(), model.rows.end(),
                                      [&](const TraceRow& row) { return row.id == id; });
    if (!declared) {
      return unexpected("change compile error: requirement '" + id +
                        "' is not declared in the manifest");
    }
  }

  ChangeContract contract;
  contract.targets = select_target_rows(model, requested);
  const StageIndex index = build_stage_index(model.stages);
  contract.obligations = build_obligations(contract.targets, index);
  const std::set<std::string> target_files = target_file_paths(contract.targets);
  contract.related = build_related(model, requested, target_files);
  contract.context_files = build_context_files(model, target_files, index);
  contract.findings = select_contract_findings(model, requested);
  return contract;
}

bool is_contract_finding(const std::set<std::string>& requested, const Finding& finding) {
  if (finding.code == finding_code::scan_error || finding.code == finding_code::parse_error ||
      finding.code == finding_code::undeclared_id) {
    return true;
  }
  if (finding.code == finding_code::missing_stage) {
    return finding.requirement_id.has_value() && requested.contains(*finding.requirement_id);
  }
  return false;
}

bool compare_contract_findings(const Finding& a, const Finding& b) {
  if (a.code != b.code) return a.code < b.code;
  if (const int c = compare_optional(a.path, b.path); c != 0) return c < 0;
  if (const int c = compare_optional(a.line, b.line); c != 0) return c < 0;
  if (const int c = compare_optional(a.requirement_id, b.requirement_id); c != 0) return c < 0;
  return compare_optional(a.stage, b.stage) < 0;
}

}  // namespace quillspan
