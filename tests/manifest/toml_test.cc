// The TOML reader beyond plain conformance: the positions it hands out, the order and origin of
// table entries, the exact redefinition messages, syntax errors with their positions, and input
// that must be refused without crashing (deep nesting, huge numbers, bad bytes).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "manifest/toml.h"

namespace quillspan::toml {
namespace {

std::string_view slice(std::string_view text, Span span) {
  // Span offsets are bytes, with `end` exclusive.
  return text.substr(span.begin, span.end - span.begin);
}

// Follows a path of keys from the root; "#N" steps into element N of an array.
const Value* lookup(const Table& root, const std::vector<std::string>& path) {
  // `value` starts null, so a path that begins with "#N" finds nothing.
  const Table* table = &root;
  const Value* value = nullptr;
  for (const std::string& step : path) {
    if (step.starts_with("#")) {
      if (value == nullptr || !value->is_array()) return nullptr;
      const auto& elements = value->as_array().elements;
      const std::size_t index = std::stoul(step.substr(1));
      if (index >= elements.size()) return nullptr;
      value = &elements[index];
    } else {
      if (table == nullptr) return nullptr;
      value = table->find(step);
      if (value == nullptr) return nullptr;
    }
    // Key steps are only possible right after a table value; after an array or scalar, `table` is
    // null and the next key step returns null.
    table = value->is_table() ? &value->as_table() : nullptr;
  }
  return value;
}

// On failure it records the parser's message and returns an empty table so the caller can go on.
Table parse_ok(std::string_view text) {
  auto result = parse(text);
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message);
  if (!result) return Table{};
  return std::move(result).value();
}

TEST(TomlReader, ValuePositionsCoverExactlyTheirText) {
  struct Case {
    std::string document;
    std::vector<std::string> path;
    ValueKind kind;
    std::string expected_text;
  };
  // A span covers the value as written: quotes and escapes included, trailing spaces and comments
  // excluded, and the sign and underscores of numbers kept. Header tables span their header. An
  // array of tables spans its first `[[r]]` header, while each element spans its own.
  const std::vector<Case> cases = {
      {"a = \"x\\ty\"  # c\n", {"a"}, ValueKind::string, "\"x\\ty\""},
      {"a = 'lit'", {"a"}, ValueKind::string, "'lit'"},
      {"a = \"\"\"\nline\n\"\"\"\n", {"a"}, ValueKind::string, "\"\"\"\nline\n\"\"\""},
      {"a = '''x''''\n", {"a"}, ValueKind::string, "'''x''''"},
      {"a = 0x1F\n", {"a"}, ValueKind::integer, "0x1F"},
      {"a = -1_000 ", {"a"}, ValueKind::integer, "-1_000"},
      {"a = 1e3", {"a"}, ValueKind::floating, "1e3"},
      {"a = -inf", {"a"}, ValueKind::floating, "-inf"},
      {"a=true#c", {"a"}, ValueKind::boolean, "true"},
      {"a = 1979-05-27 07:32:00Z\n", {"a"}, ValueKind::datetime, "1979-05-27 07:32:00Z"},
      {"a = 07:32:00.25\n", {"a"}, ValueKind::datetime, "07:32:00.25"},
      {"a = [ 1,\n  [2] , ] # c\n", {"a"}, ValueKind::array, "[ 1,\n  [2] , ]"},
      {"a = [ 1,\n  [2] , ]\n", {"a", "#1"}, ValueKind::array, "[2]"},
      {"a = { b = 1, c = { d = 'x' } }\n", {"a"}, ValueKind::inline_table,
       "{ b = 1, c = { d = 'x' } }"},
      {"a = { b = 1, c = { d = 'x' } }\n", {"a", "c"}, ValueKind::inline_table, "{ d = 'x' }"},
      {"a = { b = 1, c = { d = 'x' } }\n", {"a", "c", "d"}, ValueKind::string, "'x'"},
      {"x = 1\n[ t . u ]  # c\nk = 2\n", {"t", "u"}, ValueKind::table, "[ t . u ]"},
      {"[[r]]\nid = 1\n[[ r ]]\nid = 2\n", {"r", "#1"}, ValueKind::table, "[[ r ]]"},
      {"[[r]]\nid = 1\n[[ r ]]\nid = 2\n", {"r", "#1", "id"}, ValueKind::integer, "2"},
      {"[[r]]\nid = 1\n[[ r ]]\nid = 2\n", {"r"}, ValueKind::array_of_tables, "[[r]]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const Table root = parse_ok(c.document);
    const Value* value = lookup(root, c.path);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->kind, c.kind);
    ASSERT_TRUE(value->span.has_value());
    EXPECT_EQ(slice(c.document, *value->span), c.expected_text);
  }
}

// "\"my key\"" is 8 bytes, so its key span is {0, 8}, quotes included; `1` is at offset 11, and
// `[t]` covers 13 to 16.
TEST(TomlReader, KeyPositionsAndByteOffsets) {
  const std::string document = "\"my key\" = 1\n[t]\n a . 'b' = 2\n";
  const Table root = parse_ok(document);
  ASSERT_EQ(root.entries.size(), 2u);
  EXPECT_EQ(root.entries[0].key, "my key");
  EXPECT_EQ(root.entries[0].key_span, (Span{0, 8}));
  EXPECT_EQ(root.entries[0].value.span, (Span{11, 12}));
  const Table& t = root.entries[1].value.as_table();
  EXPECT_EQ(t.span, (Span{13, 16}));
  const Entry& a = t.entries.at(0);
  EXPECT_EQ(slice(document, a.key_span), "a");
  // The dotted prefix `a` creates a table with dotted origin and no value span of its own; `'b'`
  // keeps its quotes in key_span while `key` holds "b".
  EXPECT_EQ(a.value.as_table().origin, TableOrigin::dotted);
  EXPECT_FALSE(a.value.span.has_value());
  const Entry& b = a.value.as_table().entries.at(0);
  EXPECT_EQ(b.key, "b");
  EXPECT_EQ(slice(document, b.key_span), "'b'");
}

TEST(TomlReader, EntriesKeepDocumentOrderAndTablesTheirOrigin) {
  const std::string document =
      "x = 1\n"
      "[b.c]\n"
      "[a]\n"
      "[b]\n"
      "y = 2\n"
      "[p.q]\n"
      "[[arr]]\n"
      "d.e = 3\n"
      "[[arr]]\n"
      "i = { j = 1 }\n";
  const Table root = parse_ok(document);
  EXPECT_EQ(root.origin, TableOrigin::root);
  std::vector<std::string> keys;
  for (const Entry& entry : root.entries) keys.push_back(entry.key);
  // Root entries follow first appearance: `b` is created by `[b.c]` before `[a]`, so it comes
  // second.
  EXPECT_EQ(keys, (std::vector<std::string>{"x", "b", "a", "p", "arr"}));

  // b was made implicitly by [b.c], then given its own header: first place, header origin.
  const Table& b = root.find("b")->as_table();
  EXPECT_EQ(b.origin, TableOrigin::header);
  EXPECT_EQ(slice(document, *b.span), "[b]");
  // "x = 1\n" and "[b.c]\n" are 6 bytes each and "[a]\n" is 4, so 16 is where `[b]` starts. The
  // span moves to the explicit header, while the entry keeps its place.
  EXPECT_EQ(b.span->begin, 16u);
  // `c`, added through `[b.c]`, stays ahead of `y`, which is added after the `[b]` header.
  EXPECT_EQ(b.entries.at(0).key, "c");
  EXPECT_EQ(b.entries.at(1).key, "y");

  const Value& p = *root.find("p");
  // `p` exists only because of `[p.q]`, so it is implicit and has no span at all.
  EXPECT_EQ(p.as_table().origin, TableOrigin::implicit);
  EXPECT_FALSE(p.span.has_value());
  EXPECT_FALSE(p.as_table().span.has_value());

  const Value& arr = *root.find("arr");
  ASSERT_EQ(arr.kind, ValueKind::array_of_tables);
  ASSERT_EQ(arr.as_array().elements.size(), 2u);
  const Value& second = arr.as_array().elements[1];
  EXPECT_EQ(second.as_table().origin, TableOrigin::array_element);
  // For an array element, the Value and its Table share one span, the element's own `[[arr]]`
  // header; the second header is the one found after "d.e".
  EXPECT_EQ(second.span, second.as_table().span);
  EXPECT_EQ(second.span->begin, document.find("[[arr]]", document.find("d.e")));
  EXPECT_EQ(lookup(root, {"arr", "#0", "d"})->as_table().origin, TableOrigin::dotted);
  const Value& inline_value = *lookup(root, {"arr", "#1", "i"});
  EXPECT_EQ(inline_value.kind, ValueKind::inline_table);
  EXPECT_EQ(inline_value.as_table().origin, TableOrigin::inline_table);
}

TEST(TomlReader, DecodesScalars) {
  const std::string document =
      "s = \"tab\\t quote\\\" \\u00e9 \\U0001F600\"\n"
      "ml = \"\"\"\n  one \\\n    two \\  \n\n  three\"\"\"\n"
      "lit = 'C:\\path'\n"
      "hex = 0xDEAD_beef\n"
      "oct = 0o755\n"
      "bin = 0b1010\n"
      "zero = -0\n"
      "big = -9223372036854775808\n"
      "f = 6.626e-34\n"
      "u = 1_000.5\n"
      "n = -nan\n"
      "dt = 1979-05-27t07:32:00.5z\n"
      "dt2 = 1979-05-27 07:32:00-07:00\n"
      "ld = 2000-02-29\n"
      "ldt = 1979-05-27T07:32:00\n";
  // Escapes decode to UTF-8. In the multi-line string the first newline is dropped, and a
  // line-ending backslash eats the newline and the whitespace after it, which gives "  one two
  // three". Integers take bases and underscores, "-0" is 0, INT64_MIN is accepted, and "-nan" is a
  // NaN.
  const Table root = parse_ok(document);
  EXPECT_EQ(root.find("s")->as_string(), "tab\t quote\" \xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(root.find("ml")->as_string(), "  one two three");
  EXPECT_EQ(root.find("lit")->as_string(), "C:\\path");
  EXPECT_EQ(root.find("hex")->as_integer(), 0xDEADBEEF);
  EXPECT_EQ(root.find("oct")->as_integer(), 0755);
  EXPECT_EQ(root.find("bin")->as_integer(), 10);
  EXPECT_EQ(root.find("zero")->as_integer(), 0);
  EXPECT_EQ(root.find("big")->as_integer(), INT64_MIN);
  EXPECT_DOUBLE_EQ(root.find("f")->as_float(), 6.626e-34);
  EXPECT_DOUBLE_EQ(root.find("u")->as_float(), 1000.5);
  EXPECT_TRUE(std::isnan(root.find("n")->as_float()));
  struct Expected {
    const char* key;
    DatetimeKind kind;
    const char* text;
  };
  // Datetime text is normalised: `t` and `z` are upper-cased and a space separator becomes `T`,
  // while the fraction ".5" and the offset "-07:00" are kept as written.
  for (const Expected& e : {Expected{"dt", DatetimeKind::offset_datetime, "1979-05-27T07:32:00.5Z"},
                            Expected{"dt2", DatetimeKind::offset_datetime,
                                     "1979-05-27T07:32:00-07:00"},
                            Expected{"ld", DatetimeKind::local_date, "2000-02-29"},
                            Expected{"ldt", DatetimeKind::local_datetime, "1979-05-27T07:32:00"}}) {
    SCOPED_TRACE(e.key);
    const Datetime& datetime = root.find(e.key)->as_datetime();
    EXPECT_EQ(datetime.kind, e.kind);
    EXPECT_EQ(datetime.text, e.text);
  }
}

struct ErrorCase {
  std::string document;
  std::string message;
  std::string marked;  // the text under the error's position
};

// Each case must be refused with exactly this message and with a span whose text equals `marked`.
void expect_errors(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.document);
    const auto result = parse(c.document);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, c.message);
    ASSERT_TRUE(result.error().span.has_value());
    EXPECT_EQ(slice(c.document, *result.error().span), c.marked);
  }
}

