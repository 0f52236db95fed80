// A small hand-built trace model shared by the report tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "trace/model.h"

namespace quillspan::testing {

// Builds a small fixed trace model for the report tests, plus helpers to make evidence, rows and
// findings. It also provides two functions that return pointers into a model's rows and findings,
// so the model must outlive those vectors and must not change size while they are in use.
// sample_model puts together three rows with different cases for title, type and stage, and two
// findings, one of them tied to no requirement. File evidence carries a path and line and no url.
inline Evidence file_evidence(std::string path, std::uint64_t line) {
  return Evidence{std::move(path), line, std::nullopt};
}

inline Evidence url_evidence(std::string url) { return Evidence{"", 0, std::move(url)}; }

// A row with an entry for each of the four built-in stages; `evidence` lists the evidence
// per stage (stages not named stay empty).
inline TraceRow make_row(
    std::string id, std::vector<std::string> required, std::optional<std::string> title,
    std::optional<std::string> type,
    const std::vector<std::pair<std::string, std::vector<Evidence>>>& evidence) {
  TraceRow row;
  row.id = std::move(id);
  row.required_stages = std::move(required);
  row.title = std::move(title);
  row.type = std::move(type);
  // Each row first gets all four built-in stages as empty entries, so a report can still show a
  // stage that has no evidence.
  for (const char* stage : {"doc", "impl", "int", "unit"}) row.stages[stage] = StageStatus{};
  for (const auto& [stage, items] : evidence) {
    // A stage is complete exactly when its list is non-empty. A given stage replaces the empty
    // entry from the loop above.
    row.stages[stage] = StageStatus{items, !items.empty()};
  }
  return row;
}

// Leaves criterion and suggested_revision at their defaults; tests that need them set them
// afterwards.
inline Finding make_finding(std::string_view code, Priority severity, std::optional<std::string> id,
                            std::optional<std::string> stage, std::optional<std::string> path,
                            std::optional<std::uint64_t> line, std::string message) {
  Finding finding;
  finding.code = code;
  finding.severity = severity;
  finding.requirement_id = std::move(id);
  finding.stage = std::move(stage);
  finding.path = std::move(path);
  finding.line = line;
  finding.message = std::move(message);
  return finding;
}

// Three requirements: REQ-A complete (typed FEATURE), REQ-B missing impl (untyped),
// REQ-C without required stages (typed API); two findings.
inline TraceModel sample_model() {
  TraceModel model;
  // Reports follow this stage order (unit before int), not the order of a row's stage map.
  model.stages = {"doc", "impl", "unit", "int"};
  // Only REQ-B is incomplete, because it requires impl and has none. REQ-C requires no stages and
  // so counts as complete. REQ-C's empty title is set, while REQ-B's is absent, and the reports
  // treat these two differently.
  model.rows = {
      make_row("REQ-A", {"doc", "impl"}, "Export the report as JSON", "FEATURE",
               {{"doc", {file_evidence("README.md", 3)}},
                {"impl",
                 {file_evidence("src/a.rs", 9), file_evidence("src/a.rs", 10),
                  url_evidence("https://example.test/a")}}}),
      make_row("REQ-B", {"doc", "impl"}, std::nullopt, std::nullopt,
               {{"doc", {file_evidence("docs/b.md", 1)}}, {"unit", {file_evidence("t.rs", 4)}}}),
      make_row("REQ-C", {}, "", "API", {}),
  };
  // The first finding belongs to REQ-B. The second has only a path and line.
  model.findings = {
      make_finding(finding_code::missing_stage, Priority::should, "REQ-B", "impl", std::nullopt,
                   std::nullopt, "Requirement is missing implementation evidence"),
      make_finding(finding_code::parse_error, Priority::must, std::nullopt, std::nullopt, "x.md", 3,
                   "Tag-shaped token does not match [stage->REQ-ID]"),
  };
  return model;
}

inline std::vector<const TraceRow*> all_rows(const TraceModel& model) {
  std::vector<const TraceRow*> rows;
  // The pointers refer to model.rows, so they stay valid only while model lives and its vector is
  // not resized.
  for (const TraceRow& row : model.rows) rows.push_back(&row);
  return rows;
}

inline std::vector<const Finding*> all_findings(const TraceModel& model) {
  std::vector<const Finding*> findings;
  for (const Finding& finding : model.findings) findings.push_back(&finding);
  return findings;
}

}  // namespace quillspan::testing
