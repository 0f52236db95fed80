// The trace model: rows and their evidence, every finding with its exact message, the
// finding order, merging and the summary counts.
#include "trace/model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillspan {
namespace {

// Only the id, the required stages and the priority are set; every other field keeps its default,
// which is why the title of REQ-B is expected to be absent in the findings test. The priority
// defaults to must, so a requirement that passes none yields findings printed with "must".
Requirement requirement(std::string id, std::vector<std::string> required,
                        Priority priority = Priority::must) {
  Requirement r;
  r.id = std::move(id);
  r.required_stages = std::move(required);
  r.priority = priority;
  return r;
}

// The fields go in the aggregate's order: stage, id, path, line.
Tag tag(std::string stage, std::string id, std::string path, std::uint64_t line) {
  return Tag{std::move(stage), std::move(id), std::move(path), line};
}

// Evidence prints as its url when it has one and as "path:line" otherwise. Signoffs and tags can
// then be checked as one list of strings, in the model's own order.
std::string describe(const Evidence& evidence) {
  return evidence.url ? *evidence.url : evidence.path + ":" + std::to_string(evidence.line);
}

std::vector<std::string> describe(const std::vector<Evidence>& list) {
  std::vector<std::string> out;
  for (const Evidence& evidence : list) out.push_back(describe(evidence));
  return out;
}

// "code req stage path:line severity: message", absent fields as "-".
std::string describe(const Finding& f) {
  // The severity is always printed, even for findings the test never gives one. For example, a
  // missing stage of REQ-A at the doc stage, with no path or line, prints as "missing_stage REQ-A
  // doc -:- must: …".
  std::string out(f.code);
  out += " " + f.requirement_id.value_or("-") + " " + f.stage.value_or("-") + " " +
         f.path.value_or("-") + ":" + (f.line ? std::to_string(*f.line) : "-") + " " +
         std::string(priority_name(f.severity)) + ": " + f.message;
  return out;
}

std::vector<std::string> describe(const std::vector<Finding>& findings) {
  std::vector<std::string> out;
  for (const Finding& finding : findings) out.push_back(describe(finding));
  return out;
}

// The arguments go id, path, line, stage, which differs from the print order id, stage, path:line.
// Severity and criterion keep their defaults, so the compare cases vary only the keys they name.
Finding finding(std::string_view code, std::optional<std::string> id,
                std::optional<std::string> path, std::optional<std::uint64_t> line,
                std::optional<std::string> stage, std::string message = "") {
  Finding f;
  f.code = code;
  f.requirement_id = std::move(id);
  f.path = std::move(path);
  f.line = line;
  f.stage = std::move(stage);
  f.message = std::move(message);
  return f;
}

TEST(TraceModelTest, EvidenceIsCollectedOncePerPlaceAndOrdered) {
  Manifest manifest;
  manifest.stages = {StageDef{"review", std::nullopt}};
  manifest.requirements = {requirement("REQ-A", {"doc", "impl"})};
  manifest.signoffs = {{"REQ-A", "impl", "https://z"},
                       {"REQ-A", "impl", "https://a"},
                       {"REQ-A", "impl", "https://a"},
                       {"REQ-A", "review", "https://r"}};
  ScanResult scan;
  scan.tags = {tag("impl", "REQ-A", "b.rs", 2), tag("impl", "REQ-A", "a.rs", 10),
               tag("impl", "REQ-A", "a.rs", 9), tag("impl", "REQ-A", "a.rs", 9),
               tag("unit", "REQ-A", "t.rs", 1)};

  const TraceModel model = build_trace(manifest, scan);
  // The built-in stages come first in a fixed order, and then the manifest's own stage "review"
  // follows.
  EXPECT_EQ(model.stages, (std::vector<std::string>{"doc", "impl", "unit", "int", "review"}));
  ASSERT_EQ(model.rows.size(), 1u);
  const TraceRow& row = model.rows[0];
  std::vector<std::string> keys;
  for (const auto& [stage, status] : row.stages) keys.push_back(stage);
  // The row's per-stage entries iterate in byte-wise key order. This differs from the model's
  // stage order checked just above.
  EXPECT_EQ(keys, (std::vector<std::string>{"doc", "impl", "int", "review", "unit"}));

  const StageStatus& impl = row.stages.at("impl");
  // File evidence is ordered by path and then by line as a number, so 9 comes before 10. Urls
  // follow it, sorted and without the repeat.
  EXPECT_EQ(describe(impl.evidence),
            (std::vector<std::string>{"a.rs:9", "a.rs:10", "b.rs:2", "https://a", "https://z"}));
  EXPECT_TRUE(impl.satisfied);
  // Evidence on stages the requirement does not require still counts, without a finding.
  EXPECT_TRUE(row.stages.at("unit").satisfied);
  EXPECT_TRUE(row.stages.at("review").satisfied);
  // The int stage has neither a tag nor a signoff. It is unsatisfied, but it produces no finding
  // because REQ-A does not require it.
  EXPECT_FALSE(row.stages.at("int").satisfied);
  EXPECT_TRUE(row.stages.at("int").evidence.empty());
  // Only doc is required and also missing, so exactly one finding results. It takes the
  // requirement's priority, must, as its severity.
  EXPECT_EQ(
      describe(model.findings),
      (std::vector<std::string>{
          "missing_stage REQ-A doc -:- must: Requirement is missing documentation evidence"}));
}

// [unit->REQ-SCAN-UNDECLARED]
// [unit->REQ-SCAN-MALFORMED]
TEST(TraceModelTest, FindingsMessagesAndOrder) {
  // REQ-C's doc tag satisfies a stage it does not require. REQ-D's doc stage is met by a signoff
  // alone, and REQ-E requires nothing, so neither of these two produces a finding.
  Manifest manifest;
  manifest.stages = {StageDef{"review", std::nullopt}};
  manifest.groups = {Group{"core", {"REQ-B"}}};
  manifest.requirements = {
      requirement("REQ-B", {"doc"}, Priority::should),
      requirement("REQ-A", {"review", "impl", "doc"}, Priority::could),
      requirement("REQ-C", {"unit", "int"}),
      requirement("REQ-D", {"doc"}),  // satisfied by a signoff alone
      requirement("REQ-E", {}),
  };
  manifest.signoffs = {{"REQ-D", "doc", "https://docs"}};
  ScanResult scan;
  scan.tags = {tag("impl", "REQ-X", "y.rs", 4), tag("doc", "REQ-C", "c.md", 1),
               tag("impl", "REQ-W", "a.rs", 7)};
  scan.parse_errors = {{"x.md", 3}, {"a.md", 5}};
  scan.scan_errors = {{"y.rs", "boom (os error 5)"},
                      {"src", "IO error for operation on /r/src: x"}};

  const TraceModel model = build_trace(manifest, scan);
  std::vector<std::string> ids;
  for (const TraceRow& row : model.rows) ids.push_back(row.id);
  // Rows come out in byte-wise id order, whatever the order of requirements in the manifest.
  EXPECT_EQ(ids, (std::vector<std::string>{"REQ-A", "REQ-B", "REQ-C", "REQ-D", "REQ-E"}));
  EXPECT_EQ(model.rows[1].title, std::nullopt);
  // Required stages keep the manifest's order of review, impl, doc. The findings for those same
  // stages sort as doc, impl, review.
  EXPECT_EQ(model.rows[0].required_stages, (std::vector<std::string>{"review", "impl", "doc"}));
  ASSERT_EQ(model.groups.size(), 1u);
  EXPECT_EQ(model.groups[0].name, "core");
  EXPECT_EQ(model.unjudged_files, 0u);

  // Findings sort by code, then id, then path, then line, then stage. Parse and scan errors have
  // no id, and scan errors have no line. Tags naming the undeclared REQ-W and REQ-X each become an
  // undeclared_id finding with severity must.
  EXPECT_EQ(
      describe(model.findings),
      (std::vector<std::string>{
          "missing_stage REQ-A doc -:- could: Requirement is missing documentation evidence",
          "missing_stage REQ-A impl -:- could: Requirement is missing implementation evidence",
          "missing_stage REQ-A review -:- could: Requirement is missing review evidence",
          "missing_stage REQ-B doc -:- should: Requirement is missing documentation evidence",
          "missing_stage REQ-C int -:- must: Requirement is missing integration test evidence",
          "missing_stage REQ-C unit -:- must: Requirement is missing unit test evidence",
          "parse_error - - a.md:5 must: Tag-shaped token does not match [stage->REQ-ID]",
          "parse_error - - x.md:3 must: Tag-shaped token does not match [stage->REQ-ID]",
          "scan_error - - src:- must: IO error for operation on /r/src: x",
          "scan_error - - y.rs:- must: boom (os error 5)",
          "undeclared_id REQ-W - a.rs:7 must: Tag references an ID not declared in the "
          "manifest",
          "undeclared_id REQ-X - y.rs:4 must: Tag references an ID not declared in the "
          "manifest",
      }));

  const TraceSummary summary = summarize_trace(model);
  EXPECT_EQ(summary.requirement_count, 5u);
  // That leaves three incomplete rows: A, B and C. The finding count is the full list of twelve,
  // not only the missing_stage ones.
  EXPECT_EQ(summary.complete_count, 2u);  // REQ-D by its signoff, REQ-E requires nothing
  EXPECT_EQ(summary.incomplete_count, 3u);
  EXPECT_EQ(summary.finding_count, 12u);
}

// [unit->REQ-SCAN-UNDECLARED]
TEST(TraceModelTest, WithoutRequirementsEveryTagIsUndeclared) {
  // Both tags share id, path and line and differ only in stage. They still give two findings,
  // which shows findings are made per tag, not per id.
  Manifest manifest;
  ScanResult scan;
  scan.tags = {tag("impl", "REQ-A", "a.rs", 1), tag("doc", "REQ-A", "a.rs", 1)};
  const TraceModel model = build_trace(manifest, scan);
  EXPECT_TRUE(model.rows.empty());
  EXPECT_EQ(model.findings.size(), 2u);
  const TraceSummary summary = summarize_trace(model);
  EXPECT_EQ(summary.requirement_count, 0u);
  EXPECT_EQ(summary.finding_count, 2u);
}

TEST(CompareFindingsTest, FieldByFieldWithAbsentFirst) {
  struct Case {
    const char* name;
    Finding before;
    Finding after;
  };
  const Case cases[] = {
      {"code", finding("missing_stage", "REQ-Z", "z", 9, "z"),
       finding("parse_error", {}, {}, {}, {})},
      {"misplaced first", finding("misplaced_tag", "REQ-Z", {}, {}, {}),
       finding("missing_stage", "REQ-A", {}, {}, {})},
      {"quality before scan error", finding("requirement_quality", "REQ-Z", {}, {}, {}),
       finding("scan_error", {}, "a", {}, {})},
      {"absent id first", finding("x", {}, "z", 9, "z"), finding("x", "", {}, {}, {})},
      {"id byte-wise", finding("x", "REQ-A", "z", {}, {}), finding("x", "REQ-B", "a", {}, {})},
      {"prefix id first", finding("x", "REQ-A", "z", {}, {}), finding("x", "REQ-A-1", "a", {}, {})},
      {"absent path first", finding("x", "R", {}, 9, "z"), finding("x", "R", "a", 1, "a")},
      {"path byte-wise", finding("x", "R", "Z.rs", 9, {}), finding("x", "R", "a.rs", 1, {})},
      {"utf-8 path after ascii", finding("x", "R", "z", {}, {}),
       finding("x", "R", "\xC3\xA9", {}, {})},
      {"absent line first", finding("x", "R", "p", {}, "z"), finding("x", "R", "p", 1, "a")},
      {"line numerically", finding("x", "R", "p", 9, "z"), finding("x", "R", "p", 10, "a")},
      {"absent stage first", finding("x", "R", "p", 1, {}), finding("x", "R", "p", 1, "a")},
      {"stage byte-wise", finding("x", "R", "p", 1, "doc"), finding("x", "R", "p", 1, "impl")},
  };
  // Both directions are checked, so the comparison must be strict: the "after" finding must never
  // also come before the "before" finding.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(compare_findings(c.before, c.after));
    EXPECT_FALSE(compare_findings(c.after, c.before));
  }
  // These two differ only in message, severity and criterion, and neither sorts first. None of
  // these fields is a sort key, so the merge below has to fall back on stability.
  Finding a = finding("x", "R", "p", 1, "s", "first");
  Finding b = finding("x", "R", "p", 1, "s", "second");
  b.severity = Priority::could;
  b.criterion = "c";
  EXPECT_FALSE(compare_findings(a, b));
  EXPECT_FALSE(compare_findings(b, a));
}

TEST(MergeFindingsTest, AppendsAndSortsStably) {
  TraceModel model;
  model.findings = {finding(finding_code::missing_stage, "REQ-A", {}, {}, "doc", "m1"),
                    finding(finding_code::undeclared_id, "REQ-X", "a.rs", 1, {}, "u1")};
  // Merging nothing leaves the existing list as it is.
  merge_findings(model, {});
  EXPECT_EQ(model.findings.size(), 2u);

  merge_findings(model, {finding(finding_code::misplaced_tag, "REQ-B", "b.rs", 2, "impl", "p1"),
                         finding(finding_code::undeclared_id, "REQ-X", "a.rs", 1, {}, "u2"),
                         finding(finding_code::misplaced_tag, "REQ-A", "b.rs", 2, "impl", "p2")});
  std::vector<std::string> messages;
  for (const Finding& f : model.findings) messages.push_back(f.message);
  // The misplaced findings come first, REQ-A before REQ-B. The finding u2 equals u1 on every key,
  // so a stable sort keeps the finding already present ahead of the one just appended.
  EXPECT_EQ(messages, (std::vector<std::string>{"p2", "p1", "m1", "u1", "u2"}));
}

}  // namespace
}  // namespace quillspan
