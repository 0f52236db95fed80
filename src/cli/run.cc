// The entry step and the run pipeline. `cli_main` parses the arguments and turns the
// outcome of `run` into the texts main prints; `run` reads the current directory, builds
// the held model once for every command, and dispatches to the command's branch. The list,
// trace and check branches live here; each makes all its argument checks before it renders
// its one report.
#include "cli/run.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "cli/command_line.h"
#include "cli/scope.h"
#include "manifest/manifest.h"
#include "output/trace_json.h"
#include "output/trace_text.h"
#include "scan/scan.h"
#include "trace/placement.h"
#include "util/file.h"
#include "util/process.h"

namespace quillspan {

namespace {

CommandOutcome render_coverage_report(const TraceModel& model, const Selection& selection,
                                      bool json, const ScopeSet& scope,
                                      const std::vector<std::string>& groups,
                                      const std::vector<std::string>& ids, int exit_status) {
  if (json) {
    return CommandOutcome{render_trace_report_json(model, selection.rows, selection.findings,
                                                   scope_filter_record(scope, groups, ids)),
                          ReportForm::json, exit_status};
  }
  return CommandOutcome{render_trace_report_text(model, selection.rows, selection.findings),
                        ReportForm::text, exit_status};
}

// The --fail-on level of `check`, read exactly; fails with its "invalid argument: " message.
Result<Priority> read_fail_on_level(const std::string& text) {
  const std::optional<Priority> level = parse_priority(text);
  if (!level) {
    return unexpected("invalid argument: --fail-on expects must, should, or could (got '" + text +
                      "')");
  }
  return *level;
}

// The refusals of values that need no repository. They are made before the repository's files
// are listed, so that they read the same whatever git does when asked for the listing: check's
// level (before a manifest error too), and an empty --changed-since of lint and review once
// the manifest has loaded (their manifest error comes first, and then nothing is listed).
Result<void> check_values_before_listing(const CliCommand& command, bool manifest_loaded) {
  if (const auto* check_args = std::get_if<Check>(&command)) {
    if (Result<Priority> level = read_fail_on_level(check_args->fail_on); !level) {
      return unexpected(std::move(level).error());
    }
  }
  if (!manifest_loaded) return {};
  if (const auto* lint_args = std::get_if<Lint>(&command)) {
    return check_changed_since_value(lint_args->changed_since);
  }
  if (const auto* review_args = std::get_if<Review>(&command)) {
    return check_changed_since_value(review_args->changed_since);
  }
  return {};
}

}  // namespace

Result<void> check_changed_since_value(const std::optional<std::string>& changed_since) {
  if (changed_since && changed_since->empty()) {
    return unexpected("invalid argument: --changed-since expects a git revision (got '')");
  }
  return {};
}

namespace {

// The pipeline once the manifest has loaded: stage set, scan, trace, placement judgement,
// merged findings. Fails only when discovery got no answer from git.
Result<PipelineRun> trace_repository(const std::string& dir, Manifest manifest,
                                     PipelineSymbols symbols) {
  const StageSet stages = known_stage_set(manifest);
  const Result<ScanResult> scan = scan_repository(dir, manifest.roots, manifest.exclude,
                                                  manifest.extensions, manifest.git, stages);
  if (!scan) return unexpected(scan.error());
  TraceModel model = build_trace(manifest, *scan);
  PlacementResult placement = symbols == PipelineSymbols::resolve
                                  ? judge_placement_with_symbols(dir, manifest, *scan)
                                  : judge_placement(dir, manifest, *scan);
  merge_findings(model, std::move(placement.findings));
  model.unjudged_files = placement.unjudged_files;
  model.unjudged = std::move(placement.unjudged);
  return PipelineRun{std::move(manifest), std::move(model), std::move(placement.symbols), {}};
}

}  // namespace

// [impl->REQ-RUN-MANIFEST]
Result<PipelineRun> run_pipeline(const std::string& dir, PipelineSymbols symbols) {
  Result<LoadedManifest> loaded = load_manifest_with_text(dir);
  if (!loaded) return unexpected(std::move(loaded).error());
  Result<PipelineRun> pipeline = trace_repository(dir, std::move(loaded->manifest), symbols);
  if (pipeline) pipeline->manifest_text = std::move(loaded->text);
  return pipeline;
}

Result<HeldModel> build_held_model(const std::string& dir, Result<Manifest> manifest) {
  if (!manifest) return HeldModel(unexpected(std::move(manifest).error()));
  Result<PipelineRun> pipeline =
      trace_repository(dir, std::move(manifest).value(), PipelineSymbols::skip);
  if (!pipeline) return unexpected(std::move(pipeline).error());
  return HeldModel(std::move(pipeline->model));
}

// [impl->REQ-LIST]
Result<CommandOutcome> run_list_branch(const List& args, const HeldModel& held) {
  if (!held) return unexpected(held.error());
  const TraceModel& model = *held;
  if (Result<void> ok = check_missing_values(model, args.missing); !ok)
    return unexpected(ok.error());
  if (Result<void> ok = check_type_values(model, args.req_type); !ok) return unexpected(ok.error());
  Result<ScopeSet> scope = resolve_scope(model, args.group, args.ids);
  if (!scope) return unexpected(scope.error());

  const Selection selection = select_report(model, [&](const TraceRow& row) {
    return list_row_matches(args.missing, args.req_type, *scope, row);
  });
  return render_coverage_report(model, selection, args.json, *scope, args.group, args.ids, 0);
}

// [impl->REQ-TRACE]
Result<CommandOutcome> run_trace_branch(const Trace& args, const HeldModel& held) {
  if (!held) return unexpected(held.error());
  const TraceModel& model = *held;
  const auto row = std::find_if(model.rows.begin(), model.rows.end(),
                                [&args](const TraceRow& r) { return r.id == args.id; });
  if (row == model.rows.end()) {
    return unexpected("trace error: requirement '" + args.id + "' is not declared in the manifest");
  }
  const std::vector<const Finding*> findings = findings_for_requirement(model.findings, args.id);
  if (args.json) {
    return CommandOutcome{render_requirement_trace_json(model, *row, findings), ReportForm::json,
                          0};
  }
  return CommandOutcome{render_requirement_trace_text(*row, findings, model.stages),
                        ReportForm::text, 0};
}

// [impl->REQ-CHECK]
Result<CommandOutcome> run_check_branch(const Check& args, const HeldModel& held) {
  // The level is checked before the manifest: a bad level is reported even when the
  // manifest is bad too.
  const Result<Priority> level = read_fail_on_level(args.fail_on);
  if (!level) return unexpected(level.error());
  if (!held) return unexpected(held.error());
  const TraceModel& model = *held;
  if (Result<void> ok = check_type_values(model, args.req_type); !ok) return unexpected(ok.error());
  Result<ScopeSet> scope = resolve_scope(model, args.group, args.ids);
  if (!scope) return unexpected(scope.error());

  const Selection selection = select_report(
      model, [&](const TraceRow& row) { return check_row_matches(args.req_type, *scope, row); });
  const bool fails = std::any_of(selection.findings.begin(), selection.findings.end(),
                                 [&level](const Finding* f) { return f->severity >= *level; });
  return render_coverage_report(model, selection, args.json, *scope, args.group, args.ids,
                                fails ? 1 : 0);
}

Result<std::string> current_directory() {
  std::error_code error;
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  if (error) {
    // The kernel or the C library found no memory for the path: the run is out of memory.
    throw_if_out_of_memory(error.value());
    return unexpected("cannot read current directory: " + os_error_text(error.value()));
  }
  return cwd.string();
}

Result<CommandOutcome> run(Cli cli) {
  // The current directory is the repository root for every command.
  Result<std::string> cwd = current_directory();
  if (!cwd) return unexpected(std::move(cwd).error());
  const std::string& dir = *cwd;

  // The manifest, for every command. One that does not load is held for the command to
  // report, and then nothing is scanned.
  Result<Manifest> manifest = load_manifest(dir);

  // The values that need no repository are refused before its files are listed, so that git
  // giving no answer about them cannot hide the refusal.
  if (Result<void> ok = check_values_before_listing(cli.command, manifest.has_value()); !ok) {
    return unexpected(ok.error());
  }

  // The model is built before the command is looked at, for every command; git that gave no
  // answer about the repository's files ends the run here.
  Result<HeldModel> built = build_held_model(dir, std::move(manifest));
  if (!built) return unexpected(std::move(built).error());
  HeldModel& held = *built;

  // Dispatch.
  struct Dispatch {
    const std::string& dir;
    HeldModel& held;
    Result<CommandOutcome> operator()(const List& args) { return run_list_branch(args, held); }
    Result<CommandOutcome> operator()(const Trace& args) { return run_trace_branch(args, held); }
    Result<CommandOutcome> operator()(const Check& args) { return run_check_branch(args, held); }
    Result<CommandOutcome> operator()(const Lint& args) { return run_lint_branch(args, dir); }
    Result<CommandOutcome> operator()(const Review& args) {
      return run_review_branch(args, dir, held);
    }
    Result<CommandOutcome> operator()(const Change& args) {
      return run_change_compile_branch(std::get<Compile>(args.command), dir, held);
    }
  };
  return std::visit(Dispatch{dir, held}, cli.command);
}

// [impl->REQ-RUN-ERROR]
ProcessOutcome cli_main(const std::vector<std::string>& args) {
  // Parse: help, version and usage errors end here with the parser's texts.
  std::variant<Cli, ParserExit> parsed = parse_command_line(args);
  if (auto* exit = std::get_if<ParserExit>(&parsed)) {
    return ProcessOutcome{std::move(exit->out), std::move(exit->err), exit->status};
  }

  // Run: one report on standard output, or one error message on standard error.
  Result<CommandOutcome> outcome = run(std::move(std::get<Cli>(parsed)));
  if (!outcome) return ProcessOutcome{"", outcome.error() + "\n", 2};
  CommandOutcome& done = *outcome;
  if (done.form == ReportForm::json) done.report += '\n';
  return ProcessOutcome{std::move(done.report), "", done.exit_status};
}

}  // namespace quillspan
