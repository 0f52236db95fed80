// The two printed forms of a change contract: a JSON document and a text report.
#pragma once

#include <string>
#include <vector>

#include "change/contract.h"
#include "trace/model.h"

namespace quillspan {

// The contract as a JSON document (without a final newline). The targets are the trace
// report's requirement objects of `model`, with their members in byte-wise key order.
std::string render_change_contract_json(const ChangeContract& contract, const TraceModel& model);

// The contract as a text report: header, targets with their obligations, related
// requirements, context files with their tags, findings.
std::string render_change_contract_text(const ChangeContract& contract);

// Each evidence as text, in order: "path:line" for a file, the URL for a signoff.
std::vector<std::string> evidence_texts(const std::vector<Evidence>& evidence);

}  // namespace quillspan
