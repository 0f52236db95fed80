// The `lint` command branch: it loads the manifest again by itself (the held model is not
// consulted), keeps only the requirements changed since a revision when asked, checks their
// titles and renders the findings with the requirement quality prompt.
#include "changed/changed_requirements.h"
#include "cli/branches.h"
#include "lint/title_lint.h"
#include "output/review_output.h"

namespace quillspan {

// [impl->REQ-LINT-CHANGED]
Result<CommandOutcome> run_lint_branch(const Lint& args, const std::string& dir) {
  Result<Manifest> manifest = load_manifest(dir);
  if (!manifest) return unexpected(std::move(manifest).error());
  if (Result<void> ok = check_changed_since_value(args.changed_since); !ok) {
    return unexpected(ok.error());
  }

  if (args.changed_since.has_value()) {
    Result<RequirementIdSet> changed = changed_requirement_ids_since(dir, *args.changed_since);
    if (!changed) return unexpected(std::move(changed).error());
    retain_changed_requirements(manifest->requirements, *changed);
  }

  const AgentReviewResult result = run_lint(*manifest);

  // Any deterministic finding fails the command, whatever its severity.
  const int status = result.findings.empty() ? 0 : 1;
  if (args.json) {
    return CommandOutcome{render_agent_review_json(result.findings, result.agent_prompt),
                          ReportForm::json, status};
  }
  return CommandOutcome{render_lint_text(result.findings, result.queued, result.agent_prompt),
                        ReportForm::text, status};
}

}  // namespace quillspan