// Duplicates name the table path, or "document root" at the top; inside inline tables no location
// is given. Quoted keys keep their quotes in the path. The span marks the second definition: its
// key, its whole dotted key, or its header. Extending a non-table names that value's type.
TEST(TomlReader, RedefinitionsAreRefusedWithTheirTexts) {
  expect_errors({
      {"[scan]\ngit = 'a'\ngit = 'b'\n", "duplicate key `git` in table `scan`", "git"},
      {"[placement]\nenforce = 'on'\n[placement]\n", "duplicate key `placement` in document root",
       "[placement]"},
      {"scan.git = 'off'\n[scan]\n", "duplicate key `scan` in document root", "[scan]"},
      {"scan = { git = 'off' }\n[scan]\n", "duplicate key `scan` in document root", "[scan]"},
      {"[scan]\nextensions = {}\n[scan.extensions]\n", "duplicate key `extensions` in table `scan`",
       "[scan.extensions]"},
      {"requirements = []\n[[requirements]]\n", "duplicate key `requirements` in document root",
       "[[requirements]]"},
      {"[[tbl]]\n[tbl]\n", "duplicate key `tbl` in document root", "[tbl]"},
      {"[tbl]\n[[tbl]]\n", "duplicate key `tbl` in document root", "[[tbl]]"},
      {"a = 1\na = 2\n", "duplicate key `a` in document root", "a"},
      {"a.b = 1\na.b = 2\n", "duplicate key `b` in table `a`", "a.b"},
      {"[[requirements]]\nid = 'A'\nid = 'B'\n", "duplicate key `id` in table `requirements`", "id"},
      {"[t.\"x y\"]\nk = 1\nk = 2\n", "duplicate key `k` in table `t.\"x y\"`", "k"},
      {"[fruit]\napple.color = 'red'\n[fruit.apple]\n", "duplicate key `apple` in table `fruit`",
       "[fruit.apple]"},
      {"[a.b.c]\nz = 9\n[a]\nb.c.t = 1\n", "duplicate key `c` in table `a.b`", "b.c.t"},
      {"a = { b = 1, b = 2 }\n", "duplicate key `b`", "b"},
      {"a = [{ b = { c = 1, c = 2 } }]\n", "duplicate key `c`", "c"},
      {"a = 1\na.b = 2\n", "dotted key `a.b` attempted to extend non-table type (integer)", "a.b"},
      {"a = 'x'\na.b = 2\n", "dotted key `a.b` attempted to extend non-table type (string)", "a.b"},
      {"a = {}\na.b = 1\n", "dotted key `a.b` attempted to extend non-table type (inline table)",
       "a.b"},
      {"a = { k = 1, k.name = 'j' }\n",
       "dotted key `k.name` attempted to extend non-table type (integer)", "k.name"},
      {"a = [1]\n[a.b]\n", "dotted key `a.b` attempted to extend non-table type (array)", "[a.b]"},
      {"[[a.b]]\n[a]\nb.y = 2\n",
       "dotted key `b.y` attempted to extend non-table type (array of tables)", "b.y"},
  });
}

