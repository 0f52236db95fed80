// The finding object of the JSON reports, shared by the trace report and the lint and
// review result.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "trace/model.h"

namespace quillspan {

// A finding prepared for writing, borrowing its texts; the severity is written by name.
struct FindingView {
  std::string_view code;
  std::string_view severity;
  std::optional<std::string_view> requirement_id;
  std::optional<std::string_view> stage;
  std::optional<std::string_view> criterion;
  std::optional<std::string_view> path;
  std::optional<std::uint64_t> line;
  std::optional<std::string_view> suggested_revision;
  std::string_view message;
};

// The view of `finding`; it borrows from `finding`, which must outlive it.
FindingView finding_view(const Finding& finding);

// The views of `findings`, in their order.
std::vector<FindingView> report_finding_views(const std::vector<const Finding*>& findings);

// The finding object: "code", "severity", then each present one of "requirementId",
// "stage", "criterion", "path", "line", "suggestedRevision", and "message".
nlohmann::ordered_json write_finding_json(const FindingView& view);

}  // namespace quillspan
