// The spine of the program: the process entry that turns the arguments into the texts to
// print and the exit status, and `run`, which builds the trace model once and carries out
// the chosen command.
#pragma once

#include <string>
#include <vector>

#include "cli/branches.h"
#include "cli/cli.h"
#include "manifest/manifest.h"
#include "trace/placement.h"

namespace quillspan {

// What the process writes on standard output and standard error, and its exit status.
struct ProcessOutcome {
  std::string out;
  std::string err;
  int status = 0;
};

// Parses `args` (without the program name) and runs the command. A report goes to
// standard output (a JSON document with one newline added); an error message goes to
// standard error with a newline, and the status is 2.
ProcessOutcome cli_main(const std::vector<std::string>& args);

// The absolute path of the current directory, the repository root of every run; fails with
// "cannot read current directory: ..." (throws std::bad_alloc when that is for want of memory).
Result<std::string> current_directory();

// Builds the held model in the current directory and runs the command of `cli`. Fails with
// the command's error message; "cannot read current directory: ..." when there is none. The
// refusals that need no repository (check's --fail-on level, an empty --changed-since) come
// before the repository's files are listed.
Result<CommandOutcome> run(Cli cli);

// What the pipeline leaves: the loaded manifest, the trace model, the definition each tag
// attaches to when they were asked for, and the manifest's text as it was loaded.
struct PipelineRun {
  Manifest manifest;
  TraceModel model;
  TagSymbolMap symbols;
  std::string manifest_text;
};

// Whether the pipeline also resolves each tag's enclosing definition (from the parse that
// placement makes anyway).
enum class PipelineSymbols : unsigned char { skip, resolve };

// The pipeline on the repository directory `dir` (absolute): manifest, stage set, scan,
// trace, placement judgement, merged findings. A manifest that fails to load gives its
// message instead, and nothing is scanned; so does git that gave no answer about the
// repository's files (scan_repository).
Result<PipelineRun> run_pipeline(const std::string& dir, PipelineSymbols symbols);

// The trace model of run_pipeline without symbols from `manifest`, the load of `dir`'s
// manifest, or the manifest's message held for the command. Fails with the message that ends
// the run when discovery got no answer from git.
Result<HeldModel> build_held_model(const std::string& dir, Result<Manifest> manifest);

// `list`: the coverage report filtered by --missing, --type and the scope; exit status 0.
Result<CommandOutcome> run_list_branch(const List& args, const HeldModel& held);

// `trace`: the detail of one declared requirement; exit status 0.
Result<CommandOutcome> run_trace_branch(const Trace& args, const HeldModel& held);

// `check`: the coverage report of --type and the scope; exit status 1 when a shown finding
// is at or above the --fail-on level.
Result<CommandOutcome> run_check_branch(const Check& args, const HeldModel& held);

}  // namespace quillspan