TEST(TomlReader, DuplicateKeyErrorPointsAtTheSecondDefinition) {
  const std::string document = "[scan]\ngit = 'a'\ngit = 'b'\n";
  const auto result = parse(document);
  ASSERT_FALSE(result.has_value());
  // rfind picks the second `git`, confirming that the span marks the redefinition, not the first
  // one.
  EXPECT_EQ(result.error().span, (Span{document.rfind("git"), document.rfind("git") + 3}));
}

TEST(TomlReader, ExtendingTablesTheWaysTomlAllows) {
  // These are the extensions allowed: more dotted keys on one dotted table, a new header table
  // below a dotted one, a header for a table that was only implicit, and a `[list.sub]` under each
  // `[[list]]` element separately.
  const Table root = parse_ok(
      "a.b = 1\na.c = 2\n"
      "[fruit]\napple.color = 'red'\n[fruit.apple.texture]\nsmooth = true\n"
      "[x.y.z]\n[x]\nw = 1\n"
      "[[list]]\n[list.sub]\n[[list]]\n[list.sub]\n");
  EXPECT_EQ(lookup(root, {"a", "c"})->as_integer(), 2);
  EXPECT_TRUE(lookup(root, {"fruit", "apple", "texture", "smooth"})->as_bool());
  // `x` holds the implicit `y` from `[x.y.z]` and the `w` added under its own header, so it has 2
  // entries.
  EXPECT_EQ(lookup(root, {"x"})->as_table().entries.size(), 2u);
  EXPECT_EQ(lookup(root, {"list"})->as_array().elements.size(), 2u);
}

