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
#include "report/report_document.h"

namespace quillspan {

enum class ReportFormat : unsigned char { sarif, html };

// A parsed quillspan-report command line.
struct ReportCli {
  ReportFormat format = ReportFormat::sarif;
  // --missing, --type, --group and --ids, with the meaning they have for `list`.
  List scope;
  std::optional<std::string> source_url;  // html: --source-url TEMPLATE
  // The arguments as given, without the program name: the document records them.
  std::vector<std::string> arguments;
};

// The command tree of quillspan-report.
std::unique_ptr<CLI::App> build_report_cli_definition();

// Reads the arguments (without the program name) into a ReportCli record, or gives what the
// parser shows instead (help, version, a usage error), as quillspan's parse does.
std::variant<ReportCli, ParserExit> parse_report_command_line(const std::vector<std::string>& args);

// Succeeds for an absent template and for one that starts with "http://" or "https://" (the
// scheme in any case), then a host, then holds "{path}" after the host, with no control
// character or white space anywhere; otherwise fails with a one-line "invalid argument: "
// message that shows the value with its control characters escaped.
Result<void> check_source_url_value(const std::optional<std::string>& source_url);

// The template is checked first, as nothing in the manifest bears on it; then the pipeline runs
// in `dir` and the document is built from the rows and findings that the scope selects, with
// the scope and the arguments it was made with. Fails with the message quillspan gives for
// the same error (a manifest error, a refused scope value).
Result<ReportDocument> build_report(const ReportCli& cli, const std::string& dir);

// build_report, rendered in the chosen format.
Result<std::string> run_report(const ReportCli& cli, const std::string& dir);

// Parses `args` (without the program name) and writes the chosen report on standard output
// with status 0; an error message goes to standard error with status 2.
ProcessOutcome report_cli_main(const std::vector<std::string>& args);

}  // namespace quillspan
