// The report document built from a hand-made model: what each shown row gains from the
// manifest and the symbols, which findings are kept, their order, and where each points.
#include "report/report_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillspan {
namespace {

// Builds a finding with an optional requirement, path and line. Severity defaults to must, and the
// message is the code followed by " message", so findings in a list are told apart by their code.
Finding make_finding(std::string_view code, std::optional<std::string> id,
                     std::optional<std::string> path, std::optional<std::uint64_t> line,
                     Priority severity = Priority::must) {
  Finding finding;
  finding.code = code;
  finding.severity = severity;
  finding.requirement_id = std::move(id);
  finding.path = std::move(path);
  finding.line = line;
  finding.message = std::string(code) + " message";
  return finding;
}

// Hand-made inputs shared by both tests: a manifest of three requirements, a trace model with a
// row for each, two title findings, manifest lines per id, and a symbol table for one file.
struct Fixture {
  Manifest manifest;
  TraceModel model;
  std::vector<Finding> title_findings;
  std::unordered_map<std::string, RequirementLines> lines;
  TagSymbolMap symbols;

  Fixture() {
    manifest.requirements = {
        {"REQ-A", {"impl", "unit"}, "Lock the account", "FEATURE", Priority::should},
        {"REQ-B", {"impl"}, std::nullopt, std::nullopt, Priority::could},
        {"REQ-C", {}, "Hidden", std::nullopt, Priority::must},
    };
    // REQ-A appears twice in core and once in auth. The first test expects REQ-A's groups to be
    // core then auth, so a repeat within a group adds nothing.
    manifest.groups = {{"core", {"REQ-A", "REQ-B", "REQ-A"}}, {"auth", {"REQ-A"}}};
    // The document's stage order. Each row gets an entry for every stage here, including doc, for
    // which no row holds a status.
    model.stages = {"doc", "impl", "unit", "int"};
    TraceRow a{"REQ-A", {"impl", "unit"}, "Lock the account", "FEATURE", {}};
    a.stages["impl"] = StageStatus{
        {Evidence{"src/a.rs", 4, std::nullopt}, Evidence{"src/a.rs", 9, std::nullopt}}, true};
    a.stages["unit"] = StageStatus{{}, false};
    a.stages["int"] = StageStatus{{Evidence{"", 0, "https://ci.example.test/7"}}, true};
    TraceRow b{"REQ-B", {"impl"}, std::nullopt, std::nullopt, {}};
    b.stages["impl"] = StageStatus{{Evidence{"b.py", 2, std::nullopt}}, true};
    // REQ-C has no stages and neither test shows it. Its title finding is there to check that
    // findings of unshown rows are dropped.
    TraceRow c{"REQ-C", {}, "Hidden", std::nullopt, {}};
    model.rows = {a, b, c};
    model.findings = {
        make_finding(finding_code::missing_stage, "REQ-A", std::nullopt, std::nullopt),
        make_finding(finding_code::scan_error, std::nullopt, "bin/x.rs", std::nullopt),
        make_finding(finding_code::undeclared_id, "REQ-Z", "src/a.rs", 12),
    };
    title_findings = {
        make_finding(finding_code::requirement_quality, "REQ-A", std::nullopt, std::nullopt),
        make_finding(finding_code::requirement_quality, "REQ-C", std::nullopt, std::nullopt),
    };
    lines = {{"REQ-A", {10, 9}}, {"REQ-C", {20, std::nullopt}}};
    symbols = {{"src/a.rs", {{4, "Account::lock"}}}};
    model.unjudged_files = 2;
    model.unjudged = {{"spec/lock.tla", NoIndexReason::no_grammar},
                      {"src/c.py", NoIndexReason::parse_errors}};
  }
};

// [unit->REQ-REPORT-RUN]
TEST(ReportDocument, RowsGainPriorityGroupsStagesAndSymbols) {
  const Fixture f;
  // Rows are given B before A, and the document keeps this order, not the model's. The pointers
  // stay valid because f is const and outlives the call.
  const std::vector<const TraceRow*> rows = {&f.model.rows[1], &f.model.rows[0]};
  // No findings are passed here; this test checks rows only.
  const std::vector<const Finding*> findings;
  const ReportDocument document = build_report_document(ReportSources{
      f.model, rows, findings, f.title_findings, f.manifest, f.lines, f.symbols, "sub/", "9.9"});

  EXPECT_EQ(document.tool_version, "9.9");
  EXPECT_EQ(document.top_prefix, "sub/");
  EXPECT_EQ(document.stages, f.model.stages);
  // Every file left without a placement judgement, whichever rows are shown.
  EXPECT_EQ(document.unjudged, f.model.unjudged);
  ASSERT_EQ(document.requirements.size(), 2u);
  const ReportRequirement& b = document.requirements[0];
  EXPECT_EQ(b.id, "REQ-B");
  EXPECT_EQ(b.priority, Priority::could);
  EXPECT_EQ(b.groups, (std::vector<std::string>{"core"}));
  EXPECT_TRUE(b.complete);
  EXPECT_EQ(b.id_line, 1u);  // no entry found: the top of the manifest
  EXPECT_EQ(b.title_line, 1u);

  const ReportRequirement& a = document.requirements[1];
  EXPECT_EQ(a.priority, Priority::should);
  EXPECT_EQ(a.groups, (std::vector<std::string>{"core", "auth"}));
  // REQ-A is incomplete because unit is required but its status is unsatisfied.
  EXPECT_FALSE(a.complete);
  EXPECT_EQ(a.id_line, 10u);
  EXPECT_EQ(a.title_line, 9u);
  ASSERT_EQ(a.stages.size(), 4u);
  struct StageCase {
    std::string name;
    bool required;
    bool satisfied;
    std::size_t evidence;
  };
  // doc has no status in the row, so it comes out neither required nor satisfied and has no
  // evidence. int is satisfied without being required.
  const StageCase stage_cases[] = {{"doc", false, false, 0},
                                   {"impl", true, true, 2},
                                   {"unit", true, false, 0},
                                   {"int", false, true, 1}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(stage_cases[i].name);
    EXPECT_EQ(a.stages[i].name, stage_cases[i].name);
    EXPECT_EQ(a.stages[i].required, stage_cases[i].required);
    EXPECT_EQ(a.stages[i].satisfied, stage_cases[i].satisfied);
    EXPECT_EQ(a.stages[i].evidence.size(), stage_cases[i].evidence);
  }
  EXPECT_EQ(a.stages[1].evidence[0].symbol, "Account::lock");
  EXPECT_EQ(a.stages[1].evidence[1].symbol, std::nullopt);  // line 9 has none
  EXPECT_EQ(a.stages[3].evidence[0].symbol, std::nullopt);  // a signoff
  EXPECT_EQ(a.stages[3].evidence[0].evidence.url, "https://ci.example.test/7");
}

// Findings keep their order and gain their location, and a tag's finding the symbol of the
// definition its line attaches to.
TEST(ReportDocument, FindingsMergedWithTitleFindingsOfShownRowsAndLocated) {
  Fixture f;
  // This is appended before the pointers below are taken, since push_back may reallocate and leave
  // earlier pointers dangling.
  f.model.findings.push_back(
      make_finding(finding_code::misplaced_tag, "REQ-A", "src/a.rs", 4, Priority::should));
  // REQ-A and REQ-B are shown, REQ-C is not.
  const std::vector<const TraceRow*> rows = {&f.model.rows[0], &f.model.rows[1]};
  std::vector<const Finding*> findings;
  for (const Finding& finding : f.model.findings) findings.push_back(&finding);
  const ReportDocument document = build_report_document(ReportSources{
      f.model, rows, findings, f.title_findings, f.manifest, f.lines, f.symbols, "", "0.4.0"});

  struct Expected {
    std::string_view code;
    std::string path;
    std::uint64_t line;
    std::optional<std::string> symbol;
  };
  // By code: REQ-C's title finding is left out, as REQ-C is not shown.
  const std::vector<Expected> expected = {
      {finding_code::misplaced_tag, "src/a.rs", 4, "Account::lock"},
      {finding_code::missing_stage, "quillspan.toml", 10, std::nullopt},
      {finding_code::requirement_quality, "quillspan.toml", 9, std::nullopt},
      {finding_code::scan_error, "bin/x.rs", 1, std::nullopt},
      {finding_code::undeclared_id, "src/a.rs", 12, std::nullopt},  // line 12 has none
  };
  ASSERT_EQ(document.findings.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].code);
    EXPECT_EQ(document.findings[i].finding.code, expected[i].code);
    EXPECT_EQ(document.findings[i].location.path, expected[i].path);
    EXPECT_EQ(document.findings[i].location.line, expected[i].line);
    EXPECT_EQ(document.findings[i].symbol, expected[i].symbol);
  }
}

}  // namespace
}  // namespace quillspan
