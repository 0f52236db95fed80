// The manifest reader's error: a message, the byte range of the text it concerns and the keys
// under which the failing value was reached; the report that shows it to a user (line, column,
// source excerpt, carets); and the words with which messages name the values they found.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/toml.h"
#include "util/result.h"

namespace quillspan {

// A failure of the TOML reader or of a record reader.
struct ReaderError {
  std::string message;
  std::optional<toml::Span> span;     // byte range in the manifest text, when known
  std::vector<std::string> key_path;  // outermost key first

  friend bool operator==(const ReaderError&, const ReaderError&) = default;
};

template <typename T>
using ReadResult = Result<T, ReaderError>;

// The report of `error` over the manifest `text` it came from. With a position and a text it
// has five lines (head with line and column, gutter, source line, carets, message); otherwise
// the message line alone, followed by "in `a.b`" when the key path is not empty. Every line
// ends with a line feed.
std::string render_reader_report(const ReaderError& error,
                                 std::optional<std::string_view> text = std::nullopt);

// Line and column (both from 1) of byte `offset` in `text`, as the report's head line shows
// them: an offset at or past the end counts from the last byte, the excess added to the column.
struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 1;
};
TextPosition locate_in_text(std::string_view text, std::size_t offset);

// `text` as a double-quoted literal: `"` and `\` escaped with a backslash, \t \r \n \0, and
// \u{hex} for other control and non-printing characters and for combining marks.
std::string quote_text(std::string_view text);

// The shortest decimal form of `number` that reads back the same, never with an exponent,
// ".0" appended when it has no decimal point; "inf", "-inf" and "NaN" for the others.
std::string float_text(double number);

// How a message names a value it found: "string \"x\"", "integer `3`", "floating point `2.0`",
// "boolean `true`", "sequence" (arrays) or "map" (tables and datetimes).
std::string value_kind_name(const toml::Value& value);

// "invalid type: {found}, expected {expecting}", placed at `found`.
ReaderError invalid_type_error(const toml::Value& found, std::string_view expecting);

// "invalid length {count}, expected {expecting}", without a position.
ReaderError invalid_length_error(std::size_t count, std::string_view expecting);

// "missing field `{key}`", without a position.
ReaderError missing_field_error(std::string_view key);

// Gives `error` the position `span` unless it has one already.
void place_error(ReaderError& error, const std::optional<toml::Span>& span);

// The annotation made where a keyed value failed: the error takes the value's position, or
// else the key's, unless it has one already; then `key` goes in front of its key path.
void annotate_key(ReaderError& error, std::string_view key,
                  const std::optional<toml::Span>& value_span,
                  const std::optional<toml::Span>& key_span);

// A syntax or redefinition error of the TOML reader as a reader error.
ReaderError from_parse_error(toml::ParseError error);

}  // namespace quillspan
