// The command-line step of quillspan-report: parse the arguments, run the check pipeline in
// the current directory, and render the SARIF log or the HTML page.
#pragma once

#include <string>
#include <vector>

#include "cli/run.h"

namespace quillspan {

// Parses `args` (without the program name) and writes the chosen report on standard output
// with status 0; an error message goes to standard error with status 2.
ProcessOutcome report_cli_main(const std::vector<std::string>& args);

}  // namespace quillspan
