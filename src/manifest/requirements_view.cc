// Reads only `requirements` from a manifest text: each entry by key (id and title), by
// position (a two-element array) or, for a datetime, as a table holding no id. Errors carry
// the position of the offending value and the key path `requirements`, like the full reader's.
#include "manifest/requirements_view.h"

#include <utility>

#include "manifest/raw_manifest.h"
#include "manifest/toml.h"

namespace quillspan {
namespace {

constexpr std::string_view k_requirements_key = "requirements";

// Only `id` and `title` are read, each through read_text_value, and the first non-string value
// ends the reading with its own error and position. A missing `id` gives "missing field `id`" with
// no position, which read_req_list then sets to the entry's span; a missing `title` stays absent.
ReadResult<Req> read_req_table(const toml::Table& table) {
  std::optional<std::string> id;
  std::optional<std::string> title;
  for (const toml::Entry& entry : table.entries) {
    if (entry.key != "id" && entry.key != "title") continue;
    ReadResult<std::string> text = read_text_value(entry.value);
    if (!text) return unexpected(std::move(text).error());
    (entry.key == "id" ? id : title) = std::move(text).value();
  }
  if (!id) return unexpected(missing_field_error("id"));
  return Req{std::move(*id), std::move(title)};
}

// Element 0 is the id and element 1 the title, so here the title is required. `[]` fails with
// "invalid length 0" and `["REQ-A"]` reads the id, then fails with "invalid length 1, expected
// struct Req with 2 elements"; elements past the second are not read.
ReadResult<Req> read_req_seq(const std::vector<toml::Value>& elements) {
  constexpr std::string_view k_expecting = "struct Req with 2 elements";
  if (elements.empty()) return unexpected(invalid_length_error(0, k_expecting));
  ReadResult<std::string> id = read_text_value(elements[0]);
  if (!id) return unexpected(std::move(id).error());
  if (elements.size() < 2) return unexpected(invalid_length_error(1, k_expecting));
  ReadResult<std::string> title = read_text_value(elements[1]);
  if (!title) return unexpected(std::move(title).error());
  return Req{std::move(id).value(), std::move(title).value()};
}

ReadResult<Req> read_req_by_kind(const toml::Value& value) {
  switch (value.kind) {
    case toml::ValueKind::table:
    case toml::ValueKind::inline_table:
      return read_req_table(value.as_table());
    case toml::ValueKind::array:
    case toml::ValueKind::array_of_tables:
      return read_req_seq(value.as_array().elements);
    case toml::ValueKind::datetime:
      // A datetime reads as a table whose one key is not `id`.
      return unexpected(missing_field_error("id"));
    case toml::ValueKind::string:
    case toml::ValueKind::integer:
    case toml::ValueKind::floating:
    case toml::ValueKind::boolean:
      break;
  }
  // Scalars end here, e.g. `3` gives "invalid type: integer `3`, expected struct Req", placed at
  // the value.
  return unexpected(invalid_type_error(value, "struct Req"));
}

ReadResult<std::vector<Req>> read_req_list(const toml::Value& value) {
  // Both array kinds pass; a table given for `requirements` fails with "expected a sequence".
  if (!value.is_array()) return unexpected(invalid_type_error(value, "a sequence"));
  std::vector<Req> requirements;
  for (const toml::Value& element : value.as_array().elements) {
    ReadResult<Req> req = read_req_by_kind(element);
    if (!req) {
      ReaderError error = std::move(req).error();
      // Errors that already have a position, such as a bad `id` value's, keep it; length and
      // missing-field errors take the failing element's span.
      place_error(error, element.span);
      return unexpected(std::move(error));
    }
    requirements.push_back(std::move(req).value());
  }
  return requirements;
}

}  // namespace

ReadResult<Raw> deserialize_raw(std::string_view text) {
  Result<toml::Table, toml::ParseError> document = toml::parse(text);
  if (!document) return unexpected(from_parse_error(std::move(document).error()));
  Raw raw;
  for (const toml::Entry& entry : document.value().entries) {
    if (entry.key != k_requirements_key) continue;
    ReadResult<std::vector<Req>> requirements = read_req_list(entry.value);
    if (!requirements) {
      ReaderError error = std::move(requirements).error();
      // The error takes the value's position, else the key's, and gains `requirements` as its
      // outermost key path.
      annotate_key(error, entry.key, entry.value.span, entry.key_span);
      return unexpected(std::move(error));
    }
    raw.requirements = std::move(requirements).value();
  }
  // A text without `requirements` yields an empty list.
  return raw;
}

}  // namespace quillspan
