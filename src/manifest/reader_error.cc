// The reader error's report and the value names inside reader messages. The report points at
// the first byte of the error's range: it counts lines by line feeds and columns by characters
// (by bytes when the range starts inside a multi-byte character) and marks the range with
// carets clipped to the end of its first line. Value names follow the conventions users know
// from debug-printed literals: quoted, escaped strings and floats that always show a point.
#include "manifest/reader_error.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

#include "util/utf8.h"

namespace quillspan {
namespace {

std::size_t decimal_digits(std::size_t number) {
  std::size_t digits = 1;
  while (number >= 10) {
    number /= 10;
    ++digits;
  }
  return digits;
}

// The text of line `line` (from 1) of `text`, split at line feeds, without the line feed.
std::string_view nth_line(std::string_view text, std::size_t line) {
  std::size_t start = 0;
  for (std::size_t i = 1; i < line; ++i) {
    const std::size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) return {};
    start = feed + 1;
  }
  const std::size_t end = text.find('\n', start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// Characters that a quoted literal shows as \u{...}: control, format, surrogate, private-use,
// unassigned, line and paragraph separators, and every space separator but the ASCII space.
bool is_non_printing(char32_t code_point) {
  if (code_point == U' ') return false;
  switch (u_charType(static_cast<UChar32>(code_point))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return true;
    default:
      return false;
  }
}

void append_unicode_escape(std::string& out, char32_t code_point) {
  std::array<char, 8> digits{};
  const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(),
                                       static_cast<std::uint32_t>(code_point), 16);
  check(ec == std::errc(), "a code point fits in eight hexadecimal digits");
  out += "\\u{";
  out.append(digits.data(), end);
  out += '}';
}

}  // namespace

TextPosition locate_in_text(std::string_view text, std::size_t offset) {
  if (text.empty()) return {1, offset + 1};
  const std::size_t index = std::min(offset, text.size() - 1);
  const std::size_t beyond = offset - index;
  // The byte at `index` belongs to the line that starts after the last line feed before it;
  // a line feed itself belongs to the line it ends.
  const std::size_t feed = index == 0 ? std::string_view::npos : text.rfind('\n', index - 1);
  const std::size_t line_start = feed == std::string_view::npos ? 0 : feed + 1;
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(
              text.begin(), text.begin() + static_cast<std::ptrdiff_t>(line_start), '\n'));
  const std::string_view upto = text.substr(line_start, index - line_start + 1);
  const std::size_t column =
      utf8::is_valid(upto) ? utf8::count_chars(upto) : index - line_start + 1;
  return {line, column + beyond};
}

// [impl->REQ-MANIFEST-SYNTAX]
std::string render_reader_report(const ReaderError& error, std::optional<std::string_view> text) {
  std::string out;
  if (error.span && text) {
    const TextPosition at = locate_in_text(*text, error.span->begin);
    const std::string_view source_line = nth_line(*text, at.line);
    const std::size_t range =
        error.span->end > error.span->begin ? error.span->end - error.span->begin : 0;
    // Marks stop at the end of the line; when the line has nothing left, one mark still shows.
    const std::size_t room =
        source_line.size() + 1 > at.column ? source_line.size() + 1 - at.column : 0;
    const std::size_t carets = std::max<std::size_t>(1, std::min(range, room));
    const std::string gutter(decimal_digits(at.line) + 1, ' ');

    out += "TOML parse error at line " + std::to_string(at.line) + ", column " +
           std::to_string(at.column) + "\n";
    out += gutter + "|\n";
    out += std::to_string(at.line) + " | ";
    out += source_line;
    out += '\n';
    out += gutter + "|" + std::string(at.column, ' ') + std::string(carets, '^') + "\n";
    out += error.message + "\n";
    return out;
  }
  out += error.message + "\n";
  if (!error.key_path.empty()) {
    out += "in `";
    for (std::size_t i = 0; i < error.key_path.size(); ++i) {
      if (i > 0) out += '.';
      out += error.key_path[i];
    }
    out += "`\n";
  }
  return out;
}

