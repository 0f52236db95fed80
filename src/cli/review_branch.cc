// The `review` command branch: after a held manifest error, it narrows the held model's
// evidence to the lines added since a revision when asked, and renders the tag placement
// review prompt. It produces no deterministic findings of its own.
#include "changed/changed_lines.h"
#include "cli/branches.h"
#include "output/placement_prompt.h"
#include "output/review_output.h"

namespace quillspan {

Result<CommandOutcome> run_review_branch(const Review& args, const std::string& dir,
                                         HeldModel& held) {
  if (!held) return unexpected(held.error());
  if (Result<void> ok = check_changed_since_value(args.changed_since); !ok) {
    return unexpected(ok.error());
  }
  TraceModel& model = *held;

  if (args.changed_since.has_value()) {
    Result<ChangedLines> lines = changed_lines_since(dir, *args.changed_since);
    if (!lines) return unexpected(std::move(lines).error());
    for (TraceRow& row : model.rows) {
      for (auto& [stage, status] : row.stages) retain_changed_evidence(status, *lines);
    }
  }

  const AgentReviewResult result = build_placement_review(model);

  const int status = result.findings.empty() ? 0 : 1;
  if (args.json) {
    return CommandOutcome{render_agent_review_json(result.findings, result.agent_prompt),
                          ReportForm::json, status};
  }
  return CommandOutcome{
      render_agent_review_text("Tag placement review", result.findings, result.queued,
                               "tag placement", result.agent_prompt),
      ReportForm::text, status};
}

}  // namespace quillspan
