// The one-line text form of a finding, shared by every text report.
#pragma once

#include <string>

#include "trace/model.h"

namespace quillspan {

// "[severity] code id criterion=… stage=… path:line — message", absent parts left out; no
// indentation and no newline. The suggested revision is never shown.
std::string format_finding_line(const Finding& finding);

}  // namespace quillspan
