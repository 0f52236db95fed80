#include "output/placement_prompt.h"

#include <gtest/gtest.h>

#include <string>

namespace quillspan {
namespace {

std::string header(const std::string& count) {
  return "# Tag placement review\n"
         "\n"
         "You are reviewing " +
         count +
         R"TEXT( tag placement(s) from a quillspan run. Each row below is one piece of file evidence the scanner found: a requirement, the stage it claims to satisfy, and the location of the tag.

Your job: open each file at the given line, read enough surrounding code to judge intent, and decide whether the tagged code actually serves the named requirement at the named stage. Flag tags that look wrong; abstain when uncertain.

If your runtime supports spawning subagents, consider doing so to parallelize the work — each requirement section below is independent.

## Rubric — `tag-placement`

Emit a finding when:
- the tagged code is not for the named requirement (e.g. `[impl->REQ-LOGIN-001]` sits on a logout helper),
- the stage is wrong for the code (e.g. `[unit->REQ-X]` on production code, or `[impl->REQ-X]` inside a test),
- the tagged code is a stub or `todo!()` that does not implement the claimed behavior,
- the code has drifted away from the requirement title since the tag was placed.

If a tag is borderline or context-dependent, abstain. False positives are more costly than misses here — only flag clear mistakes.

## Tag placements to review

)TEXT";
}

const std::string k_signoff_note =
    "External (signoff URL) evidence is not in this list — it is a manifest-declared pointer "
    "with no source location to misplace. Verifying the URL itself is out of scope for this "
    "review.\n"
    "\n";

const std::string k_reply = R"TEXT(## How to report back

For each clear concern, emit one finding:

    {
      "code": "requirement_quality",
      "requirementId": "REQ-...",
      "stage": "doc" | "impl" | "unit" | "int" | "<custom>",
      "path": "src/...",
      "line": 12,
      "criterion": "tag-placement",
      "message": "<short reason>",
      "suggestedAction": "remove" | "move" | "fix-stage" | "rewrite-code" | null
    }

Wrap your response as `{ "findings": [ ... ] }`. Read the files yourself with
your editor tools — this prompt deliberately does not include source snippets.
)TEXT";

Evidence at(std::string path, std::uint64_t line) { return {std::move(path), line, std::nullopt}; }
Evidence signoff(std::string url) { return {"", 0, std::move(url)}; }

// A row with every stage of `stages` present (empty unless given evidence).
TraceRow row(std::string id, std::optional<std::string> title,
             std::map<std::string, std::vector<Evidence>> evidence) {
  TraceRow r;
  r.id = std::move(id);
  r.title = std::move(title);
  for (const char* stage : {"doc", "impl", "unit", "int"}) r.stages[stage] = {};
  for (auto& [stage, list] : evidence) {
    r.stages[stage].evidence = std::move(list);
    r.stages[stage].satisfied = !r.stages[stage].evidence.empty();
  }
  return r;
}

// [unit->REQ-REVIEW-PROMPT]
TEST(PlacementReview, NoFileEvidenceAtAll) {
  TraceModel model;
  model.rows = {row("REQ-A", "Signed off only", {{"doc", {signoff("https://example.com/a")}}}),
                row("REQ-B", std::nullopt, {})};
  const AgentReviewResult result = build_placement_review(model);
  EXPECT_EQ(result.agent_prompt,
            header("0") + "(No file-evidence tags found in scan.)\n\n" + k_reply);
  EXPECT_EQ(result.queued, 0u);
  EXPECT_TRUE(result.findings.empty());
}

// [unit->REQ-REVIEW-PROMPT]
TEST(PlacementReview, GroupsByRowSortedByStagePathLine) {
  TraceModel model;
  model.rows = {
      row("REQ-A", "Export the report",
          {{"impl", {at("src/b.rs", 9), at("src/a.rs", 30), at("src/a.rs", 4)}},
           {"doc", {at("docs/x.md", 4), signoff("https://example.com/a")}},
           {"alpha", {at("z.rs", 1)}},
           {"unit", {at("tests/t.rs", 2)}},
           {"int", {at("tests/i.rs", 7), at("tests/i.rs", 7)}}}),
      row("REQ-B", "Only a signoff", {{"doc", {signoff("https://example.com/b")}}}),
      row("REQ-C", std::nullopt, {{"impl", {at("src/c *x*.rs", 10)}}}),
  };
  const AgentReviewResult result = build_placement_review(model);
  const std::string expected = header("9") +
                               "### REQ-A — Export the report\n"
                               "- alpha  z.rs:1\n"
                               "- doc  docs/x.md:4\n"
                               "- impl  src/a.rs:4\n"
                               "- impl  src/a.rs:30\n"
                               "- impl  src/b.rs:9\n"
                               "- int  tests/i.rs:7\n"
                               "- int  tests/i.rs:7\n"
                               "- unit  tests/t.rs:2\n"
                               "\n"
                               "### REQ-C — (no title)\n"
                               "- impl  src/c *x*.rs:10\n"
                               "\n" +
                               k_signoff_note + k_reply;
  EXPECT_EQ(result.agent_prompt, expected);
  EXPECT_EQ(result.queued, 9u);
  EXPECT_TRUE(result.findings.empty());
}

TEST(PlacementReview, TitlesArePrintedAsStored) {
  TraceModel model;
  model.rows = {row("REQ-A", " spaced ", {{"impl", {at("a.rs", 1)}}})};
  const AgentReviewResult result = build_placement_review(model);
  EXPECT_NE(result.agent_prompt.find("\n### REQ-A \xE2\x80\x94  spaced \n- impl  a.rs:1\n\n"),
            std::string::npos);
  EXPECT_EQ(result.queued, 1u);
}

}  // namespace
}  // namespace quillspan
