// The change contract: what a change to some requirements must satisfy, which requirements
// share files with them, the files that hold their evidence and the findings that bear on
// the work.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "trace/model.h"
#include "util/result.h"

namespace quillspan {

struct Obligation {
  std::string requirement_id;
  std::string stage;
  std::vector<Evidence> evidence;
  bool satisfied = false;
};

struct RelatedRequirement {
  std::string id;
  std::vector<std::string> shared_files;  // ascending, each once
  std::optional<std::string> title;
};

struct TagAnnotation {
  std::string requirement_id;
  std::string stage;
  std::optional<std::string> enclosing_symbol;  // filled by resolve_tag_symbols
  std::uint64_t line = 0;
};

struct ContextFile {
  std::string path;
  std::vector<TagAnnotation> tags;
  std::optional<std::string_view> resolution;  // "syntactic" once resolved
};

struct ChangeContract {
  std::vector<TraceRow> targets;
  std::vector<Obligation> obligations;
  std::vector<RelatedRequirement> related;
  std::vector<ContextFile> context_files;
  std::vector<Finding> findings;
};

// Builds the contract of the requested ids from the model; fails with a
// "change compile error: " message when an id is not declared.
Result<ChangeContract> compile_change_contract(const TraceModel& model,
                                               const std::vector<std::string>& ids);

// True when `finding` bears on a change to the requested ids: every scan_error, parse_error
// and undeclared_id finding, and the missing_stage findings of requested ids.
bool is_contract_finding(const std::set<std::string>& requested, const Finding& finding);

// True when `a` comes before `b` in a contract: by code, path, line, requirement id, stage,
// an absent value before a present one.
bool compare_contract_findings(const Finding& a, const Finding& b);

}  // namespace quillspan
