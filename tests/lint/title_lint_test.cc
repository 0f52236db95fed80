// The requirement title rules: word count, " and ", placeholder markers (after full Unicode
// upper-casing), trailing incompleteness, duplicate titles, and the order of their findings.

#include "lint/title_lint.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "manifest/manifest.h"

namespace quillspan {
namespace {

Requirement requirement(std::string id, std::optional<std::string> title,
                        Priority priority = Priority::must) {
  Requirement r;
  r.id = std::move(id);
  r.title = std::move(title);
  r.priority = priority;
  r.required_stages = {"impl"};
  return r;
}

// "ID severity criterion: message" per finding, every other field checked to be absent.
std::string lint_lines(const std::vector<Requirement>& requirements) {
  Manifest manifest;
  manifest.requirements = requirements;
  std::string out;
  for (const Finding& finding : check_requirement_quality(manifest)) {
    EXPECT_EQ(finding.code, finding_code::requirement_quality);
    EXPECT_FALSE(finding.stage || finding.path || finding.line || finding.suggested_revision);
    out += finding.requirement_id.value_or("?") + " " +
           std::string(priority_name(finding.severity)) + " " + finding.criterion.value_or("?") +
           ": " + finding.message + "\n";
  }
  return out;
}

std::string words(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i == 0 ? "w" : " w") + std::to_string(i);
  return text;
}

// [unit->REQ-LINT-TITLES]
TEST(CheckRequirementQuality, SingleTitleRules) {
  struct Case {
    std::optional<std::string> title;
    std::string expected;  // the findings of REQ-A, "" for none
  };
  const std::string len2 = "REQ-A must length: title is 2 word(s); want 3..=25\n";
  const std::vector<Case> cases = {
      // Untitled and blank titles are not examined.
      {std::nullopt, ""},
      {"", ""},
      {" \t\u3000", ""},
      // Length: runs of Unicode White_Space separate words.
      {"One", "REQ-A must length: title is 1 word(s); want 3..=25\n"},
      {"Two words", len2},
      {"\u00a0Two \t\n words\u2003", len2},
      {"Three\u3000short words", ""},
      {"Three\u0085short\u2028words", ""},
      {words(25), ""},
      {words(26), "REQ-A must length: title is 26 words; want 3..=25\n"},
      // Contains-and: ASCII spaces on both sides, any letter case, the title as written.
      {"Read AND write files",
       "REQ-A must contains-and: title contains ' and ' \u2014 may smuggle multiple "
       "capabilities\n"},
      {"Read\tand write files", ""},
      {"Read And\twrite files", ""},
      {"and read all files", ""},
      {"read all files and", ""},
      {" and read files",
       "REQ-A must contains-and: title contains ' and ' \u2014 may smuggle multiple "
       "capabilities\n"},
      {"Read the sandbox files", ""},
      // Placeholder markers: inside words too, after full upper-casing, first marker only.
      {"Handle mastodon timeline entries",
       "REQ-A must tbd-todo: title contains placeholder marker 'TODO'\n"},
      {"Handle fixme then todo items",
       "REQ-A must tbd-todo: title contains placeholder marker 'TODO'\n"},
      {"Handle the \uFB01xme items",
       "REQ-A must tbd-todo: title contains placeholder marker 'FIXME'\n"},
      {"Handle xxx tbd items", "REQ-A must tbd-todo: title contains placeholder marker 'TBD'\n"},
      {"Handle Xxx items", "REQ-A must tbd-todo: title contains placeholder marker 'XXX'\n"},
      {"Handle T-B-D items", ""},
      // Trailing incompleteness: byte suffix after trailing whitespace, ASCII lower-cased.
      {"Parse all the files ETC.   ",
       "REQ-A must trailing-etc: title ends with 'etc.' \u2014 signals incompleteness\n"},
      {"Parse all the files etc",
       "REQ-A must trailing-etc: title ends with 'etc' \u2014 signals incompleteness\n"},
      {"Parse all the xetc",
       "REQ-A must trailing-etc: title ends with 'etc' \u2014 signals incompleteness\n"},
      {"Parse all the files....",
       "REQ-A must trailing-etc: title ends with '...' \u2014 signals incompleteness\n"},
      {"Parse all the files\u2026\u3000",
       "REQ-A must trailing-etc: title ends with '\u2026' \u2014 signals incompleteness\n"},
      {"Parse all etc files", ""},
      {"Parse all files etc:", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.value_or("(no title)"));
    EXPECT_EQ(lint_lines({requirement("REQ-A", c.title)}), c.expected);
  }
}

// [unit->REQ-LINT-TITLES]
TEST(CheckRequirementQuality, DuplicatesGroupByTrimmedExactTitle) {
  // Leading whitespace is ignored; a letter in the other case makes another title.
  EXPECT_EQ(
      lint_lines({requirement("REQ-3", "Same words here"), requirement("REQ-1", " Same words here"),
                  requirement("REQ-2", "same words here")}),
      "REQ-1 must duplicate-titles: title is identical to 1 other requirement(s): REQ-3\n"
      "REQ-3 must duplicate-titles: title is identical to 1 other requirement(s): REQ-1\n");
  // Each member lists the others in manifest order.
  EXPECT_EQ(
      lint_lines({requirement("REQ-9", "Export the trace report"),
                  requirement("REQ-1", "Export the trace report"),
                  requirement("REQ-5", "Export the trace report\t")}),
      "REQ-1 must duplicate-titles: title is identical to 2 other requirement(s): REQ-9, REQ-5\n"
      "REQ-5 must duplicate-titles: title is identical to 2 other requirement(s): REQ-9, REQ-1\n"
      "REQ-9 must duplicate-titles: title is identical to 2 other requirement(s): REQ-1, REQ-5\n");
  // Blank and absent titles form no group.
  EXPECT_EQ(lint_lines({requirement("REQ-A", "  "), requirement("REQ-B", "  "),
                        requirement("REQ-C", std::nullopt), requirement("REQ-D", std::nullopt)}),
            "");
}

// [unit->REQ-LINT-TITLES]
TEST(CheckRequirementQuality, FindingsOrderedByIdThenCriterionWithPrioritySeverity) {
  // REQ-A breaks all five rules; REQ-B (manifest first) all but contains-and, since its
  // title has no space before "and".
  EXPECT_EQ(
      lint_lines({requirement("REQ-B", "and todo-etc", Priority::could),
                  requirement("REQ-A", " and todo-etc", Priority::should),
                  requirement("REQ-AB", "A fine title", Priority::could)}),
      "REQ-A should contains-and: title contains ' and ' \u2014 may smuggle multiple capabilities\n"
      "REQ-A should duplicate-titles: title is identical to 1 other requirement(s): REQ-B\n"
      "REQ-A should length: title is 2 word(s); want 3..=25\n"
      "REQ-A should tbd-todo: title contains placeholder marker 'TODO'\n"
      "REQ-A should trailing-etc: title ends with 'etc' \u2014 signals incompleteness\n"
      "REQ-B could duplicate-titles: title is identical to 1 other requirement(s): REQ-A\n"
      "REQ-B could length: title is 2 word(s); want 3..=25\n"
      "REQ-B could tbd-todo: title contains placeholder marker 'TODO'\n"
      "REQ-B could trailing-etc: title ends with 'etc' \u2014 signals incompleteness\n");
}

}  // namespace
}  // namespace quillspan
