// Runs the TOML 1.0 conformance corpus through the reader: every valid document must decode to
// the tagged JSON beside it, every invalid one must be refused (without a crash). Also checks
// that every position the reader hands out lies inside the text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "manifest/toml.h"

#ifndef QUILLSPAN_TOML_TEST_DIR
// Where the conformance corpus is looked for unless the build defines its own path.
#define QUILLSPAN_TOML_TEST_DIR QUILLSPAN_SOURCE_DIR "/../shared/toml-test"
#endif

namespace quillspan::toml {
namespace {

using nlohmann::json;

// Opened in binary so the bytes, including any CR before LF, reach the parser unchanged.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Maps each datetime kind to the corpus's type tag; "?" is returned only for a value outside the
// enum.
std::string datetime_type(DatetimeKind kind) {
  switch (kind) {
    case DatetimeKind::offset_datetime: return "datetime";
    case DatetimeKind::local_datetime: return "datetime-local";
    case DatetimeKind::local_date: return "date-local";
    case DatetimeKind::local_time: return "time-local";
  }
  return "?";
}

json tagged(std::string type, std::string value) {
  return json{{"type", std::move(type)}, {"value", std::move(value)}};
}

json to_json(const Value& value);

json to_json(const Table& table) {
  json object = json::object();
  for (const Entry& entry : table.entries) object[entry.key] = to_json(entry.value);
  return object;
}

// Converts to the corpus's tagged JSON: each scalar becomes {"type", "value"} with the value as a
// string, while arrays and tables become plain JSON arrays and objects.
json to_json(const Value& value) {
  switch (value.kind) {
    case ValueKind::string: return tagged("string", value.as_string());
    case ValueKind::integer: return tagged("integer", std::to_string(value.as_integer()));
    case ValueKind::floating: {
      const double number = value.as_float();
      if (std::isnan(number)) return tagged("float", "nan");
      if (std::isinf(number)) return tagged("float", number > 0 ? "inf" : "-inf");
      std::ostringstream text;
      // 17 significant digits are enough to read back the same double; same_scalar compares floats
      // as numbers, so the exact text does not matter.
      text.precision(17);
      text << number;
      return tagged("float", text.str());
    }
    case ValueKind::boolean: return tagged("bool", value.as_bool() ? "true" : "false");
    case ValueKind::datetime:
      return tagged(datetime_type(value.as_datetime().kind), value.as_datetime().text);
    case ValueKind::array:
    case ValueKind::array_of_tables: {
      json array = json::array();
      for (const Value& element : value.as_array().elements) array.push_back(to_json(element));
      return array;
    }
    case ValueKind::inline_table:
    case ValueKind::table: return to_json(value.as_table());
  }
  return nullptr;
}

// A tagged scalar is an object with exactly two string members, `type` and `value`. A decoded
// table with those keys would hold tagged objects, not strings, so it is not mistaken for a
// scalar.
bool is_tagged_scalar(const json& node) {
  return node.is_object() && node.size() == 2 && node.contains("type") &&
         node.contains("value") && node["type"].is_string() && node["value"].is_string();
}

// Datetimes compare as values: separator and zone letter in upper case, a space separator as
// `T`, and the fraction of a second without trailing zeros.
std::string normalise_datetime(std::string text) {
  // For example, "1979-05-27 07:32:00.500z" becomes "1979-05-27T07:32:00.5Z". A fraction of only
  // zeros, such as ".000", is removed together with its dot.
  for (char& c : text) {
    if (c == 't' || c == ' ') c = 'T';
    if (c == 'z') c = 'Z';
  }
  const std::size_t dot = text.find('.');
  if (dot != std::string::npos) {
    std::size_t end = dot + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // `end` stops after the fraction's digits; `last` backs over trailing zeros but not past the
    // first digit after the dot.
    std::size_t last = end;
    while (last > dot + 1 && text[last - 1] == '0') --last;
    if (last == dot + 1) last = dot;
    text.erase(last, end - last);
  }
  return text;
}

// Integers are compared by value, so forms like "+5" and "5" agree. Floats are parsed and compared
// as numbers, and any NaN equals any NaN. Datetimes are compared after normalising; anything else
// must match as a string.
bool same_scalar(const json& expected, const json& actual) {
  const std::string type = expected["type"];
  if (actual["type"] != type) return false;
  const std::string want = expected["value"];
  const std::string got = actual["value"];
  if (type == "integer") return std::stoll(want) == std::stoll(got);
  if (type == "float") {
    const double a = std::strtod(want.c_str(), nullptr);
    const double b = std::strtod(got.c_str(), nullptr);
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b;
  }
  if (type.starts_with("date") || type.starts_with("time")) {
    return normalise_datetime(want) == normalise_datetime(got);
  }
  return want == got;
}

// Recurses through arrays element by element and through objects key by key, requiring equal
// sizes. An expected node that is neither a tagged scalar, an array nor an object never matches.
bool same(const json& expected, const json& actual) {
  if (is_tagged_scalar(expected)) return is_tagged_scalar(actual) && same_scalar(expected, actual);
  if (expected.is_array()) {
    if (!actual.is_array() || actual.size() != expected.size()) return false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (!same(expected[i], actual[i])) return false;
    }
    return true;
  }
  if (expected.is_object()) {
    if (!actual.is_object() || actual.size() != expected.size()) return false;
    for (const auto& [key, child] : expected.items()) {
      if (!actual.contains(key) || !same(child, actual[key])) return false;
    }
    return true;
  }
  return false;
}

// An absent span passes. Otherwise it needs begin <= end <= size; end == size is allowed, for
// positions at the very end of the text.
bool span_inside(const std::optional<Span>& span, std::size_t size) {
  return !span || (span->begin <= span->end && span->end <= size);
}

bool spans_inside(const Value& value, std::size_t size);

bool spans_inside(const Table& table, std::size_t size) {
  if (!span_inside(table.span, size)) return false;
  for (const Entry& entry : table.entries) {
    // Every key must also cover at least one byte of text.
    if (!span_inside(entry.key_span, size) || entry.key_span.begin == entry.key_span.end) {
      return false;
    }
    if (!spans_inside(entry.value, size)) return false;
  }
  return true;
}

bool spans_inside(const Value& value, std::size_t size) {
  if (!span_inside(value.span, size)) return false;
  if (value.is_table()) return spans_inside(value.as_table(), size);
  if (value.is_array()) {
    for (const Value& element : value.as_array().elements) {
      if (!spans_inside(element, size)) return false;
    }
  }
  return true;
}

// Reads the corpus list. Each `valid/` file must parse, match its JSON and keep every span inside
// the text. Every other file must be refused with an error position inside the text. Failures are
// gathered and reported one by one, not stopping at the first.
TEST(TomlConformance, CorpusDecodesValidAndRefusesInvalid) {
  const std::filesystem::path root = QUILLSPAN_TOML_TEST_DIR;
  const std::filesystem::path list = root / "files-toml-1.0.0";
  // Without the corpus the test is skipped, not failed.
  if (!std::filesystem::exists(list)) {
    GTEST_SKIP() << "TOML conformance corpus not found at " << root.string();
  }
  std::ifstream in(list);
  std::string name;
  std::size_t passed = 0;
  std::vector<std::string> failures;
  while (std::getline(in, name)) {
    if (!name.ends_with(".toml")) continue;
    const std::string text = read_file(root / name);
    const auto result = parse(text);
    std::string failure;
    if (name.starts_with("valid/")) {
      if (!result) {
        failure = "refused: " + result.error().message;
      } else {
        std::filesystem::path expected_path = root / name;
        expected_path.replace_extension(".json");
        const json expected = json::parse(read_file(expected_path));
        const json actual = to_json(result.value());
        if (!same(expected, actual)) {
          failure = "decoded as " + actual.dump();
        } else if (!spans_inside(result.value(), text.size())) {
          failure = "a position lies outside the text";
        }
      }
    } else if (result) {
      failure = "accepted";
    } else if (!span_inside(result.error().span, text.size())) {
      failure = "error position lies outside the text";
    }
    if (failure.empty()) {
      ++passed;
    } else {
      failures.push_back(name + ": " + failure);
    }
  }
  std::cout << passed << " passed, " << failures.size() << " failed\n";
  // Guards against a list whose names yield no passing files, which would otherwise pass silently.
  EXPECT_GT(passed, 0u);
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

}  // namespace
}  // namespace quillspan::toml
