// A report finding built in one call, for the tests of the renderers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "report/report_document.h"

namespace quillspan {

// A finding of `code` and `severity` about requirement `id` (if any), shown at `path`:`line`.
inline ReportFinding report_finding(std::string_view code, Priority severity,
                                    std::optional<std::string> id, std::string path,
                                    std::uint64_t line, std::string message) {
  ReportFinding entry;
  entry.finding.code = code;
  entry.finding.severity = severity;
  entry.finding.requirement_id = std::move(id);
  entry.finding.message = std::move(message);
  entry.location = ReportLocation{std::move(path), line};
  return entry;
}

}  // namespace quillspan
