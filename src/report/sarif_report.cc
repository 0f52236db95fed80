#include "report/sarif_report.h"

namespace quillspan {

std::string render_sarif_report(const ReportDocument& /*document*/) { return "{}\n"; }

}  // namespace quillspan
