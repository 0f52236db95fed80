// The tag placement review of `review`: a Markdown prompt that lists every file-evidence tag
// of the trace model, grouped by requirement, for an AI agent to judge.
#pragma once

#include "output/review_output.h"
#include "trace/model.h"

namespace quillspan {

// The result of `review`: no findings, the prompt listing each file evidence of `model` under
// its requirement (stage, path, line) and, as queued, the number of listed tags. Signoff
// evidence is never listed. Never fails.
AgentReviewResult build_placement_review(const TraceModel& model);

}  // namespace quillspan
