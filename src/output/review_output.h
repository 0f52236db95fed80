// The result of `lint` and `review` (deterministic findings, an agent prompt and the number
// of items queued for the agent) and its two printed forms: a JSON document, or a short
// findings text followed by the prompt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/finding_json.h"
#include "trace/model.h"

namespace quillspan {

struct AgentReviewResult {
  std::vector<Finding> findings;  // deterministic findings; always empty for review
  std::string agent_prompt;       // Markdown, ends with a line feed
  std::uint64_t queued = 0;       // items handed to the agent
};

// The finding views of `findings`, in their order, for the JSON document.
std::vector<FindingView> review_finding_views(const std::vector<Finding>& findings);

// The JSON document {"schemaVersion", "findings", "agentPrompt"}, without a final newline.
std::string render_agent_review_json(const std::vector<Finding>& findings,
                                     const std::string& prompt);

// The findings text (or the no-findings line) headed by `title`, then the prompt unchanged;
// `noun` names one queued item ("requirement", "tag placement").
std::string render_agent_review_text(std::string_view title, const std::vector<Finding>& findings,
                                     std::uint64_t queued, std::string_view noun,
                                     const std::string& prompt);

// render_agent_review_text titled "Requirement quality" with the noun "requirement".
std::string render_lint_text(const std::vector<Finding>& findings, std::uint64_t queued,
                             const std::string& prompt);

}  // namespace quillspan
