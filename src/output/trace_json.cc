// Renders the trace report as one JSON document: schema version, summary, the optional
// filter, the requirement objects and the finding objects, each object's members in a fixed
// order and absent optional members left out.
#include "output/trace_json.h"

#include <utility>

#include "output/finding_json.h"
#include "output/json_text.h"
#include "output/report_common.h"

namespace quillspan {

namespace {

using Json = nlohmann::ordered_json;

Json string_array(const std::vector<std::string>& texts) {
  Json array = Json::array();
  for (const std::string& text : texts) array.push_back(text);
  return array;
}

// Counts only the rows passed in, judging completeness with is_row_complete; incomplete is the
// difference, e.g. 5 rows with 3 complete give 2. Untyped rows add to no type, so the type counts
// can sum to less than requirement_count.
ReportSummary summarize_rows(const std::vector<const TraceRow*>& rows) {
  ReportSummary summary;
  summary.requirement_count = rows.size();
  for (const TraceRow* row : rows) {
    if (is_row_complete(*row)) ++summary.complete_count;
    if (row->type) ++summary.counts_by_type[*row->type];
  }
  summary.incomplete_count = summary.requirement_count - summary.complete_count;
  return summary;
}

// Takes the three requirement counts from summarize_trace over the whole model and only adds the
// per-type tally, so the counts cover every row, not just the printed ones.
ReportSummary summarize_model(const TraceModel& model) {
  const TraceSummary trace = summarize_trace(model);
  ReportSummary summary;
  summary.requirement_count = trace.requirement_count;
  summary.complete_count = trace.complete_count;
  summary.incomplete_count = trace.incomplete_count;
  for (const TraceRow& row : model.rows) {
    if (row.type) ++summary.counts_by_type[*row.type];
  }
  return summary;
}

}  // namespace

Json write_summary_json(const ReportSummary& summary) {
  Json object = Json::object();
  object["requirementCount"] = summary.requirement_count;
  object["completeCount"] = summary.complete_count;
  object["incompleteCount"] = summary.incomplete_count;
  object["findingCount"] = summary.finding_count;
  // countsByType is left out when no counted row has a type, instead of being written as an empty
  // object.
  if (!summary.counts_by_type.empty()) {
    Json counts = Json::object();
    // counts_by_type is a std::map, so the types are written in sorted key order.
    for (const auto& [type, count] : summary.counts_by_type) counts[type] = count;
    object["countsByType"] = std::move(counts);
  }
  return object;
}

Json write_evidence_json(const Evidence& evidence) {
  Json object = Json::object();
  // A signoff evidence is written with its url alone, a file evidence with path and line; one
  // object never holds both.
  if (evidence.url) {
    object["url"] = *evidence.url;
  } else {
    object["path"] = evidence.path;
    object["line"] = evidence.line;
  }
  return object;
}

Json write_stage_status_json(const StageStatus& status) {
  Json evidence = Json::array();
  for (const Evidence& item : status.evidence) evidence.push_back(write_evidence_json(item));
  Json object = Json::object();
  // The stage's satisfied flag is written under the name "complete".
  object["complete"] = status.satisfied;
  object["evidence"] = std::move(evidence);
  return object;
}

Json write_requirement_json(const TraceRow& row) {
  Json object = Json::object();
  object["id"] = row.id;
  if (row.title) object["title"] = *row.title;
  if (row.type) object["type"] = *row.type;
  object["requiredStages"] = string_array(row.required_stages);
  Json stages = Json::object();
  // One member per entry of row.stages, so stages outside requiredStages appear too, and a
  // required stage without an entry does not.
  for (const auto& [stage, status] : row.stages) stages[stage] = write_stage_status_json(status);
  object["stages"] = std::move(stages);
  return object;
}

Json write_filter_json(const ScopeFilter& filter) {
  Json object = Json::object();
  object["groups"] = string_array(filter.groups);
  object["ids"] = string_array(filter.ids);
  object["effectiveIds"] = string_array(filter.effective_ids);
  return object;
}

// [impl->REQ-REPORT-JSON]
std::string render_trace_report_json(const TraceModel& model,
                                     const std::vector<const TraceRow*>& rows,
                                     const std::vector<const Finding*>& findings,
                                     const std::optional<ScopeFilter>& filter) {
  // With a filter the counts are those of `rows`; without one they are the whole model's, even
  // when `rows` is a subset. finding_count is always the number of findings passed in.
  ReportSummary summary = filter ? summarize_rows(rows) : summarize_model(model);
  summary.finding_count = findings.size();

  Json document = Json::object();
  document["schemaVersion"] = 1;
  document["summary"] = write_summary_json(summary);
  // "filter" is present only for a scoped report, so consumers must treat it as optional.
  if (filter) document["filter"] = write_filter_json(*filter);
  Json requirements = Json::array();
  for (const TraceRow* row : rows) requirements.push_back(write_requirement_json(*row));
  document["requirements"] = std::move(requirements);
  Json finding_objects = Json::array();
  for (const FindingView& view : report_finding_views(findings)) {
    finding_objects.push_back(write_finding_json(view));
  }
  document["findings"] = std::move(finding_objects);
  return dump_json(document, "serialize trace report");
}

std::string render_requirement_trace_json(const TraceModel& model, const TraceRow& row,
                                          const std::vector<const Finding*>& findings) {
  // No filter is passed, so the summary counts the whole model rather than this single row.
  return render_trace_report_json(model, {&row}, findings, std::nullopt);
}

}  // namespace quillspan
