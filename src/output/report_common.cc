// Evidence text and row completeness, shared by the text and JSON reports.
#include "output/report_common.h"

#include <algorithm>

namespace quillspan {

std::string evidence_text(const Evidence& evidence) {
  if (evidence.url) return *evidence.url;
  return evidence.path + ":" + std::to_string(evidence.line);
}

bool is_row_complete(const TraceRow& row) {
  return std::all_of(row.required_stages.begin(), row.required_stages.end(),
                     [&row](const std::string& stage) {
                       const auto entry = row.stages.find(stage);
                       return entry != row.stages.end() && entry->second.satisfied;
                     });
}

}  // namespace quillspan
