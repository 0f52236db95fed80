// The reader error's report (line and column, gutter, carets) and the value names inside
// reader messages (quoted strings, floats, kinds).
#include "manifest/reader_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace quillspan {
namespace {

// Builds an error with a byte span [begin, end) and an empty key path, so the report has no "in
// `...`" line; the message defaults to "bad value", which every report below ends with.
ReaderError error_at(std::size_t begin, std::size_t end, std::string message = "bad value") {
  return ReaderError{std::move(message), toml::Span{begin, end}, {}};
}

// [unit->REQ-MANIFEST-SYNTAX]
TEST(ReaderReport, FiveLinesPointAtTheValue) {
  const std::string text = "# quillspan\n[placement]\nmodule_banner = true\n";
  const std::size_t begin = text.find("true");
  // The report has five lines: the position header, an empty gutter row, the numbered source line,
  // the caret row with one caret per byte of the span (4 here), and the message.
  EXPECT_EQ(
      render_reader_report(
          error_at(begin, begin + 4, "invalid type: boolean `true`, expected a string"), text),
      "TOML parse error at line 3, column 17\n"
      "  |\n"
      "3 | module_banner = true\n"
      "  |                 ^^^^\n"
      "invalid type: boolean `true`, expected a string\n");
}

TEST(ReaderReport, GutterWidensWithTheLineNumber) {
  std::string text;
  for (int i = 0; i < 9; ++i) text += "# filler\n";
  const std::size_t line_10 = text.size();
  text += "x = 1\n";
  for (int i = 0; i < 89; ++i) text += "# filler\n";
  const std::size_t line_100 = text.size();
  text += "y = 2\n";
  EXPECT_EQ(render_reader_report(error_at(line_10 + 4, line_10 + 5), text),
            "TOML parse error at line 10, column 5\n"
            "   |\n"
            "10 | x = 1\n"
            "   |     ^\n"
            "bad value\n");
  EXPECT_EQ(render_reader_report(error_at(line_100, line_100 + 1), text),
            "TOML parse error at line 100, column 1\n"
            "    |\n"
            "100 | y = 2\n"
            "    | ^\n"
            "bad value\n");
}

TEST(ReaderReport, CaretsStopAtTheEndOfTheFirstLine) {
  const std::string text = "roots = ['a',\n  'b']\n";
  EXPECT_EQ(render_reader_report(error_at(8, text.size() - 1), text),
            "TOML parse error at line 1, column 9\n"
            "  |\n"
            "1 | roots = ['a',\n"
            "  |         ^^^^^\n"
            "bad value\n");
}

TEST(ReaderReport, ErrorAtTheEndOfTheTextShowsOneCaretPastTheLastByte) {
  const std::string text = "roots = [";
  // An empty span at offset 9, which equals the text size, gives column 10, one past the last
  // byte. The echoed line gains a newline that the text lacks.
  EXPECT_EQ(render_reader_report(error_at(text.size(), text.size()), text),
            "TOML parse error at line 1, column 10\n"
            "  |\n"
            "1 | roots = [\n"
            "  |          ^\n"
            "bad value\n");
}

TEST(ReaderReport, EmptyRangeStillShowsOneCaret) {
  // A zero-width span still gets one caret at its start, here offset 2, which is column 3.
  EXPECT_EQ(render_reader_report(error_at(2, 2), "abc"),
            "TOML parse error at line 1, column 3\n"
            "  |\n"
            "1 | abc\n"
            "  |   ^\n"
            "bad value\n");
}

TEST(ReaderReport, CarriageReturnStaysInTheSourceLine) {
  const std::string text = "a = 1\r\nb = x\r\n";
  EXPECT_EQ(render_reader_report(error_at(11, 12), text),
            "TOML parse error at line 2, column 5\n"
            "  |\n"
            "2 | b = x\r\n"
            "  |     ^\n"
            "bad value\n");
}

TEST(ReaderReport, WithoutPositionShowsTheMessageAndKeyPath) {
  ReaderError error{"missing field `id`", std::nullopt, {"requirements", "title"}};
  // With no span, the report is just the message, followed by an "in" line with the key path
  // joined by dots if the path is not empty.
  EXPECT_EQ(render_reader_report(error, "text"), "missing field `id`\nin `requirements.title`\n");
  error.key_path.clear();
  EXPECT_EQ(render_reader_report(error, "text"), "missing field `id`\n");
  // A position without the text it belongs to cannot be shown either.
  EXPECT_EQ(render_reader_report(ReaderError{"m", toml::Span{0, 1}, {"scan"}}), "m\nin `scan`\n");
}

TEST(LocateInText, CountsCharactersOrBytesAsTheLineAllows) {
  struct Case {
    std::string text;
    std::size_t offset;
    std::size_t line;
    std::size_t column;
  };
  // "\xc3\xa9 \xc3\xa9" at offset 3 expects column 4, which is the byte offset plus one; counting
  // characters would give 3. "ab" at offset 5 gives 5 + 1 = 6. An offset just past a final newline
  // stays on the last line.
  const Case cases[] = {
      {"abc", 0, 1, 1},
      {"a\nbc", 3, 2, 2},
      {"a\n", 1, 1, 2},                    // a line feed belongs to the line it ends
      {"a = \"\xc3\xa9\" true", 9, 1, 9},  // é counts as one character
      {"\xc3\xa9 \xc3\xa9", 3, 1, 4},      // starts inside é's bytes: the byte offset
      {"ab", 5, 1, 6},                     // past the end: from the last byte
      {"ab\n", 3, 1, 4},
      {"", 0, 1, 1},
  };
  for (const Case& c : cases) {
    // Labels each failure with the text and offset, so one failing case can be told from the
    // others.
    SCOPED_TRACE(c.text + " @" + std::to_string(c.offset));
    const TextPosition at = locate_in_text(c.text, c.offset);
    EXPECT_EQ(at.line, c.line);
    EXPECT_EQ(at.column, c.column);
  }
}

TEST(QuoteText, EscapesLikeADebugLiteral) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"src", "\"src\""},
      {"", "\"\""},
      {"a\"b\\c'd", "\"a\\\"b\\\\c'd\""},
      {std::string("\t\r\n\0", 4), "\"\\t\\r\\n\\0\""},
      {"\x1b\x7f", "\"\\u{1b}\\u{7f}\""},
      {"a b", "\"a b\""},
      {"\xc2\xa0", "\"\\u{a0}\""},  // no-break space: a space other than ' '
      {"\xc2\xad", "\"\\u{ad}\""},  // soft hyphen: format character
      {"\xe2\x80\xa8\xe2\x80\xa9", "\"\\u{2028}\\u{2029}\""},
      {"\xee\x80\x80", "\"\\u{e000}\""},  // private use
      {"\xcd\xb8", "\"\\u{378}\""},       // unassigned
      {"e\xcc\x81", "\"e\\u{301}\""},     // combining acute accent
      {"\xe2\x80\x8d", "\"\\u{200d}\""},  // zero width joiner
      {"\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80", "\"\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(quote_text(c.text), c.quoted);
  }
}

