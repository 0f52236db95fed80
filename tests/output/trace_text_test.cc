// The text trace reports, byte for byte: the coverage report of list and check, and the
// detail of one requirement.
#include "output/trace_text.h"

#include <gtest/gtest.h>

#include "sample_model.h"

namespace quillspan {
namespace {

using testing::all_findings;
using testing::sample_model;

// [unit->REQ-REPORT-TEXT]
TEST(TraceReportText, GroupsRowsByTypeWhenAnyShownRowHasOne) {
  // Checks the text reports byte for byte. The header always counts the model's rows, while its
  // finding count follows the findings passed in. When any shown row has a type, rows are grouped
  // under type headings with a blank line between groups. Each row prints an [OK] or [--] marker,
  // its required list and +/- stage tokens in model order. A second, indented line holds the title
  // when it is set. The single-requirement detail lists each model stage with its evidence and
  // marks stages that are not required.
  const TraceModel model = sample_model();
  // The rows are passed in the order B, C, A, but the groups come out as (untyped), API, FEATURE.
  // REQ-C's empty title still prints its indented line, made only of spaces.
  const std::vector<const TraceRow*> rows = {&model.rows[1], &model.rows[2], &model.rows[0]};
  EXPECT_EQ(render_trace_report_text(model, rows, all_findings(model)),
            "3 requirements: 2 complete, 1 incomplete, 2 findings\n"
            "\n"
            "(untyped):\n"
            "  [--] REQ-B  required: [doc, impl]  stages: +doc -impl +unit -int\n"
            "\n"
            "API:\n"
            "  [OK] REQ-C  required: []  stages: -doc -impl -unit -int\n"
            "       \n"
            "\n"
            "FEATURE:\n"
            "  [OK] REQ-A  required: [doc, impl]  stages: +doc +impl -unit -int\n"
            "       Export the report as JSON\n"
            "\n"
            "Findings:\n"
            "  [should] missing_stage REQ-B stage=impl \u2014 Requirement is missing "
            "implementation evidence\n"
            "  [must] parse_error x.md:3 \u2014 Tag-shaped token does not match "
            "[stage->REQ-ID]\n");
}

TEST(TraceReportText, NoGroupHeadersWhenNoShownRowHasAType) {
  // With no typed row shown, the row follows the header directly, with no blank line or group
  // heading. No "Findings:" section appears when none are passed.
  const TraceModel model = sample_model();
  // The header keeps counting the whole model; only the finding count follows the selection.
  EXPECT_EQ(render_trace_report_text(model, {&model.rows[1]}, {}),
            "3 requirements: 2 complete, 1 incomplete, 0 findings\n"
            "  [--] REQ-B  required: [doc, impl]  stages: +doc -impl +unit -int\n");
}

// [unit->REQ-PLACEMENT-UNJUDGED]
TEST(TraceReportText, EmptySelectionIsTheHeaderAloneAndTheNoteFollowsUnjudgedFiles) {
  TraceModel model = sample_model();
  // An empty selection prints the header alone.
  EXPECT_EQ(render_trace_report_text(model, {}, {}),
            "3 requirements: 2 complete, 1 incomplete, 0 findings\n");
  // A non-zero count adds a blank line and a note carrying that count.
  model.unjudged_files = 2;
  EXPECT_EQ(render_trace_report_text(model, {}, {}),
            "3 requirements: 2 complete, 1 incomplete, 0 findings\n"
            "\n"
            "note: 2 tag-carrying file(s) not placement-judged (no grammar for the language, or "
            "the parse recovered from errors)\n");
}

TEST(TraceReportText, StageTokensFollowTheModelOrderIncludingCustomStages) {
  TraceModel model = sample_model();
  model.stages = {"doc", "impl", "unit", "int", "arch"};
  TraceRow row = model.rows[0];
  // The tokens follow model.stages, including the custom "arch". The erased "int" yields no token
  // at all rather than "-int".
  row.stages["arch"] = StageStatus{{testing::url_evidence("https://x.test")}, true};
  row.stages.erase("int");
  EXPECT_EQ(stage_tokens(model.stages, row),
            (std::vector<std::string>{"+doc", "+impl", "-unit", "+arch"}));
}

// [unit->REQ-TRACE]
TEST(RequirementTraceText, ListsStagesWithEvidenceInModelOrder) {
  const TraceModel model = sample_model();
  // Evidence lines are indented eight spaces: a file as path:line and a url as written. Stages not
  // in the required list get the "(not required)" suffix, and unit comes before int as in
  // model.stages.
  EXPECT_EQ(render_requirement_trace_text(model.rows[0], {}, model.stages),
            "REQ-A \u2014 Export the report as JSON\n"
            "  required stages: [doc, impl]\n"
            "  [OK] doc\n"
            "        README.md:3\n"
            "  [OK] impl\n"
            "        src/a.rs:9\n"
            "        src/a.rs:10\n"
            "        https://example.test/a\n"
            "  [--] unit (not required)\n"
            "  [--] int (not required)\n");
}

TEST(RequirementTraceText, UntitledRowWithFindings) {
  const TraceModel model = sample_model();
  // With no title, the first line is the id alone, with no dash. unit is complete although it is
  // not required, and the findings block appears only because a finding was passed.
  EXPECT_EQ(render_requirement_trace_text(model.rows[1], {&model.findings[0]}, model.stages),
            "REQ-B\n"
            "  required stages: [doc, impl]\n"
            "  [OK] doc\n"
            "        docs/b.md:1\n"
            "  [--] impl\n"
            "  [OK] unit (not required)\n"
            "        t.rs:4\n"
            "  [--] int (not required)\n"
            "  findings:\n"
            "    [should] missing_stage REQ-B stage=impl \u2014 Requirement is missing "
            "implementation evidence\n");
}

TEST(RequirementTraceText, EmptyTitleKeepsTheDash) {
  const TraceModel model = sample_model();
  // An empty title is not an absent one: the dash and a trailing space are still printed. Since
  // REQ-C requires nothing, doc shows "(not required)".
  const std::string text = render_requirement_trace_text(model.rows[2], {}, model.stages);
  EXPECT_TRUE(text.starts_with("REQ-C \u2014 \n  required stages: []\n  [--] doc (not required)\n"))
      << text;
}

}  // namespace
}  // namespace quillspan
