// The JSON form of the trace report, printed by `list`, `check` and `trace` with --json and
// reused by the change contract for its targets.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "trace/model.h"

namespace quillspan {

// How a `list` or `check` report was scoped: the --group and --ids values as given, and the
// resulting set of ids, sorted and each once.
struct ScopeFilter {
  std::vector<std::string> groups;
  std::vector<std::string> ids;
  std::vector<std::string> effective_ids;
};

// The counts a trace report document carries.
struct ReportSummary {
  std::uint64_t requirement_count = 0;
  std::uint64_t complete_count = 0;
  std::uint64_t incomplete_count = 0;
  std::uint64_t finding_count = 0;
  std::map<std::string, std::uint64_t> counts_by_type;
};

// The trace report document of `rows` and `findings` (in report order). With a filter the
// requirement counts are those of the rows passed in; without one, those of the whole model.
std::string render_trace_report_json(const TraceModel& model,
                                     const std::vector<const TraceRow*>& rows,
                                     const std::vector<const Finding*>& findings,
                                     const std::optional<ScopeFilter>& filter);

// The `trace` document: the report of the one row with its findings and no filter.
std::string render_requirement_trace_json(const TraceModel& model, const TraceRow& row,
                                          const std::vector<const Finding*>& findings);

nlohmann::ordered_json write_summary_json(const ReportSummary& summary);
nlohmann::ordered_json write_requirement_json(const TraceRow& row);
nlohmann::ordered_json write_stage_status_json(const StageStatus& status);
nlohmann::ordered_json write_evidence_json(const Evidence& evidence);
nlohmann::ordered_json write_filter_json(const ScopeFilter& filter);

}  // namespace quillspan
