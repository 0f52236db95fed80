// The printed forms of the lint and review result: the findings text or no-findings line with
// its queued suffix, followed by the prompt, and the JSON document.

#include "output/review_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lint/title_lint.h"

namespace quillspan {
namespace {

const std::string k_prompt = "# Prompt\n\nSay \"hi\" \u2014 then stop.\n";

Requirement titled(std::string id, std::string title, Priority priority = Priority::must) {
  Requirement r;
  r.id = std::move(id);
  r.title = std::move(title);
  r.priority = priority;
  return r;
}

std::vector<Finding> two_findings() {
  return {quality_finding(titled("REQ-A", "x"), "length", "title is 1 word(s); want 3..=25"),
          quality_finding(titled("REQ-B", "x", Priority::could), "tbd-todo",
                          "title contains placeholder marker 'TODO'")};
}

TEST(RenderAgentReviewText, HeaderLineByFindingsAndQueuedCount) {
  struct Case {
    std::string name;
    bool lint;  // else review
    std::vector<Finding> findings;
    std::uint64_t queued;
    std::string expected_head;  // everything before the prompt
  };
  const std::vector<Case> cases = {
      {"lint, none, four",
       true,
       {},
       4,
       "Requirement quality: no deterministic findings; 4 requirements queued for agent "
       "review.\n\n"},
      {"lint, none, one",
       true,
       {},
       1,
       "Requirement quality: no deterministic findings; 1 requirement queued for agent "
       "review.\n\n"},
      {"lint, none, zero", true, {}, 0, "Requirement quality: no deterministic findings.\n\n"},
      {"lint, two findings, three", true, two_findings(), 3,
       "Requirement quality findings (2); 3 requirements queued for agent review:\n"
       "  [must] requirement_quality REQ-A criterion=length \u2014 title is 1 word(s); want "
       "3..=25\n"
       "  [could] requirement_quality REQ-B criterion=tbd-todo \u2014 title contains placeholder "
       "marker 'TODO'\n"
       "\n"},
      {"lint, findings, zero queued", true, two_findings(), 0,
       "Requirement quality findings (2):\n"
       "  [must] requirement_quality REQ-A criterion=length \u2014 title is 1 word(s); want "
       "3..=25\n"
       "  [could] requirement_quality REQ-B criterion=tbd-todo \u2014 title contains placeholder "
       "marker 'TODO'\n"
       "\n"},
      {"review, two",
       false,
       {},
       2,
       "Tag placement review: no deterministic findings; 2 tag placements queued for agent "
       "review.\n\n"},
      {"review, one",
       false,
       {},
       1,
       "Tag placement review: no deterministic findings; 1 tag placement queued for agent "
       "review.\n\n"},
      {"review, zero", false, {}, 0, "Tag placement review: no deterministic findings.\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.lint ? render_lint_text(c.findings, c.queued, k_prompt)
                                    : render_agent_review_text("Tag placement review", c.findings,
                                                               c.queued, "tag placement", k_prompt);
    EXPECT_EQ(text, c.expected_head + k_prompt);
  }
}

TEST(RenderAgentReviewJson, LintFindingsAndPrompt) {
  EXPECT_EQ(render_agent_review_json(two_findings(), k_prompt),
            R"({
  "schemaVersion": 1,
  "findings": [
    {
      "code": "requirement_quality",
      "severity": "must",
      "requirementId": "REQ-A",
      "criterion": "length",
      "message": "title is 1 word(s); want 3..=25"
    },
    {
      "code": "requirement_quality",
      "severity": "could",
      "requirementId": "REQ-B",
      "criterion": "tbd-todo",
      "message": "title contains placeholder marker 'TODO'"
    }
  ],
  "agentPrompt": "# Prompt\n\nSay \"hi\" — then stop.\n"
})");
}

TEST(RenderAgentReviewJson, ReviewHasEmptyFindingsAndNoQueuedCount) {
  EXPECT_EQ(render_agent_review_json({}, "p\n"),
            "{\n  \"schemaVersion\": 1,\n  \"findings\": [],\n  \"agentPrompt\": \"p\\n\"\n}");
}

// [unit->REQ-LINT-PROMPT]
TEST(RunLint, FindingsPromptAndQueuedOfTheManifestPassedIn) {
  Manifest manifest;
  manifest.requirements = {titled("REQ-B", "Short"), titled("REQ-A", "A fine title here")};
  manifest.requirements.push_back(
      Requirement{"REQ-C", {"impl"}, std::nullopt, std::nullopt, Priority::should});
  const AgentReviewResult result = run_lint(manifest);
  ASSERT_EQ(result.findings.size(), 1u);
  EXPECT_EQ(result.findings[0].requirement_id, "REQ-B");
  EXPECT_EQ(result.queued, 3u);  // untitled requirements are queued too
  EXPECT_NE(result.agent_prompt.find("3 requirement(s)"), std::string::npos);
  EXPECT_TRUE(result.agent_prompt.ends_with("\n"));
}

}  // namespace
}  // namespace quillspan
