// Fuzz target: the TOML reader on arbitrary bytes. Beyond not crashing or hanging, it checks
// what every caller relies on: each reported position lies inside the text, each value holds
// the payload its kind names, keys and strings are valid UTF-8, and each table's lookup finds
// exactly its own entries. A refused document's report is rendered as the manifest shows it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "manifest/reader_error.h"
#include "manifest/toml.h"
#include "util/invariant.h"
#include "util/utf8.h"

namespace quillspan {
namespace {

void check_span(const std::optional<toml::Span>& span, std::string_view text) {
  if (!span) return;
  check(span->begin <= span->end && span->end <= text.size(), "span outside the text");
}

void check_value(const toml::Value& value, std::string_view text);

void check_table(const toml::Table& table, std::string_view text) {
  check_span(table.span, text);
  for (const toml::Entry& entry : table.entries) {
    check_span(entry.key_span, text);
    check(utf8::is_valid(entry.key), "key is not valid UTF-8");
    check(table.find(entry.key) == &entry.value, "table lookup misses its own entry");
    check_value(entry.value, text);
  }
}

void check_value(const toml::Value& value, std::string_view text) {
  check_span(value.span, text);
  switch (value.kind) {
    case toml::ValueKind::string:
      check(utf8::is_valid(value.as_string()), "string is not valid UTF-8");
      break;
    case toml::ValueKind::integer:
      static_cast<void>(value.as_integer());
      break;
    case toml::ValueKind::floating:
      static_cast<void>(value.as_float());
      break;
    case toml::ValueKind::boolean:
      static_cast<void>(value.as_bool());
      break;
    case toml::ValueKind::datetime:
      check(!value.as_datetime().text.empty(), "empty datetime text");
      break;
    case toml::ValueKind::array:
    case toml::ValueKind::array_of_tables:
      for (const toml::Value& element : value.as_array().elements) check_value(element, text);
      break;
    case toml::ValueKind::table:
    case toml::ValueKind::inline_table:
      check_table(value.as_table(), text);
      break;
  }
}

}  // namespace
}  // namespace quillspan

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillspan;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Result<toml::Table, toml::ParseError> parsed = toml::parse(text);
  if (parsed) {
    check_table(parsed.value(), text);
  } else {
    check_span(parsed.error().span, text);
    // Every caller hands the reader valid UTF-8 (a manifest that is not is refused before
    // parsing), so only such a text's report is ever shown.
    if (!utf8::is_valid(text)) return 0;
    const std::string report = render_reader_report(from_parse_error(parsed.error()), text);
    check(!report.empty() && report.back() == '\n', "report without its final line feed");
  }
  return 0;
}
