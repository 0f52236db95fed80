// The HTML form of a report: one self-contained page with the summary, the requirements by
// stages matrix and the findings.
#pragma once

#include <optional>
#include <string>

#include "report/report_document.h"

namespace quillspan {

struct HtmlOptions {
  // The link to a place in the code, with "{path}" (the path from the top of the work tree,
  // percent-encoded) and "{line}" filled in; absent: links relative to the current directory.
  std::optional<std::string> source_url;
};

// The page of `document`. The text ends with a newline.
std::string render_html_report(const ReportDocument& document, const HtmlOptions& options);

}  // namespace quillspan
