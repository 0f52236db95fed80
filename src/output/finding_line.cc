// Formats one finding as a single line: its severity in brackets, its code, then whichever
// of requirement id, criterion, stage and location it carries, and its message after an
// em dash.
#include "output/finding_line.h"

namespace quillspan {

std::string format_finding_line(const Finding& finding) {
  std::string line = "[" + std::string(priority_name(finding.severity)) + "] ";
  line += finding.code;
  if (finding.requirement_id) line += " " + *finding.requirement_id;
  if (finding.criterion) line += " criterion=" + *finding.criterion;
  if (finding.stage) line += " stage=" + *finding.stage;
  if (finding.path) {
    line += " " + *finding.path;
    if (finding.line) line += ":" + std::to_string(*finding.line);
  }
  line += " \u2014 " + finding.message;
  return line;
}

}  // namespace quillspan
