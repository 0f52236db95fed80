// Builds the JSON object of one finding, leaving out every optional member that is absent.
#include "output/finding_json.h"

#include <string>

namespace quillspan {

namespace {

// Turns an owned optional text into a view into that same string, so the Finding it came from must
// outlive the returned view.
std::optional<std::string_view> borrow(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// Adds `key` only when `text` is present, so an absent optional member is left out of the object
// rather than written as null.
void put_optional(nlohmann::ordered_json& object, const char* key,
                  const std::optional<std::string_view>& text) {
  if (text) object[key] = std::string(*text);
}

}  // namespace

FindingView finding_view(const Finding& finding) {
  // Members are given by position in FindingView's declaration order, so a field added to or moved
  // in that struct must be matched here.
  return FindingView{
      finding.code,          priority_name(finding.severity),    borrow(finding.requirement_id),
      borrow(finding.stage), borrow(finding.criterion),          borrow(finding.path),
      finding.line,          borrow(finding.suggested_revision), finding.message};
}

std::vector<FindingView> report_finding_views(const std::vector<const Finding*>& findings) {
  std::vector<FindingView> views;
  views.reserve(findings.size());
  for (const Finding* finding : findings) views.push_back(finding_view(*finding));
  return views;
}

nlohmann::ordered_json write_finding_json(const FindingView& view) {
  // ordered_json keeps insertion order, so the order of the assignments below is the member order
  // of the written object.
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["code"] = std::string(view.code);
  object["severity"] = std::string(view.severity);
  put_optional(object, "requirementId", view.requirement_id);
  put_optional(object, "stage", view.stage);
  put_optional(object, "criterion", view.criterion);
  put_optional(object, "path", view.path);
  // The line goes in as a JSON number, not a string, and only when the view carries one.
  if (view.line) object["line"] = *view.line;
  put_optional(object, "suggestedRevision", view.suggested_revision);
  object["message"] = std::string(view.message);
  return object;
}

}  // namespace quillspan
