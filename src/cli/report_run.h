// The command line and run of quillspan-report: the arguments name the document (sarif or
// html) and the scope of `list`; the run is the pipeline of `quillspan check` in the current
// directory, and the document is rendered from its trace model.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/command_line.h"
#include "cli/run.h"

namespace quillspan {

enum class ReportFormat : unsigned char { sarif, html };

// A parsed quillspan-report command line.
struct ReportCli {
  ReportFormat format = ReportFormat::sarif;
  // --missing, --type, --group and --ids, with the meaning they have for `list`.
  List scope;
  std::optional<std::string> source_url;  // html: --source-url TEMPLATE
};

// The command tree of quillspan-report.
std::unique_ptr<CLI::App> build_report_cli_definition();

// Reads the arguments (without the program name) into a ReportCli record, or gives what the
// parser shows instead (help, version, a usage error), as quillspan's parse does.
std::variant<ReportCli, ParserExit> parse_report_command_line(const std::vector<std::string>& args);

// Runs the pipeline in `dir` and renders the document; fails with the message quillspan gives
// for the same error (a manifest error, a refused scope value).
Result<std::string> run_report(const ReportCli& cli, const std::string& dir);

// Parses `args` (without the program name) and writes the chosen report on standard output
// with status 0; an error message goes to standard error with status 2.
ProcessOutcome report_cli_main(const std::vector<std::string>& args);

}  // namespace quillspan
