// The command branches that run after the shared pipeline, and the outcome every branch
// returns. The run step builds the held model once, dispatches to a branch, and prints the
// branch's report (or its error message) through the entry point.
#pragma once

#include <optional>
#include <string>

#include "cli/cli.h"
#include "trace/model.h"
#include "util/result.h"

namespace quillspan {

// How a report is printed: a JSON document is followed by one newline; a text or Markdown
// report is printed exactly as rendered.
enum class ReportForm : unsigned char { text, json };

// What a command that completed leaves: one report for standard output and the exit status
// (0 or 1). A failing command returns an error message instead and prints nothing else.
struct CommandOutcome {
  std::string report;
  ReportForm form = ReportForm::text;
  int exit_status = 0;
};

// The result of the pipeline: the trace model, or the manifest error message
// ("manifest_error: ...") when the manifest failed to load and nothing was scanned.
using HeldModel = Result<TraceModel>;

// Refuses an empty --changed-since value: git would read it as no revision at all (`lint`
// would compare with the manifest of git's index and find nothing changed). Succeeds when
// the option is absent or names a revision.
Result<void> check_changed_since_value(const std::optional<std::string>& changed_since);

// `lint`: loads the manifest of `dir` again by itself (the held model is never consulted),
// narrows it with --changed-since, runs the title checks and renders the result.
Result<CommandOutcome> run_lint_branch(const Lint& args, const std::string& dir);

// `review`: reports a held manifest error first; otherwise narrows the held model's
// evidence in place with --changed-since (git run in `dir`) and renders the placement
// review prompt.
Result<CommandOutcome> run_review_branch(const Review& args, const std::string& dir,
                                         HeldModel& held);

// `change compile`: reports a held manifest error first; otherwise compiles the contract of
// the ids from the held model, resolves its tag symbols in `dir`, and renders it.
Result<CommandOutcome> run_change_compile_branch(const Compile& args, const std::string& dir,
                                                 const HeldModel& held);

}  // namespace quillspan