TEST(TomlReader, SyntaxErrorsSayWhatWasExpectedAndWhere) {
  // An error at the very end of the text, as in "a =", has an empty span. For an unquoted word
  // only its first byte is marked, and a missing newline is marked on the `\n` itself.
  expect_errors({
      {"a = \"abc\nb = 1\n", "unterminated string", "\"abc"},
      {"a = \"\"\"abc\n", "unterminated multi-line string", "\"\"\""},
      {"a 1\n", "expected `=` after the key", "1"},
      {"a = \n", "expected a value", "\n"},
      {"a =", "expected a value", ""},
      {"a = 1 2\n", "expected a new line after the value", "2"},
      {"a = hello\n", "expected a value (a string needs quotes)", "h"},
      {"a = \"x\\qy\"\n", "invalid escape sequence", "\\q"},
      {"a = \"\\uD800\"\n", "invalid Unicode escape: not a Unicode scalar value", "\\uD800"},
      {"a = 0123\n", "leading zeros are not allowed in a number", "0123"},
      {"a = 1__0\n", "invalid number", "1__0"},
      {"a = +0x10\n", "a sign is not allowed on a hexadecimal, octal or binary integer", "+0x10"},
      {"a = {b = 1,}\n", "a trailing comma is not allowed in an inline table", "}"},
      {"a = {b = 1\n}\n", "expected `,` or `}`: an inline table must stay on one line", "\n"},
      {"a = [1 2]\n", "expected `,` or `]` after an array element", "2"},
      {"a = [1,\n", "unterminated array (expected `]`)", "["},
      {"[a\n", "expected `]` to close the table header", "\n"},
      {"[[a]\n", "expected `]]` to close the array-of-tables header", "\n"},
      {"[a] b = 1\n", "expected a new line after the table header", "b"},
      {"a = 1\rb = 2\n", "carriage return not followed by a line feed", "\r"},
      {"a = 1 # bell \x07\n", "control character in comment", "\x07"},
      {"a = \"nul \x01\"\n", "control character in string", "\x01"},
      {"a = 2021-02-29\n", "invalid date: month or day out of range", "2021-02-29"},
      {"a = 1979-05-27T25:00:00\n", "invalid time: hour, minute or second out of range",
       "1979-05-27T25:00:00"},
      {"a = 1979-05-27T07:32Z\n", "invalid time (expected HH:MM:SS)", "1979-05-27T07:32Z"},
      {"\"\"\"k\"\"\" = 1\n", "a multi-line string cannot be a key", "\"\"\""},
  });
}

