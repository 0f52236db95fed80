// quillspan-report: its command tree is built from the same blocks as quillspan's and parsed
// by the same step; its run is the pipeline of `check` with each tag's symbol resolved from
// the parse that placement makes anyway, the selection of `list`, lint's title checks, the
// manifest's lines (from the text the pipeline loaded) and the work tree's prefix, gathered
// into one report document.
#include "cli/report_run.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "cli/scope.h"
#include "cli/version.h"
#include "lint/title_lint.h"
#include "manifest/reader_error.h"
#include "manifest/requirement_lines.h"
#include "report/html_report.h"
#include "report/html_text.h"
#include "report/sarif_report.h"
#include "scan/discovery.h"
#include "util/invariant.h"
#include "util/process.h"
#include "util/utf8.h"

namespace quillspan {

namespace {

// The scope options of `list`, described in the help of both report commands.
constexpr ListScopeHelp k_scope_help = {
    "Show only requirements that lack evidence for a required STAGE. Repeatable; a "
    "requirement lacking any of them is shown",
    "Show only requirements of type TYPE. Repeatable; unioned"};

// `value` between single quotes, with control and other non-printing characters, the
// backslash and the double quote escaped as a TOML-style literal shows them, so that the
// message stays on one line whatever the value holds.
std::string shown_value(std::string_view value) {
  const std::string quoted = quote_text(value);
  return "'" + quoted.substr(1, quoted.size() - 2) + "'";
}

// True when `text` holds a control character (C0, DEL or C1) or a white space character: in a
// link each would end it, split it or hide part of it.
bool has_control_or_white_space(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Decoded decoded = utf8::decode_at(text, pos);
    const char32_t c = decoded.code_point;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || utf8::is_white_space(c)) return true;
    pos += decoded.length;
  }
  return false;
}

// True when `url` starts with "http://" or "https://" (the scheme in any case, as is_http_url
// takes it) and a host, which runs up to the first '/', '?' or '#' or the end and must not be
// empty, and holds "{path}" after the host. A host that starts with "{path}" counts as none:
// the browser would take the filled-in path's first directory for the host.
bool is_source_url_template(std::string_view url) {
  if (!is_http_url(url)) return false;
  std::string_view rest = url.substr(url.find(':') + 1);
  if (!rest.starts_with("//")) return false;
  rest.remove_prefix(2);
  const std::size_t host_end = std::min(rest.find_first_of("/?#"), rest.size());
  const std::string_view host = rest.substr(0, host_end);
  if (host.empty() || host.starts_with("{path}")) return false;
  return rest.find("{path}", host_end) != std::string_view::npos;
}

// The scope a document was made with, as given, and the size of the whole manifest.
ReportScope report_scope(const List& scope, const Manifest& manifest) {
  return ReportScope{scope.missing, scope.req_type, scope.group, scope.ids,
                     manifest.requirements.size()};
}

