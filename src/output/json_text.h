// Writing a JSON value as the reports print it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace quillspan {

// `value` pretty-printed with an indent of two blanks, non-ASCII text as UTF-8, and every
// invalid UTF-8 sequence in a string replaced by U+FFFD. A failure of the writer is a broken
// invariant reported with `failure_diagnostic`.
std::string dump_json(const nlohmann::ordered_json& value, std::string_view failure_diagnostic);

}  // namespace quillspan
