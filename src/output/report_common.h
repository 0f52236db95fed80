// Small pieces that several reports share: the text of one evidence and whether a row is
// complete.
#pragma once

#include <string>

#include "trace/model.h"

namespace quillspan {

// A file evidence as "path:line", a signoff evidence as its URL.
std::string evidence_text(const Evidence& evidence);

// True when every required stage of `row` has an entry in its stage map and that entry is
// satisfied; a row without required stages is complete.
bool is_row_complete(const TraceRow& row);

}  // namespace quillspan
