// The SARIF 2.1.0 form of a report, for code hosts that show findings on the lines of a
// pull request.
#pragma once

#include <string>

#include "report/report_document.h"

namespace quillspan {

// The SARIF log of `document`: one run, one result per finding. The text ends with a newline.
std::string render_sarif_report(const ReportDocument& document);

}  // namespace quillspan
