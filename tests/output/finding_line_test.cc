// The one-line form of a finding: which parts show and in which order.
#include "output/finding_line.h"

#include <gtest/gtest.h>

#include "sample_model.h"

namespace quillspan {
namespace {

using testing::make_finding;

// Checks the single-line text of a finding for each combination of set and unset parts. The line
// opens with "[severity] code" and then adds, only when set, the requirement id, "criterion=",
// "stage=" and the location. An em dash and the message end the line. The location is "path:line",
// or the bare path when there is no line; a line number without a path is dropped.
TEST(FormatFindingLine, ShowsPresentPartsInOrder) {
  struct Case {
    Finding finding;
    std::string line;
  };
  Finding lint =
      make_finding(finding_code::requirement_quality, Priority::could, "REQ-A", std::nullopt,
                   std::nullopt, std::nullopt, "title is 2 word(s); want 3..=25");
  lint.criterion = "length";
  // Set only to show that the one-line form never prints the suggested revision, although it
  // prints the criterion.
  lint.suggested_revision = "never shown";
  // With every optional part set, the order is id, criterion, stage, path:line. So the criterion
  // comes before the stage.
  Finding misplaced = make_finding(finding_code::misplaced_tag, Priority::should, "REQ-A", "unit",
                                   "src/a.rs", 12, "unit tag is not attached");
  misplaced.criterion = "tag-placement";
  const std::vector<Case> cases = {
      {make_finding(finding_code::missing_stage, Priority::must, "REQ-B", "impl", std::nullopt,
                    std::nullopt, "Requirement is missing implementation evidence"),
       "[must] missing_stage REQ-B stage=impl \u2014 Requirement is missing implementation "
       "evidence"},
      {make_finding(finding_code::parse_error, Priority::must, std::nullopt, std::nullopt, "x.md",
                    3, "Tag-shaped token does not match [stage->REQ-ID]"),
       "[must] parse_error x.md:3 \u2014 Tag-shaped token does not match [stage->REQ-ID]"},
      // A path without a line shows the path alone; a line without a path shows nothing.
      {make_finding(finding_code::scan_error, Priority::must, std::nullopt, std::nullopt, "bin.rs",
                    std::nullopt, "stream did not contain valid UTF-8"),
       "[must] scan_error bin.rs \u2014 stream did not contain valid UTF-8"},
      {make_finding(finding_code::scan_error, Priority::could, std::nullopt, std::nullopt,
                    std::nullopt, 7, "m"),
       "[could] scan_error \u2014 m"},
      {lint,
       "[could] requirement_quality REQ-A criterion=length \u2014 title is 2 word(s); want 3..=25"},
      {misplaced,
       "[should] misplaced_tag REQ-A criterion=tag-placement stage=unit src/a.rs:12 \u2014 unit "
       "tag is not attached"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(format_finding_line(c.finding), c.line);
  }
}

}  // namespace
}  // namespace quillspan
