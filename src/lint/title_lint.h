// The deterministic requirement title checks of `lint`, and the step that bundles their
// findings with the requirement quality prompt into the result of the command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "manifest/manifest.h"
#include "output/review_output.h"
#include "trace/model.h"

namespace quillspan {

// The requirement_quality findings of every titled requirement of `manifest` (length,
// contains-and, tbd-todo, trailing-etc, duplicate-titles), by requirement id then criterion.
std::vector<Finding> check_requirement_quality(const Manifest& manifest);

// One requirement_quality finding about `requirement`, of the requirement's priority.
Finding quality_finding(const Requirement& requirement, std::string_view criterion,
                        std::string message);

// The result of `lint`: the title findings, the quality review prompt and the number of
// requirements handed to the agent (all of the manifest's).
AgentReviewResult run_lint(const Manifest& manifest);

}  // namespace quillspan
