// Hand-built trace models for the change contract tests.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "trace/model.h"

namespace quillspan::fixture {

inline Evidence file_evidence(std::string path, std::uint64_t line) {
  return Evidence{std::move(path), line, std::nullopt};
}

inline Evidence url_evidence(std::string url) { return Evidence{"", 0, std::move(url)}; }

// A row with an entry for each of `stages`; entries named in `evidence` get that evidence.
inline TraceRow make_row(std::string id, std::vector<std::string> required,
                         std::optional<std::string> title,
                         std::map<std::string, std::vector<Evidence>> evidence,
                         const std::vector<std::string>& stages = {"doc", "impl", "unit", "int"}) {
  TraceRow row;
  row.id = std::move(id);
  row.required_stages = std::move(required);
  row.title = std::move(title);
  for (const std::string& stage : stages) row.stages[stage] = StageStatus{};
  for (auto& [stage, list] : evidence) {
    row.stages[stage].satisfied = !list.empty();
    row.stages[stage].evidence = std::move(list);
  }
  return row;
}

struct FindingSpec {
  std::string_view code;
  std::optional<std::string> requirement_id;
  std::optional<std::string> stage;
  std::optional<std::string> path;
  std::optional<std::uint64_t> line;
  std::string message;
  Priority severity = Priority::must;
};

inline Finding make_finding(FindingSpec spec) {
  Finding finding;
  finding.code = spec.code;
  finding.severity = spec.severity;
  finding.requirement_id = std::move(spec.requirement_id);
  finding.stage = std::move(spec.stage);
  finding.path = std::move(spec.path);
  finding.line = spec.line;
  finding.message = std::move(spec.message);
  return finding;
}

// Five requirements over the stages doc, impl, unit, int and the custom stage perf:
// - REQ-A "Alpha" requires perf, unit, impl, doc (in that order); its unit stage is empty, its
//   perf stage holds only a signoff URL, and it has an int tag it does not require;
// - REQ-B (untitled) shares src/a.rs with REQ-A, on the same line 20, at three stages;
// - REQ-C "Charlie" shares only REQ-A's signoff URL;
// - REQ-D "Delta" has a doc tag in docs/a.md at another line than REQ-A's;
// - REQ-E "Echo" requires nothing and has one impl tag in a file of its own.
inline TraceModel contract_model() {
  const std::vector<std::string> stages = {"doc", "impl", "unit", "int", "perf"};
  TraceModel model;
  model.stages = stages;
  model.rows.push_back(
      make_row("REQ-A", {"perf", "unit", "impl", "doc"}, "Alpha",
               {{"doc", {file_evidence("docs/a.md", 3)}},
                {"impl", {file_evidence("src/a.rs", 10), file_evidence("src/a.rs", 20)}},
                {"int", {file_evidence("src/a.rs", 20)}},
                {"perf", {url_evidence("https://perf.example/a")}}},
               stages));
  model.rows.push_back(
      make_row("REQ-B", {"impl"}, std::nullopt,
               {{"impl", {file_evidence("src/a.rs", 20)}},
                {"int", {file_evidence("src/a.rs", 20)}},
                {"unit", {file_evidence("src/a.rs", 20), file_evidence("tests/b.rs", 5)}}},
               stages));
  model.rows.push_back(make_row("REQ-C", {"doc"}, "Charlie",
                                {{"perf", {url_evidence("https://perf.example/a")}}}, stages));
  model.rows.push_back(
      make_row("REQ-D", {"impl"}, "Delta",
               {{"doc", {file_evidence("docs/a.md", 1)}}, {"impl", {file_evidence("src/d.rs", 1)}}},
               stages));
  model.rows.push_back(
      make_row("REQ-E", {}, "Echo", {{"impl", {file_evidence("src/e.rs", 4)}}}, stages));

  // In model order (compare_findings: code, requirement id, path, line, stage). The two
  // undeclared ids sort the other way round by path, as a contract orders them.
  model.findings = {
      make_finding({finding_code::misplaced_tag, "REQ-A", "impl", "src/a.rs", 10,
                    "Tag is not attached to a code item", Priority::must}),
      make_finding({finding_code::missing_stage, "REQ-A", "unit", std::nullopt, std::nullopt,
                    "Requirement is missing unit test evidence", Priority::should}),
      make_finding({finding_code::missing_stage, "REQ-C", "doc", std::nullopt, std::nullopt,
                    "Requirement is missing documentation evidence"}),
      make_finding({finding_code::parse_error, std::nullopt, std::nullopt, "a.md", 9,
                    "Tag-shaped token does not match [stage->REQ-ID]"}),
      make_finding({finding_code::parse_error, std::nullopt, std::nullopt, "x.md", 3,
                    "Tag-shaped token does not match [stage->REQ-ID]"}),
      make_finding({finding_code::parse_error, std::nullopt, std::nullopt, "x.md", 10,
                    "Tag-shaped token does not match [stage->REQ-ID]"}),
      make_finding({finding_code::requirement_quality, "REQ-A", std::nullopt, std::nullopt,
                    std::nullopt, "title is 1 word(s); want 3..=25"}),
      make_finding({finding_code::scan_error, std::nullopt, std::nullopt, "unrelated/y.rs",
                    std::nullopt, "stream did not contain valid UTF-8"}),
      make_finding({finding_code::undeclared_id, "REQ-Y", std::nullopt, "src/z.rs", 1,
                    "Tag references an ID not declared in the manifest"}),
      make_finding({finding_code::undeclared_id, "REQ-Z", std::nullopt, "src/a.rs", 7,
                    "Tag references an ID not declared in the manifest"}),
  };
  return model;
}

}  // namespace quillspan::fixture
