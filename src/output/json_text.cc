// Dumps report documents: two-blank indent, UTF-8 kept as is (only the quote, the backslash
// and control characters are escaped), invalid UTF-8 replaced instead of thrown.
#include "output/json_text.h"

#include "util/invariant.h"

namespace quillspan {

std::string dump_json(const nlohmann::ordered_json& value, std::string_view failure_diagnostic) {
  try {
    return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  } catch (const nlohmann::ordered_json::exception&) {
    invariant_failure(failure_diagnostic);
  }
}

}  // namespace quillspan