TEST(TomlReader, HostileInputIsRefusedWithoutCrashing) {
  // 100000 levels of each kind of nesting, far beyond the limit, to show they are refused rather
  // than followed.
  const std::string deep_arrays = "a = " + std::string(100000, '[');
  std::string deep_tables = "a = ";
  for (int i = 0; i < 100000; ++i) deep_tables += "{b=";
  std::string deep_header = "[";
  std::string deep_dotted;
  for (int i = 0; i < 100000; ++i) {
    deep_header += "a.";
    deep_dotted += "a.";
  }
  deep_header += "a]\n";
  deep_dotted += "a = 1\n";
  const std::string nesting = "nesting deeper than 256 levels";
  struct Case {
    std::string name;
    std::string document;
    std::string message;
    std::optional<Span> span;
  };
  const std::vector<Case> cases = {
      {"deep arrays", deep_arrays, nesting, Span{4 + 256, 4 + 257}},
      {"deep inline tables", deep_tables, nesting, Span{4 + 256 * 3, 4 + 256 * 3 + 1}},
      {"deep header", deep_header, nesting, Span{0, deep_header.size() - 1}},
      {"deep dotted key", deep_dotted, nesting, Span{0, deep_dotted.size() - 5}},
      {"integer past 64 bits", "a = 9223372036854775808\n",
       "integer out of range (it must fit in 64 bits)", Span{4, 23}},
      {"huge integer", "a = " + std::string(5000, '9') + "\n",
       "integer out of range (it must fit in 64 bits)", Span{4, 5004}},
      {"float past double", "a = 1e400\n", "float out of range", Span{4, 9}},
      {"invalid UTF-8", "a = 'ok'\nb = '\xC3\x28'\n", "invalid UTF-8", Span{14, 15}},
      {"surrogate bytes", "# \xED\xA0\x80\n", "invalid UTF-8", Span{2, 3}},
      {"unterminated string at end", "a = \"abc", "unterminated string", Span{4, 8}},
      {"unterminated literal", "a = 'abc", "unterminated string", Span{4, 8}},
      {"escape at end", "a = \"abc\\", "unterminated string", Span{8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = parse(c.document);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_EQ(result.error().span, c.span);
  }

  // Nesting up to the limit is fine.
  const std::string at_limit =
      "a = " + std::string(k_max_nesting_depth, '[') + std::string(k_max_nesting_depth, ']');
  // Exactly k_max_nesting_depth levels of arrays still parse.
  EXPECT_TRUE(parse(at_limit).has_value());
  EXPECT_EQ(parse("a = 9223372036854775807").value().find("a")->as_integer(), INT64_MAX);
}

// 100000 array-of-tables elements, 100000 keys in one table, and a 100000-element array ending in
// a trailing comma, which arrays allow.
TEST(TomlReader, LargeDocumentsParseInLinearTime) {
  std::string requirements;
  std::string wide = "[t]\n";
  std::string long_line = "a = [";
  for (int i = 0; i < 100000; ++i) {
    requirements += "[[requirements]]\nid = 'REQ-" + std::to_string(i) + "'\ntitle = 'T'\n";
    wide += "k" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    long_line += "1,";
  }
  long_line += "]";
  const auto start = std::chrono::steady_clock::now();
  const Table many = parse_ok(requirements);
  const Table wide_root = parse_ok(wide);
  const Table line_root = parse_ok(long_line);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(many.find("requirements")->as_array().elements.size(), 100000u);
  const Table& t = wide_root.find("t")->as_table();
  EXPECT_EQ(t.entries.size(), 100000u);
  EXPECT_EQ(t.find("k99999")->as_integer(), 99999);
  // Entries stay in insertion order even in a table this wide.
  EXPECT_EQ(t.entries[50000].key, "k50000");
  EXPECT_EQ(line_root.find("a")->as_array().elements.size(), 100000u);
  // Generous: quadratic behaviour on these inputs would take minutes.
  EXPECT_LT(elapsed, std::chrono::seconds(20));

  // A duplicate added after 100000 keys is still found and reported.
  const auto duplicate = parse(wide + "k5 = 1\n");
  ASSERT_FALSE(duplicate.has_value());
  EXPECT_EQ(duplicate.error().message, "duplicate key `k5` in table `t`");
}

TEST(TomlReader, FindSeesEntriesAddedDirectly) {
  Table table;
  for (int i = 0; i < 20; ++i) {
    table.add("k" + std::to_string(i), Span{}, Value::make_integer(i));
  }
  // Appended straight to `entries`, bypassing add; find must still see it. A key that is absent
  // gives nullptr.
  table.entries.push_back(Entry{"late", Span{}, Value::make_bool(true)});
  EXPECT_EQ(table.find("k19")->as_integer(), 19);
  EXPECT_TRUE(table.find("late")->as_bool());
  EXPECT_EQ(table.find("missing"), nullptr);
}

}  // namespace
}  // namespace quillspan::toml