// Floats are always written in fixed notation, never with an exponent, and always with a point:
// integral values gain ".0". Negative zero keeps its sign, infinities are written "inf"/"-inf",
// and NaN is "NaN" whatever its sign.
TEST(FloatText, ShortestFixedFormWithAPoint) {
  struct Case {
    double number;
    std::string text;
  };
  const Case cases[] = {
      {2.0, "2.0"},
      {1e3, "1000.0"},
      {0.1, "0.1"},
      {-1.5, "-1.5"},
      {-0.0, "-0.0"},
      {1.5e-7, "0.00000015"},
      {1e21, "1000000000000000000000.0"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "NaN"},
      {-std::nan(""), "NaN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(float_text(c.number), c.text);
  }
  // 1e300 is written out in full: a 1, 300 zeros and ".0".
  EXPECT_EQ(float_text(1e300), "1" + std::string(300, '0') + ".0");
  // The smallest subnormal gives 323 zeros and then one 5, the shortest digits that read back as
  // the same double, not its exact binary expansion.
  EXPECT_EQ(float_text(5e-324), "0." + std::string(323, '0') + "5");
}

// Names are a kind plus the value for scalars: strings go through quote_text, while integers,
// floats and booleans appear in backticks. Both array kinds read "sequence"; both table kinds and
// also datetimes read "map".
TEST(ValueKindName, NamesEachKind) {
  toml::Array array;
  array.elements.push_back(toml::Value::make_integer(1));
  struct Case {
    toml::Value value;
    std::string name;
  };
  Case cases[] = {
      {toml::Value::make_string("a\"b"), "string \"a\\\"b\""},
      {toml::Value::make_integer(31), "integer `31`"},
      {toml::Value::make_integer(-7), "integer `-7`"},
      {toml::Value::make_float(2.0), "floating point `2.0`"},
      {toml::Value::make_bool(false), "boolean `false`"},
      {toml::Value::make_array(toml::ValueKind::array, toml::Array{}), "sequence"},
      {toml::Value::make_array(toml::ValueKind::array_of_tables, toml::Array{}), "sequence"},
      {toml::Value::make_table(toml::ValueKind::inline_table, toml::Table{}), "map"},
      {toml::Value::make_table(toml::ValueKind::table, toml::Table{}), "map"},
      {toml::Value::make_datetime(toml::Datetime{toml::DatetimeKind::local_date, "2024-01-01"}),
       "map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(value_kind_name(c.value), c.name);
  }
}

TEST(ReaderErrorAnnotation, KeepsTheInnermostPositionAndPrependsKeys) {
  // A missing-field error starts with no span and an empty key path.
  ReaderError error = missing_field_error("id");
  // Each call prepends its key to the path. An error without a span takes the value's span, or the
  // key's span when the value has none; an error that already has a span keeps it, so the
  // innermost position wins.
  annotate_key(error, "title", std::nullopt, toml::Span{3, 8});
  EXPECT_EQ(error.span, (toml::Span{3, 8}));  // no value position: the key's
  // The error already holds {3, 8} from the inner key, so these outer spans are ignored and only
  // "requirements" is prepended.
  annotate_key(error, "requirements", toml::Span{0, 20}, toml::Span{0, 12});
  EXPECT_EQ(error.span, (toml::Span{3, 8}));
  EXPECT_EQ(error.key_path, (std::vector<std::string>{"requirements", "title"}));
}

}  // namespace
}  // namespace quillspan
