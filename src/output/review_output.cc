// Renders the result of `lint` and `review`: as one JSON document holding the findings and
// the prompt, or as a findings text (or a no-findings line) that names how many items were
// queued for the agent, followed by the prompt unchanged.

#include "output/review_output.h"

#include <nlohmann/json.hpp>

#include "output/finding_line.h"
#include "output/json_text.h"

namespace quillspan {
namespace {

// "; N nouns queued for agent review", or nothing when nothing was queued.
std::string queued_suffix(std::uint64_t queued, std::string_view noun) {
  if (queued == 0) return "";
  std::string noun_form(noun);
  if (queued != 1) noun_form += 's';
  return "; " + std::to_string(queued) + " " + noun_form + " queued for agent review";
}

}  // namespace

std::vector<FindingView> review_finding_views(const std::vector<Finding>& findings) {
  std::vector<FindingView> views;
  views.reserve(findings.size());
  for (const Finding& finding : findings) views.push_back(finding_view(finding));
  return views;
}

std::string render_agent_review_json(const std::vector<Finding>& findings,
                                     const std::string& prompt) {
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  document["schemaVersion"] = 1;
  document["findings"] = nlohmann::ordered_json::array();
  for (const FindingView& view : review_finding_views(findings)) {
    document["findings"].push_back(write_finding_json(view));
  }
  document["agentPrompt"] = prompt;
  return dump_json(document, "serialize lint result");
}

std::string render_agent_review_text(std::string_view title, const std::vector<Finding>& findings,
                                     std::uint64_t queued, std::string_view noun,
                                     const std::string& prompt) {
  const std::string suffix = queued_suffix(queued, noun);
  std::string out(title);
  if (findings.empty()) {
    out += ": no deterministic findings" + suffix + ".\n\n";
  } else {
    out += " findings (" + std::to_string(findings.size()) + ")" + suffix + ":\n";
    for (const Finding& finding : findings) out += "  " + format_finding_line(finding) + "\n";
    out += "\n";
  }
  return out + prompt;
}

std::string render_lint_text(const std::vector<Finding>& findings, std::uint64_t queued,
                             const std::string& prompt) {
  return render_agent_review_text("Requirement quality", findings, queued, "requirement", prompt);
}

}  // namespace quillspan
