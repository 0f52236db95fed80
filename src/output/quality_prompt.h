// The requirement quality review prompt of `lint`: a Markdown text that hands every
// requirement to an AI agent with a rubric and the JSON shape of the findings to answer with.
#pragma once

#include <string>

#include "manifest/manifest.h"

namespace quillspan {

// The prompt for the requirements of `manifest`, in manifest order: a header with their count,
// one section per requirement (id, title, required stages) and the reply instructions. Every
// line ends with a line feed. Never fails.
std::string build_quality_review_prompt(const Manifest& manifest);

}  // namespace quillspan
