#include "report/html_report.h"

namespace quillspan {

std::string render_html_report(const ReportDocument& /*document*/, const HtmlOptions& /*options*/) {
  return "<!DOCTYPE html>\n";
}

}  // namespace quillspan
