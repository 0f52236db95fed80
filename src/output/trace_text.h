// The text forms of the trace report: the coverage report of `list` and `check`, and the
// detail of one requirement printed by `trace`.
#pragma once

#include <string>
#include <vector>

#include "trace/model.h"

namespace quillspan {

// The coverage report of the selected `rows` and `findings` (in report order); the header
// counts the whole model, except for the findings, which are those passed in.
std::string render_trace_report_text(const TraceModel& model,
                                     const std::vector<const TraceRow*>& rows,
                                     const std::vector<const Finding*>& findings);

// The detail of one requirement: its stages in the order of `stages`, with evidence, and
// its `findings`.
std::string render_requirement_trace_text(const TraceRow& row,
                                          const std::vector<const Finding*>& findings,
                                          const std::vector<std::string>& stages);

// "+stage" or "-stage" for every stage of `stages` that has an entry in the row's map.
std::vector<std::string> stage_tokens(const std::vector<std::string>& stages, const TraceRow& row);

}  // namespace quillspan