// The current directory relative to the top of the git work tree, as git prints it (ending
// in '/'); empty at the top, outside a work tree, or when git is not there. Fails when git
// gave no answer (killed, not started for want of resources, output lost); throws
// std::bad_alloc when git says it ran out of memory.
Result<std::string> work_tree_prefix(const std::string& dir) {
  const Result<ProcessOutput, ProcessError> prefix =
      run_process({"git", "-C", dir, "rev-parse", "--show-prefix"}, {{"LC_ALL", "C"}});
  if (std::optional<std::string> lost = lost_answer(prefix, "git")) {
    return unexpected("git rev-parse --show-prefix: " + *lost);
  }
  if (!prefix || prefix->exit_code != 0) {
    if (prefix && says_out_of_memory(prefix->stderr_bytes)) throw std::bad_alloc();
    return std::string();
  }
  std::string text = prefix->stdout_bytes;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

std::unique_ptr<CLI::App> build_report_cli_definition() {
  auto app = std::make_unique<CLI::App>("", "quillspan-report");
  app->description("Render the trace report of quillspan check as SARIF or HTML");
  CLI::App* sarif =
      app->add_subcommand("sarif", "Write the findings as a SARIF 2.1.0 log for code scanning");
  add_list_scope_options(*sarif, k_scope_help);
  CLI::App* html = app->add_subcommand("html", "Write a self-contained HTML trace report");
  add_list_scope_options(*html, k_scope_help);
  add_single(*html, "--source-url", "TEMPLATE",
             "Link code locations to TEMPLATE with {path} and {line} filled in");
  app->require_subcommand(1);
  // A flag takes no value: "--version=x" is a usage error that names the flag.
  app->set_version_flag("-V,--version", "quillspan-report " + std::string(k_version))
      ->disable_flag_override();
  add_help_command(*app);
  return app;
}

std::variant<ReportCli, ParserExit> parse_report_command_line(
    const std::vector<std::string>& args) {
  std::unique_ptr<CLI::App> app = build_report_cli_definition();
  if (std::optional<ParserExit> exit = parse_commands(*app, args)) return std::move(*exit);
  const std::vector<CLI::App*> chosen = app->get_subcommands();
  check(chosen.size() == 1, "one report chosen");
  const CLI::App& command = *chosen.front();
  ReportCli cli;
  cli.scope = read_list_scope(command);
  cli.arguments = args;
  if (command.get_name() == "html") {
    cli.format = ReportFormat::html;
    cli.source_url = optional_value(command, "--source-url");
  } else {
    check(command.get_name() == "sarif", "known report chosen");
  }
  return cli;
}

Result<void> check_source_url_value(const std::optional<std::string>& source_url) {
  if (!source_url) return {};
  // The template is written into every link of the page: a line break, another control
  // character or white space there would break each of them.
  if (has_control_or_white_space(*source_url)) {
    return unexpected(
        "invalid argument: --source-url expects a URL without white space or control "
        "characters (got " +
        shown_value(*source_url) + ")");
  }
  // A template must give a link to the file on every row: is_http_url is the test the page
  // applies to a filled-in link, a link without a host opens the path as one, and without
  // "{path}" every row would link to the same place.
  if (!is_source_url_template(*source_url)) {
    return unexpected(
        "invalid argument: --source-url expects an http:// or https:// URL with a host and "
        "{path} after it (got " +
        shown_value(*source_url) + ")");
  }
  return {};
}

// [impl->REQ-REPORT-RUN]
Result<ReportDocument> build_report(const ReportCli& cli, const std::string& dir) {
  // The template first: it depends on nothing in the repository, so, like check's --fail-on, it
  // is refused even when the manifest is bad too, and before any file is scanned.
  if (Result<void> ok = check_source_url_value(cli.source_url); !ok) {
    return unexpected(ok.error());
  }

  // The pipeline of check, and the refusals of list in list's order.
  Result<PipelineRun> pipeline = run_pipeline(dir, PipelineSymbols::resolve);
  if (!pipeline) return unexpected(std::move(pipeline).error());
  const TraceModel& model = pipeline->model;
  const List& scope_args = cli.scope;
  if (Result<void> ok = check_missing_values(model, scope_args.missing); !ok) {
    return unexpected(ok.error());
  }
  if (Result<void> ok = check_type_values(model, scope_args.req_type); !ok) {
    return unexpected(ok.error());
  }
  Result<ScopeSet> scope = resolve_scope(model, scope_args.group, scope_args.ids);
  if (!scope) return unexpected(scope.error());

  // What the report shows: the rows and findings of list, and lint's title findings.
  const Selection selection = select_report(model, [&](const TraceRow& row) {
    return list_row_matches(scope_args.missing, scope_args.req_type, *scope, row);
  });
  const std::vector<Finding> title_findings = check_requirement_quality(pipeline->manifest);

  // Where the requirements stand in the manifest, from the very text the pipeline loaded.
  const std::unordered_map<std::string, RequirementLines> lines =
      requirement_lines(pipeline->manifest_text);

  Result<std::string> top_prefix = work_tree_prefix(dir);
  if (!top_prefix) return unexpected(std::move(top_prefix).error());
  ReportDocument document = build_report_document(ReportSources{
      model, selection.rows, selection.findings, title_findings, pipeline->manifest, lines,
      pipeline->symbols, std::move(top_prefix).value(), std::string(k_version)});
  document.scope = report_scope(scope_args, pipeline->manifest);
  document.arguments = cli.arguments;
  return document;
}

Result<std::string> run_report(const ReportCli& cli, const std::string& dir) {
  Result<ReportDocument> document = build_report(cli, dir);
  if (!document) return unexpected(std::move(document).error());
  if (cli.format == ReportFormat::html) {
    return render_html_report(*document, HtmlOptions{cli.source_url});
  }
  return render_sarif_report(*document);
}

ProcessOutcome report_cli_main(const std::vector<std::string>& args) {
  // Parse: help, version and usage errors end here with the parser's texts.
  std::variant<ReportCli, ParserExit> parsed = parse_report_command_line(args);
  if (auto* exit = std::get_if<ParserExit>(&parsed)) {
    return ProcessOutcome{std::move(exit->out), std::move(exit->err), exit->status};
  }

  // Run in the current directory: the document on standard output, or one error message.
  Result<std::string> cwd = current_directory();
  if (!cwd) return ProcessOutcome{"", cwd.error() + "\n", 2};
  Result<std::string> document = run_report(std::get<ReportCli>(parsed), *cwd);
  if (!document) return ProcessOutcome{"", document.error() + "\n", 2};
  return ProcessOutcome{std::move(document).value(), "", 0};
}

}  // namespace quillspan