std::string quote_text(std::string_view text) {
  std::string out = "\"";
  std::size_t pos = 0;
  while (pos < text.size()) {
    const utf8::Decoded decoded = utf8::decode_at(text, pos);
    const char32_t c = decoded.code_point;
    switch (c) {
      case U'\0':
        out += "\\0";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'"':
        out += "\\\"";
        break;
      default:
        if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND) ||
            is_non_printing(c)) {
          append_unicode_escape(out, c);
        } else if (decoded.valid) {
          out.append(text.substr(pos, decoded.length));
        } else {
          utf8::append(out, c);  // U+FFFD for an ill-formed sequence
        }
    }
    pos += decoded.length;
  }
  out += '"';
  return out;
}

std::string float_text(double number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number < 0 ? "-inf" : "inf";
  // The shortest round-trip digits come from the scientific form ("d.ddde±x"); they are then
  // laid out without an exponent, padded with zeros, never with more digits than that.
  std::array<char, 64> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                       std::chars_format::scientific);
  check(ec == std::errc(), "a double's scientific form fits the buffer");
  const std::string_view scientific(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  const std::size_t e = scientific.find('e');
  std::string out;
  std::string digits;
  for (const char c : scientific.substr(0, e)) {
    if (c == '-') {
      out += '-';
    } else if (c != '.') {
      digits += c;
    }
  }
  int exponent = 0;
  std::string_view exponent_text = scientific.substr(e + 1);
  if (!exponent_text.empty() && exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  // The decimal point stands after `point` digits.
  const long point = 1L + exponent;
  const long count = static_cast<long>(digits.size());
  if (point <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (point >= count) {
    out += digits + std::string(static_cast<std::size_t>(point - count), '0') + ".0";
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." +
           digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

std::string value_kind_name(const toml::Value& value) {
  switch (value.kind) {
    case toml::ValueKind::string:
      return "string " + quote_text(value.as_string());
    case toml::ValueKind::integer:
      return "integer `" + std::to_string(value.as_integer()) + "`";
    case toml::ValueKind::floating:
      return "floating point `" + float_text(value.as_float()) + "`";
    case toml::ValueKind::boolean:
      return std::string("boolean `") + (value.as_bool() ? "true" : "false") + "`";
    case toml::ValueKind::array:
    case toml::ValueKind::array_of_tables:
      return "sequence";
    case toml::ValueKind::datetime:
    case toml::ValueKind::inline_table:
    case toml::ValueKind::table:
      return "map";
  }
  invariant_failure("unknown TOML value kind");
}

ReaderError invalid_type_error(const toml::Value& found, std::string_view expecting) {
  return ReaderError{
      "invalid type: " + value_kind_name(found) + ", expected " + std::string(expecting),
      found.span,
      {}};
}

ReaderError invalid_length_error(std::size_t count, std::string_view expecting) {
  return ReaderError{
      "invalid length " + std::to_string(count) + ", expected " + std::string(expecting),
      std::nullopt,
      {}};
}

ReaderError missing_field_error(std::string_view key) {
  return ReaderError{"missing field `" + std::string(key) + "`", std::nullopt, {}};
}

void place_error(ReaderError& error, const std::optional<toml::Span>& span) {
  if (!error.span) error.span = span;
}

void annotate_key(ReaderError& error, std::string_view key,
                  const std::optional<toml::Span>& value_span,
                  const std::optional<toml::Span>& key_span) {
  place_error(error, value_span);
  place_error(error, key_span);
  std::vector<std::string> path;
  path.reserve(error.key_path.size() + 1);
  path.emplace_back(key);
  for (std::string& inner : error.key_path) path.push_back(std::move(inner));
  error.key_path = std::move(path);
}

ReaderError from_parse_error(toml::ParseError error) {
  return ReaderError{std::move(error.message), error.span, {}};
}

}  // namespace quillspan
