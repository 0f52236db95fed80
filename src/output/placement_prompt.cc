// Builds the tag placement review prompt. Every file evidence of the model becomes one review
// item; the items of a requirement are listed under its heading, sorted by stage, path and
// line. The count of items fills the header and is the number queued for the agent.
#include "output/placement_prompt.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace quillspan {
namespace {

// One tag location to review, borrowed from the model.
struct ReviewItem {
  // These views point into the model's stage keys and evidence paths, so an item is only valid
  // while the TraceModel given to collect_groups lives.
  std::string_view stage;
  std::string_view path;
  std::uint64_t line = 0;
};

// A requirement with at least one tag location.
struct ReviewGroup {
  // Points at the row inside model.rows; its id and title become the section heading.
  const TraceRow* row = nullptr;
  std::vector<ReviewItem> items;
};

// Walks the rows in model order and builds one group per row from its evidence across every stage.
std::vector<ReviewGroup> collect_groups(const TraceModel& model) {
  std::vector<ReviewGroup> groups;
  for (const TraceRow& row : model.rows) {
    ReviewGroup group{&row, {}};
    for (const auto& [stage, status] : row.stages) {
      for (const Evidence& evidence : status.evidence) {
        // Signoff evidence has no source location to review, so it is skipped here and mentioned
        // only through k_signoff_note.
        if (!evidence.is_signoff()) group.items.push_back({stage, evidence.path, evidence.line});
      }
    }
    // A row with no evidence, or only signoff evidence, gets no heading in the prompt at all.
    if (group.items.empty()) continue;
    // Orders by stage, then path, then line, comparing the views as text and the line as a number;
    // e.g. ("impl","a.cc",12) sorts after ("impl","a.cc",9) but before ("impl","b.cc",2). The
    // stable sort keeps evidence order for identical tuples.
    std::stable_sort(group.items.begin(), group.items.end(),
                     [](const ReviewItem& a, const ReviewItem& b) {
                       return std::tie(a.stage, a.path, a.line) < std::tie(b.stage, b.path, b.line);
                     });
    groups.push_back(std::move(group));
  }
  return groups;
}

// The header after its count line. "—" is U+2014.
constexpr std::string_view k_header_rest =
    " tag placement(s) from a quillspan run. Each row below is one piece of file evidence the "
    "scanner found: a requirement, the stage it claims to satisfy, and the location of the tag.\n"
    "\n"
    "Your job: open each file at the given line, read enough surrounding code to judge intent, "
    "and decide whether the tagged code actually serves the named requirement at the named "
    "stage. Flag tags that look wrong; abstain when uncertain.\n"
    "\n"
    "If your runtime supports spawning subagents, consider doing so to parallelize the work "
    "\u2014 each requirement section below is independent.\n"
    "\n"
    "## Rubric \u2014 `tag-placement`\n"
    "\n"
    "Emit a finding when:\n"
    "- the tagged code is not for the named requirement (e.g. `[impl->REQ-LOGIN-001]` sits on "
    "a logout helper),\n"
    "- the stage is wrong for the code (e.g. `[unit->REQ-X]` on production code, or "
    "`[impl->REQ-X]` inside a test),\n"
    "- the tagged code is a stub or `todo!()` that does not implement the claimed behavior,\n"
    "- the code has drifted away from the requirement title since the tag was placed.\n"
    "\n"
    "If a tag is borderline or context-dependent, abstain. False positives are more costly "
    "than misses here \u2014 only flag clear mistakes.\n"
    "\n"
    "## Tag placements to review\n"
    "\n";

// Appended only when at least one group exists, in place of k_no_items.
constexpr std::string_view k_signoff_note =
    "External (signoff URL) evidence is not in this list \u2014 it is a manifest-declared "
    "pointer with no source location to misplace. Verifying the URL itself is out of scope "
    "for this review.\n"
    "\n";

// Used when no row has any file evidence; the heading list is then empty.
constexpr std::string_view k_no_items = "(No file-evidence tags found in scan.)\n\n";

constexpr std::string_view k_reply_instructions =
    "## How to report back\n"
    "\n"
    "For each clear concern, emit one finding:\n"
    "\n"
    "    {\n"
    "      \"code\": \"requirement_quality\",\n"
    "      \"requirementId\": \"REQ-...\",\n"
    "      \"stage\": \"doc\" | \"impl\" | \"unit\" | \"int\" | \"<custom>\",\n"
    "      \"path\": \"src/...\",\n"
    "      \"line\": 12,\n"
    "      \"criterion\": \"tag-placement\",\n"
    "      \"message\": \"<short reason>\",\n"
    "      \"suggestedAction\": \"remove\" | \"move\" | \"fix-stage\" | \"rewrite-code\" | null\n"
    "    }\n"
    "\n"
    "Wrap your response as `{ \"findings\": [ ... ] }`. Read the files yourself with\n"
    "your editor tools \u2014 this prompt deliberately does not include source snippets.\n";

}  // namespace

// [impl->REQ-REVIEW-PROMPT]
AgentReviewResult build_placement_review(const TraceModel& model) {
  // The header count and the returned queued number are the same total; e.g. two groups of 3 and 1
  // items give 4.
  const std::vector<ReviewGroup> groups = collect_groups(model);
  std::uint64_t count = 0;
  for (const ReviewGroup& group : groups) count += group.items.size();

  // The count line stops right after the number, and k_header_rest begins with a space to continue
  // the sentence.
  std::string prompt = "# Tag placement review\n\nYou are reviewing ";
  prompt += std::to_string(count);
  prompt += k_header_rest;

  for (const ReviewGroup& group : groups) {
    prompt += "### ";
    prompt += group.row->id;
    prompt += " \u2014 ";
    // A row without a title gets "(no title)", so the heading always has text after the em dash.
    prompt += group.row->title ? std::string_view(*group.row->title) : "(no title)";
    prompt += '\n';
    for (const ReviewItem& item : group.items) {
      prompt += "- ";
      // Each item reads "- stage  path:line" with two blanks before the path; e.g. "- impl
      // src/a.cc:12".
      prompt += item.stage;
      prompt += "  ";
      prompt += item.path;
      prompt += ':';
      prompt += std::to_string(item.line);
      prompt += '\n';
    }
    // A blank line closes each requirement section before the next heading.
    prompt += '\n';
  }
  // groups is empty exactly when count is zero, so exactly one of the two notes is written.
  prompt += groups.empty() ? k_no_items : k_signoff_note;
  prompt += k_reply_instructions;

  // Findings stay empty since this review runs no deterministic checks; the prompt and count are
  // moved into the result.
  return AgentReviewResult{{}, std::move(prompt), count};
}

}  // namespace quillspan
