// The trace model: per requirement and stage, the evidence found, and the sorted findings
// of a run. Every report reads it; only the run step builds it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/manifest.h"
#include "scan/scan.h"
#include "syntax/syntax_index.h"

namespace quillspan {

// Proof of one requirement at one stage: a file location (from a tag) or a URL (from a
// signoff). `url` is set exactly for signoff evidence.
struct Evidence {
  std::string path;
  std::uint64_t line = 0;
  std::optional<std::string> url;

  bool is_signoff() const { return url.has_value(); }
  friend bool operator==(const Evidence&, const Evidence&) = default;
};

struct StageStatus {
  std::vector<Evidence> evidence;
  bool satisfied = false;
};

struct TraceRow {
  std::string id;
  std::vector<std::string> required_stages;
  std::optional<std::string> title;
  std::optional<std::string> type;
  std::map<std::string, StageStatus> stages;  // every known stage, byte-wise name order
};

struct Finding {
  std::string_view code;  // one of the six static codes
  Priority severity = Priority::must;
  std::optional<std::string> requirement_id;
  std::optional<std::string> stage;
  std::optional<std::string> criterion;
  std::optional<std::string> path;
  std::optional<std::uint64_t> line;
  std::optional<std::string> suggested_revision;
  std::string message;
};

// The six finding codes.
namespace finding_code {
inline constexpr std::string_view undeclared_id = "undeclared_id";
inline constexpr std::string_view parse_error = "parse_error";
inline constexpr std::string_view scan_error = "scan_error";
inline constexpr std::string_view missing_stage = "missing_stage";
inline constexpr std::string_view misplaced_tag = "misplaced_tag";
inline constexpr std::string_view requirement_quality = "requirement_quality";
}  // namespace finding_code

// A tag-carrying file that placement left without a judgement, and why: its path as the scan
// names it, and why it gave no index to judge its tags against.
struct UnjudgedFile {
  std::string path;
  NoIndexReason reason = NoIndexReason::no_grammar;
  friend bool operator==(const UnjudgedFile&, const UnjudgedFile&) = default;
};

struct TraceModel {
  std::vector<TraceRow> rows;  // ascending by id
  std::vector<Finding> findings;  // in compare_findings order
  std::vector<std::string> stages;  // report order: ordered_stages
  std::vector<Group> groups;
  std::uint64_t unjudged_files = 0;
  std::vector<UnjudgedFile> unjudged;  // those files by path, byte-wise; as many as counted
  // The manifest's scan roots as written and the mode that found the scanned files: change
  // compile reads tagged files again through them, as placement does.
  std::vector<std::string> scan_roots;
  DiscoveryMode scan_discovery = DiscoveryMode::walk;
};

struct TraceSummary {
  std::uint64_t requirement_count = 0;
  std::uint64_t complete_count = 0;
  std::uint64_t incomplete_count = 0;
  std::uint64_t finding_count = 0;
};

// Requirement id -> stage -> evidence, as collected by build_trace.
using EvidenceMap = std::map<std::string, std::map<std::string, std::vector<Evidence>>>;

// Builds the rows and findings of a run from the manifest and the scan result.
TraceModel build_trace(const Manifest& manifest, const ScanResult& scan);

// The row of `requirement`, from its entry of `evidence`; appends its missing_stage findings.
TraceRow trace_row_for_requirement(const Requirement& requirement, const EvidenceMap& evidence,
                                   const std::vector<std::string>& stages,
                                   std::vector<Finding>& findings);

// The row of `requirement` from its stage map of evidence; appends missing_stage findings.
TraceRow build_trace_row(const Requirement& requirement,
                         const std::map<std::string, std::vector<Evidence>>& stage_evidence,
                         const std::vector<std::string>& stages, std::vector<Finding>& findings);

// Appends `findings` to the model's findings and sorts them all (stably).
void merge_findings(TraceModel& model, std::vector<Finding> findings);

// True when `a` comes before `b`: by code, requirement id, path, line, stage; absent first.
bool compare_findings(const Finding& a, const Finding& b);

// The counts of rows, complete rows, incomplete rows and findings of `model`.
TraceSummary summarize_trace(const TraceModel& model);

}  // namespace quillspan
