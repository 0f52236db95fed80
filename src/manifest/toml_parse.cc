// The TOML 1.0 parser: a recursive-descent reader over the bytes of the document that builds
// the model of toml.h directly. Keys and values keep their byte ranges; tables are filled in
// document order. Redefinitions are caught while inserting, by the origin of the table met on
// the way (header, dotted, implicit, inline) and, for tables made by dotted keys, by the header
// section that made them. Nesting is bounded, so no input can exhaust the stack.
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "manifest/toml.h"
#include "util/utf8.h"

namespace quillspan::toml {
namespace {

// One segment of a key: its decoded text and the bytes it occupies as written. A dotted key such
// as `a."b.c"` is a Key of two parts, "a" and "b.c", in the order written.
struct KeyPart {
  std::string text;
  Span span;
};
using Key = std::vector<KeyPart>;

// These tests classify single bytes against ASCII ranges, so no byte of a multi-byte UTF-8
// sequence ever counts as a digit, letter or key character.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_octal_digit(char c) { return c >= '0' && c <= '7'; }

bool is_binary_digit(char c) { return c == '0' || c == '1'; }

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The bare-key alphabet. format_segment also uses it to decide whether a segment can be shown
// without quotes.
bool is_bare_key_char(char c) { return is_alpha(c) || is_digit(c) || c == '_' || c == '-'; }

// Characters that continue a number token: digits, letters (prefixes, exponents, inf, nan),
// underscores, the decimal point and signs.
bool is_number_char(char c) { return is_bare_key_char(c) || c == '.' || c == '+'; }

// ASCII control characters other than tab, which TOML allows in no string or comment.
bool is_control(char c) {
  // The cast comes first so that bytes of 0x80 and above, which are negative when char is signed,
  // are not taken as control characters.
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\t') || byte == 0x7F;
}

// Precondition: `c` is a hexadecimal digit. Any other byte falls through to the upper-case branch
// and gives a meaningless number.
int digit_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// A key segment as it appears in a message: bare when it can be written bare, otherwise as a
// double-quoted string with `"`, `\` and control characters escaped.
std::string format_segment(std::string_view segment) {
  // An empty segment cannot be bare, so it is shown as `""`. Likewise `a b` becomes `"a b"`, while
  // `a-b` and `x_1` stay bare.
  bool bare = !segment.empty();
  for (const char c : segment) bare = bare && is_bare_key_char(c);
  if (bare) return std::string(segment);
  std::string out = "\"";
  for (const char c : segment) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (is_control(c) || c == '\t') {
      static constexpr char k_hex[] = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(c);
      out += "\\u00";
      out += k_hex[byte >> 4];
      out += k_hex[byte & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// The first `count` segments of `key`, formatted and joined with ".".
std::string format_key(const Key& key, std::size_t count) {
  std::string out;
  // A `count` larger than the key is clamped, so passing key.size() formats the whole key.
  for (std::size_t i = 0; i < count && i < key.size(); ++i) {
    if (i > 0) out += '.';
    out += format_segment(key[i].text);
  }
  return out;
}

// These are the kind names shown in the "attempted to extend non-table type (...)" messages.
std::string_view kind_name(ValueKind kind) {
  switch (kind) {
    case ValueKind::string: return "string";
    case ValueKind::integer: return "integer";
    case ValueKind::floating: return "float";
    case ValueKind::boolean: return "boolean";
    case ValueKind::datetime: return "datetime";
    case ValueKind::array: return "array";
    case ValueKind::array_of_tables: return "array of tables";
    case ValueKind::inline_table: return "inline table";
    case ValueKind::table: return "table";
  }
  // No listed kind reaches this line; it gives the function a result on every path.
  return "value";
}

// The Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  // Precondition: `month` is from 1 to 12. parse_datetime tests the month range before calling, so
  // the index stays inside this table.
  static constexpr int k_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  return k_days[month - 1];
}

// Digits of one base with single underscores between them (never first, last or doubled).
// Appends the digits without underscores to `out`; false when the text breaks the rule.
bool collect_digits(std::string_view text, bool (*is_base_digit)(char), std::string& out) {
  // Examples: "1_000" appends "1000", while "", "_1", "1__0" and, for decimal digits, "1a" are
  // refused.
  if (text.empty()) return false;
  bool after_digit = false;
  for (const char c : text) {
    if (c == '_') {
      if (!after_digit) return false;
      after_digit = false;
    } else if (is_base_digit(c)) {
      out += c;
      after_digit = true;
    } else {
      return false;
    }
  }
  // A trailing underscore is refused here, because it leaves after_digit false at the end.
  return after_digit;
}

// Each parse_ method returns false after recording the problem through fail, so every caller only
// has to pass false upward. The tree is built in place under m_root as the text is read.
class Parser {
 public:
  // The parser keeps only a view of `text`, which must outlive it. Every span is an offset into
  // that same text.
  explicit Parser(std::string_view text) : m_text(text) {}

  // Returns the root table, moved out of m_root, or the first error that was recorded.
  Result<Table, ParseError> parse_document();

 private:
  // Where key-value pairs land, and how a key defined twice there is named.
  struct Scope {
    // The table that receives the pairs. Each table lives behind a unique_ptr, in its parent's
    // Value or in m_root, so this pointer stays valid while entries are added around it.
    Table* table = nullptr;
    std::vector<std::string> path;  // the table's keys from the root; empty for the root
    bool in_inline = false;         // inside an inline table: a duplicate is named by key alone
    std::size_t depth = 0;          // nesting depth of `table` (the root is 0)
  };

  // peek returns '\0' past the end, so lookahead never reads out of bounds. Checks that must tell
  // the end of the text from a NUL byte also test at_end().
  bool at_end() const { return m_pos >= m_text.size(); }
  char peek(std::size_t ahead = 0) const {
    return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
  }
  // substr clamps at the end of the text, so a prefix that runs past it simply compares unequal.
  bool starts_with(std::string_view prefix) const {
    return m_text.substr(m_pos, prefix.size()) == prefix;
  }
  // A one-byte span on the current byte, or an empty span at the end of the text.
  Span here() const { return Span{m_pos, m_pos < m_text.size() ? m_pos + 1 : m_pos}; }

  // Only the first failure is kept. Later calls made while the recursion unwinds leave it
  // untouched, and the false result lets each caller return at once.
  bool fail(std::string message, Span span) {
    if (!m_error) m_error = ParseError{std::move(message), span};
    return false;
  }
  bool fail_here(std::string message) { return fail(std::move(message), here()); }
  bool fail_nesting(Span span) {
    return fail("nesting deeper than " + std::to_string(k_max_nesting_depth) + " levels", span);
  }

  bool check_encoding();
  void skip_blanks();
  bool skip_comment();
  bool parse_newline();
  bool skip_blank_lines_and_comments();
  bool finish_line(std::string_view after);

  bool parse_key(Key& key);
  bool parse_simple_key(KeyPart& part);
  bool parse_header();
  bool parse_key_value(Scope& scope);
  bool insert(const Scope& scope, const Key& key, Value value);
  std::string duplicate_message(const Scope& scope, const Key& key, std::size_t index) const;

  bool parse_value(Value& out, std::size_t depth);
  bool parse_escape(std::string& out);
  bool parse_basic_string(std::string& out);
  bool parse_multiline_basic_string(std::string& out);
  bool parse_literal_string(std::string& out);
  bool parse_multiline_literal_string(std::string& out);
  bool parse_number(Value& out);
  bool parse_float(std::string_view digits_text, bool negative, Span span, Value& out);
  bool is_date_start() const;
  bool is_time_start() const;
  bool read_two_digits(int& number);
  bool parse_time(std::string& text, std::size_t start);
  bool parse_datetime(Value& out);
  bool parse_array(Value& out, std::size_t depth);
  bool parse_inline_table(Value& out, std::size_t depth);

  std::string_view m_text;
  std::size_t m_pos = 0;
  // Set by fail. parse_document moves it out as soon as any step returns false.
  std::optional<ParseError> m_error;
  // Kept behind a pointer so that its address stays fixed; m_section and the walks in parse_header
  // hold on to that address.
  std::unique_ptr<Table> m_root;
  // The current section. It is the root until the first header, then the table named by the latest
  // header; top-level key-value lines are inserted here.
  Scope m_section;
  // Each header starts a new section. A table made by dotted keys can be extended by dotted
  // keys only within the section that made it, and never be given a header.
  std::size_t m_section_id = 0;
  // Keyed by table address, which stays fixed because each table sits behind its own unique_ptr. A
  // table missing from the map was never made or taken over by dotted keys.
  std::unordered_map<const Table*, std::size_t> m_dotted_section;
};

Result<Table, ParseError> Parser::parse_document() {
  m_root = std::make_unique<Table>();
  m_root->origin = TableOrigin::root;
  m_section = Scope{m_root.get(), {}, false, 0};
  // The check runs before the byte order mark is skipped. The mark is itself valid UTF-8, so it
  // passes.
  if (!check_encoding()) return unexpected(std::move(*m_error));
  // Only the three bytes of a UTF-8 byte order mark are skipped. Spans still count from the true
  // start of the text, so they index `text` directly.
  if (starts_with("\xEF\xBB\xBF")) m_pos = 3;

  bool ok = true;
  // Each pass starts after the blanks at the current position and handles one thing: a comment, a
  // line break, a header or a key-value pair. A header or a pair must then end its line.
  while (ok) {
    skip_blanks();
    if (at_end()) break;
    const char c = peek();
    if (c == '#') {
      ok = skip_comment();
    } else if (c == '\n' || c == '\r') {
      ok = parse_newline();
    } else if (c == '[') {
      ok = parse_header() && finish_line("table header");
    } else {
      ok = parse_key_value(m_section) && finish_line("value");
    }
  }
  if (!ok) return unexpected(std::move(*m_error));
  return std::move(*m_root);
}

bool Parser::check_encoding() {
  // This is the fast path. The walk below only runs to find where the first bad sequence starts,
  // so that the error span can point at it.
  if (utf8::is_valid(m_text)) return true;
  std::size_t pos = 0;
  while (pos < m_text.size()) {
    const utf8::Decoded decoded = utf8::decode_at(m_text, pos);
    // The span covers the invalid sequence, with the length that decode_at measured.
    if (!decoded.valid) return fail("invalid UTF-8", Span{pos, pos + decoded.length});
    pos += decoded.length;
  }
  return true;
}

void Parser::skip_blanks() {
  while (!at_end() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t')) ++m_pos;
}

// At a `#`: skips the comment up to (not including) its line break.
bool Parser::skip_comment() {
  // Steps over the `#`. A tab may appear in a comment; any other control character may not.
  ++m_pos;
  while (!at_end()) {
    const char c = m_text[m_pos];
    // The line break is left unread so that the caller's line handling consumes it. A comment on
    // the last line with no break ends at the end of the text.
    if (c == '\n' || (c == '\r' && peek(1) == '\n')) return true;
    if (c == '\r') return fail_here("carriage return not followed by a line feed");
    if (is_control(c)) return fail_here("control character in comment");
    ++m_pos;
  }
  return true;
}

// At a line feed or carriage return: consumes one line break.
bool Parser::parse_newline() {
  if (peek() == '\n') {
    ++m_pos;
    return true;
  }
  if (peek() == '\r' && peek(1) == '\n') {
    m_pos += 2;
    return true;
  }
  // A carriage return on its own is an error, not a line break.
  return fail_here("carriage return not followed by a line feed");
}

// Used between array elements, where any number of blank lines and comment lines may appear. It
// returns true at the first other byte or at the end.
bool Parser::skip_blank_lines_and_comments() {
  while (true) {
    skip_blanks();
    if (at_end()) return true;
    const char c = peek();
    if (c == '#') {
      if (!skip_comment()) return false;
    } else if (c == '\n' || c == '\r') {
      if (!parse_newline()) return false;
    } else {
      return true;
    }
  }
}

// After a key-value pair or a header: only blanks and a comment may follow on the line.
bool Parser::finish_line(std::string_view after) {
  // `after` completes the message: for example, `[a] b = 1` gives "expected a new line after the
  // table header".
  skip_blanks();
  // skip_comment stops at the line break, and the break is then consumed below.
  if (!at_end() && peek() == '#' && !skip_comment()) return false;
  if (at_end()) return true;
  if (peek() == '\n' || peek() == '\r') return parse_newline();
  return fail_here("expected a new line after the " + std::string(after));
}

// Reads segments separated by dots and allows blanks around each dot, so `a . b` names the same
// key as `a.b`.
bool Parser::parse_key(Key& key) {
  while (true) {
    KeyPart part;
    if (!parse_simple_key(part)) return false;
    key.push_back(std::move(part));
    const std::size_t after_part = m_pos;
    skip_blanks();
    if (at_end() || peek() != '.') {
      // Blanks after the last segment are given back, so the caller decides what may follow the
      // key.
      m_pos = after_part;
      return true;
    }
    ++m_pos;
    skip_blanks();
  }
}

bool Parser::parse_simple_key(KeyPart& part) {
  const std::size_t start = m_pos;
  if (at_end()) return fail_here("expected a key");
  const char c = peek();
  // Quoted keys reuse the single-line string readers. Escapes are therefore resolved in
  // double-quoted keys, and `""` gives the empty key.
  if (c == '"' || c == '\'') {
    // Three equal quotes would open a multi-line string, which a key may not be. The span covers
    // the three quotes.
    if (peek(1) == c && peek(2) == c) {
      return fail(std::string("a multi-line string cannot be a key"), Span{m_pos, m_pos + 3});
    }
    if (!(c == '"' ? parse_basic_string(part.text) : parse_literal_string(part.text))) {
      return false;
    }
  } else if (is_bare_key_char(c)) {
    while (!at_end() && is_bare_key_char(m_text[m_pos])) ++m_pos;
    part.text = std::string(m_text.substr(start, m_pos - start));
  } else {
    return fail_here("expected a key");
  }
  // For a quoted key the span includes its quotes.
  part.span = Span{start, m_pos};
  return true;
}

std::string Parser::duplicate_message(const Scope& scope, const Key& key,
                                      std::size_t index) const {
  // The key itself is shown as decoded text. The table path below, by contrast, goes through
  // format_segment.
  std::string message = "duplicate key `" + key[index].text + "`";
  // Inside an inline table the path is not tracked, so only the key is named.
  if (scope.in_inline) return message;
  // Example: `a = 1` written twice at the top level gives "duplicate key `a` in document root".
  if (scope.path.empty() && index == 0) return message + " in document root";
  std::string path;
  for (const std::string& segment : scope.path) {
    if (!path.empty()) path += '.';
    path += format_segment(segment);
  }
  // The dotted key's segments before the offending one extend the path. In section `[srv]`,
  // writing `x.y = 1` twice gives "duplicate key `y` in table `srv.x`".
  for (std::size_t i = 0; i < index; ++i) {
    if (!path.empty()) path += '.';
    path += format_segment(key[i].text);
  }
  return message + " in table `" + path + "`";
}

// A `[name]` or `[[name]]` line: finds or makes the table and makes it the current section.
bool Parser::parse_header() {
  const std::size_t start = m_pos;
  ++m_pos;
  // The two brackets of `[[` must touch. In `[ [a]]` the second `[` is read as the start of a key
  // and fails.
  const bool is_array = peek() == '[';
  if (is_array) ++m_pos;
  skip_blanks();
  Key key;
  if (!parse_key(key)) return false;
  skip_blanks();
  const char* const close_message = is_array
                                        ? "expected `]]` to close the array-of-tables header"
                                        : "expected `]` to close the table header";
  // The closing brackets must touch as well, so `[[a] ]` is refused here.
  if (peek() != ']' || at_end()) return fail_here(close_message);
  ++m_pos;
  if (is_array) {
    if (peek() != ']' || at_end()) return fail_here(close_message);
    ++m_pos;
  }
  const Span span{start, m_pos};
  // A new section begins at every header. Tables made by dotted keys in earlier sections can no
  // longer be extended by dotted keys from here on.
  ++m_section_id;

  // Walk to the parent: missing tables are made implicitly; an array of tables leads into its
  // last element.
  Table* table = m_root.get();
  std::size_t depth = 0;
  // A header's key is absolute, so its duplicates are named from the root.
  const Scope root_scope{m_root.get(), {}, false, 0};
  // Walks every segment except the last, which names the table that the header opens.
  for (std::size_t i = 0; i + 1 < key.size(); ++i) {
    Value* value = table->find(key[i].text);
    if (value == nullptr) {
      Table implicit;
      implicit.origin = TableOrigin::implicit;
      Entry& entry = table->add(key[i].text, key[i].span,
                                Value::make_table(ValueKind::table, std::move(implicit)));
      table = &entry.value.as_table();
      depth += 1;
    } else if (value->kind == ValueKind::table) {
      table = &value->as_table();
      depth += 1;
    } else if (value->kind == ValueKind::array_of_tables) {
      // Leads into the latest element, so `[[fruit]]` followed by `[fruit.info]` adds to the
      // element just opened. An element always exists, because the parser creates each array of
      // tables with its first element.
      table = &value->as_array().elements.back().as_table();
      // Two levels are counted: the array and the element inside it.
      depth += 2;
    } else {
      // Example: after `a = 1`, the header `[a.b]` gives "dotted key `a.b` attempted to extend
      // non-table type (integer)".
      return fail("dotted key `" + format_key(key, key.size()) +
                      "` attempted to extend non-table type (" +
                      std::string(kind_name(value->kind)) + ")",
                  span);
    }
    // The depth is checked after each segment, so an overlong key stops early.
    if (depth > k_max_nesting_depth) return fail_nesting(span);
  }

  const KeyPart& last = key.back();
  Value* existing = table->find(last.text);
  Table* section = nullptr;
  if (!is_array) {
    if (existing == nullptr) {
      Table fresh;
      fresh.origin = TableOrigin::header;
      fresh.span = span;
      Entry& entry =
          table->add(last.text, last.span, Value::make_table(ValueKind::table, std::move(fresh), span));
      section = &entry.value.as_table();
    } else if (existing->kind == ValueKind::table &&
               existing->as_table().origin == TableOrigin::implicit) {
      // An implicit parent now gets its own header. The same table is kept, so the entries already
      // under it stay, and so does its place among its parent's entries.
      section = &existing->as_table();
      section->origin = TableOrigin::header;
      section->span = span;
      // The header span is recorded on both the Value and its Table.
      existing->span = span;
    } else {
      // This branch is reached for a table that already has a header, one made by dotted keys, an
      // inline table, an array of tables or a plain value. For example, `[a]` written twice gives
      // "duplicate key `a` in document root".
      return fail(duplicate_message(root_scope, key, key.size() - 1), span);
    }
    depth += 1;
  } else {
    // Each `[[name]]` line opens a new, empty element table.
    Table element;
    element.origin = TableOrigin::array_element;
    element.span = span;
    Value element_value = Value::make_table(ValueKind::table, std::move(element), span);
    if (existing == nullptr) {
      Array array;
      array.elements.push_back(std::move(element_value));
      Entry& entry = table->add(last.text, last.span,
                                Value::make_array(ValueKind::array_of_tables, std::move(array), span));
      section = &entry.value.as_array().elements.back().as_table();
    } else if (existing->kind == ValueKind::array_of_tables) {
      Array& array = existing->as_array();
      array.elements.push_back(std::move(element_value));
      section = &array.elements.back().as_table();
    } else {
      // Neither a static array `a = [...]` nor a table under the same name can be extended by
      // `[[a]]`.
      return fail(duplicate_message(root_scope, key, key.size() - 1), span);
    }
    depth += 2;
  }
  if (depth > k_max_nesting_depth) return fail_nesting(span);

  // Switches the current section. Later pairs go into `section`, and their duplicates are named
  // with the header's full key as the path.
  m_section.table = section;
  m_section.path.clear();
  for (const KeyPart& part : key) m_section.path.push_back(part.text);
  m_section.in_inline = false;
  m_section.depth = depth;
  return true;
}

bool Parser::parse_key_value(Scope& scope) {
  Key key;
  if (!parse_key(key)) return false;
  skip_blanks();
  if (at_end() || peek() != '=') return fail_here("expected `=` after the key");
  ++m_pos;
  skip_blanks();
  Value value;
  // The value sits one level deeper for each key segment. At the root, `a.b = [1]` gives the array
  // a depth of 2.
  if (!parse_value(value, scope.depth + key.size())) return false;
  return insert(scope, key, std::move(value));
}

// Puts `value` under the possibly dotted `key` of the scope's table, making the tables of the
// dotted prefix as needed.
bool Parser::insert(const Scope& scope, const Key& key, Value value) {
  const Span key_span{key.front().span.begin, key.back().span.end};
  // Scalar values never check the depth themselves, so a long dotted key is bounded here, one
  // level per segment.
  if (scope.depth + key.size() > k_max_nesting_depth) return fail_nesting(key_span);
  Table* table = scope.table;
  for (std::size_t i = 0; i + 1 < key.size(); ++i) {
    Value* existing = table->find(key[i].text);
    if (existing == nullptr) {
      Table dotted;
      dotted.origin = TableOrigin::dotted;
      Entry& entry = table->add(key[i].text, key[i].span,
                                Value::make_table(ValueKind::table, std::move(dotted)));
      table = &entry.value.as_table();
      // Records the current section, so that only later dotted keys in this same section may reach
      // into the table.
      m_dotted_section[table] = m_section_id;
      continue;
    }
    // An inline table has the kind inline_table, so it fails here too: a dotted key cannot add to
    // a `{ ... }` value.
    if (existing->kind != ValueKind::table) {
      return fail("dotted key `" + format_key(key, key.size()) +
                      "` attempted to extend non-table type (" +
                      std::string(kind_name(existing->kind)) + ")",
                  key_span);
    }
    Table& sub = existing->as_table();
    if (sub.origin == TableOrigin::implicit) {
      // A parent made by a deeper header now gets keys through dotted keys: from here on it
      // counts as made by them, so it can no longer be given a header of its own.
      sub.origin = TableOrigin::dotted;
      m_dotted_section[&sub] = m_section_id;
    } else {
      const auto made_in = m_dotted_section.find(&sub);
      const bool same_section = sub.origin == TableOrigin::dotted &&
                                made_in != m_dotted_section.end() &&
                                made_in->second == m_section_id;
      // Refused, for example, for a table that has a header. After `[a.b]` and then `[a]`, the
      // pair `b.c = 1` gives "duplicate key `b` in table `a`".
      if (!same_section) return fail(duplicate_message(scope, key, i), key_span);
    }
    table = &sub;
  }
  const KeyPart& last = key.back();
  // For the last segment, an existing entry of any kind is a duplicate.
  if (table->find(last.text) != nullptr) {
    return fail(duplicate_message(scope, key, key.size() - 1), key_span);
  }
  table->add(last.text, last.span, std::move(value));
  return true;
}

// Parses the value that starts at the current position; `depth` is its nesting depth.
bool Parser::parse_value(Value& out, std::size_t depth) {
  if (at_end()) return fail_here("expected a value");
  const std::size_t start = m_pos;
  const char c = peek();
  // The first three bytes tell the string forms apart: `"""` and `'''` open the multi-line forms.
  if (c == '"' || c == '\'') {
    std::string text;
    const bool multiline = peek(1) == c && peek(2) == c;
    bool ok = false;
    if (c == '"') {
      ok = multiline ? parse_multiline_basic_string(text) : parse_basic_string(text);
    } else {
      ok = multiline ? parse_multiline_literal_string(text) : parse_literal_string(text);
    }
    if (!ok) return false;
    // The span runs from the opening delimiter to just past the closing one.
    out = Value::make_string(std::move(text), Span{start, m_pos});
    return true;
  }
  // Arrays and inline tables check `depth` themselves; scalar values ignore it.
  if (c == '[') return parse_array(out, depth);
  if (c == '{') return parse_inline_table(out, depth);
  // Only the prefix is matched here. In `truex` the value is true, and the leftover `x` is then
  // refused by whatever must follow a value.
  if (starts_with("true")) {
    m_pos += 4;
    out = Value::make_bool(true, Span{start, m_pos});
    return true;
  }
  if (starts_with("false")) {
    m_pos += 5;
    out = Value::make_bool(false, Span{start, m_pos});
    return true;
  }
  // A digit starts a date when the text reads `dddd-` and a time when it reads `dd:`. Anything
  // else, such as `1979` or `12`, is read as a number.
  if (is_digit(c)) return is_date_start() || is_time_start() ? parse_datetime(out) : parse_number(out);
  // A sign, or the first letter of inf or nan.
  if (c == '+' || c == '-' || c == 'i' || c == 'n') return parse_number(out);
  // Any other letter means an unquoted word, so the message adds the hint about quotes.
  if (is_alpha(c)) return fail_here("expected a value (a string needs quotes)");
  return fail_here("expected a value");
}

// At a backslash inside a basic string: appends the escaped character.
bool Parser::parse_escape(std::string& out) {
  const std::size_t start = m_pos;
  ++m_pos;
  // A backslash at the very end of the text leaves the string unterminated.
  if (at_end()) return fail(std::string("unterminated string"), Span{start, m_pos});
  const char c = m_text[m_pos];
  ++m_pos;
  switch (c) {
    case 'b': out += '\b'; return true;
    case 't': out += '\t'; return true;
    case 'n': out += '\n'; return true;
    case 'f': out += '\f'; return true;
    case 'r': out += '\r'; return true;
    case '"': out += '"'; return true;
    case '\\': out += '\\'; return true;
    case 'u':
    case 'U': {
      const std::size_t count = c == 'u' ? 4 : 8;
      char32_t code_point = 0;
      for (std::size_t i = 0; i < count; ++i) {
        if (at_end() || !is_hex_digit(m_text[m_pos])) {
          return fail("invalid Unicode escape: expected " + std::to_string(count) +
                          " hexadecimal digits",
                      Span{start, m_pos});
        }
        // Eight hexadecimal digits fit in 32 bits, so the value cannot wrap before the range check
        // below.
        code_point = code_point * 16 + static_cast<char32_t>(digit_value(m_text[m_pos]));
        ++m_pos;
      }
      // Surrogates and values above U+10FFFF are not scalar values, so they cannot be encoded as
      // UTF-8.
      if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        return fail(std::string("invalid Unicode escape: not a Unicode scalar value"),
                    Span{start, m_pos});
      }
      utf8::append(out, code_point);
      return true;
    }
    default:
      // Any other escaped byte is refused. The span covers the backslash and that byte.
      return fail(std::string("invalid escape sequence"), Span{start, m_pos});
  }
}

bool Parser::parse_basic_string(std::string& out) {
  const std::size_t start = m_pos;
  ++m_pos;
  while (true) {
    if (at_end()) return fail(std::string("unterminated string"), Span{start, m_pos});
    const char c = m_text[m_pos];
    if (c == '"') {
      ++m_pos;
      return true;
    }
    if (c == '\\') {
      if (!parse_escape(out)) return false;
    } else if (c == '\n' || c == '\r') {
      // A raw line break ends a single-line string without closing it. The span runs from the
      // opening quote up to the break.
      return fail(std::string("unterminated string"), Span{start, m_pos});
    } else if (is_control(c)) {
      return fail_here("control character in string");
    } else {
      out += c;
      ++m_pos;
    }
  }
}

bool Parser::parse_multiline_basic_string(std::string& out) {
  const std::size_t start = m_pos;
  m_pos += 3;
  // A line break right after the opening delimiter is dropped from the content.
  if (peek() == '\n') {
    ++m_pos;
  } else if (peek() == '\r' && peek(1) == '\n') {
    m_pos += 2;
  }
  while (true) {
    if (at_end()) {
      // The error points at the opening delimiter, since the string never closes.
      return fail(std::string("unterminated multi-line string"), Span{start, start + 3});
    }
    const char c = m_text[m_pos];
    if (c == '"') {
      std::size_t quotes = 0;
      while (peek(quotes) == '"' && m_pos + quotes < m_text.size()) ++quotes;
      // With five quotes in a row, the first two are content and the last three close the string.
      // With six or more, still only two are content, and the rest stay unread after the string.
      if (quotes >= 3) {
        // Up to two quotes may end the content right before the closing three.
        const std::size_t content = std::min<std::size_t>(quotes - 3, 2);
        out.append(content, '"');
        m_pos += content + 3;
        return true;
      }
      // A run of one or two quotes is content, and scanning goes on after it.
      out.append(quotes, '"');
      m_pos += quotes;
    } else if (c == '\\') {
      // A backslash that ends a line removes the line break and all blanks and line breaks
      // that follow it.
      std::size_t after = m_pos + 1;
      while (after < m_text.size() && (m_text[after] == ' ' || m_text[after] == '\t')) ++after;
      const bool ends_line =
          after < m_text.size() &&
          (m_text[after] == '\n' || (m_text[after] == '\r' && after + 1 < m_text.size() &&
                                     m_text[after + 1] == '\n'));
      if (!ends_line) {
        if (!parse_escape(out)) return false;
        continue;
      }
      m_pos = after;
      // Consumes blanks and line breaks across any number of lines, up to the next other
      // character; none of them reach `out`.
      while (!at_end()) {
        const char blank = peek();
        if (blank == ' ' || blank == '\t') {
          ++m_pos;
        } else if (blank == '\n' || blank == '\r') {
          if (!parse_newline()) return false;
        } else {
          break;
        }
      }
    } else if (c == '\n') {
      out += '\n';
      ++m_pos;
    } else if (c == '\r') {
      if (peek(1) != '\n') return fail_here("carriage return not followed by a line feed");
      // Line breaks inside the content are kept as written, CRLF included.
      out += "\r\n";
      m_pos += 2;
    } else if (is_control(c)) {
      return fail_here("control character in string");
    } else {
      out += c;
      ++m_pos;
    }
  }
}

// There are no escapes here: every byte up to the next `'` is taken as it is, so `'C:\dir'` keeps
// its backslash.
bool Parser::parse_literal_string(std::string& out) {
  const std::size_t start = m_pos;
  ++m_pos;
  while (true) {
    if (at_end()) return fail(std::string("unterminated string"), Span{start, m_pos});
    const char c = m_text[m_pos];
    if (c == '\'') {
      ++m_pos;
      return true;
    }
    if (c == '\n' || c == '\r') {
      return fail(std::string("unterminated string"), Span{start, m_pos});
    }
    if (is_control(c)) return fail_here("control character in string");
    out += c;
    ++m_pos;
  }
}

// Follows the same steps as the multi-line basic string, but has no escapes and no line-ending
// backslash.
bool Parser::parse_multiline_literal_string(std::string& out) {
  const std::size_t start = m_pos;
  m_pos += 3;
  if (peek() == '\n') {
    ++m_pos;
  } else if (peek() == '\r' && peek(1) == '\n') {
    m_pos += 2;
  }
  while (true) {
    if (at_end()) {
      return fail(std::string("unterminated multi-line string"), Span{start, start + 3});
    }
    const char c = m_text[m_pos];
    if (c == '\'') {
      std::size_t quotes = 0;
      while (peek(quotes) == '\'' && m_pos + quotes < m_text.size()) ++quotes;
      if (quotes >= 3) {
        const std::size_t content = std::min<std::size_t>(quotes - 3, 2);
        out.append(content, '\'');
        m_pos += content + 3;
        return true;
      }
      out.append(quotes, '\'');
      m_pos += quotes;
    } else if (c == '\n') {
      out += '\n';
      ++m_pos;
    } else if (c == '\r') {
      if (peek(1) != '\n') return fail_here("carriage return not followed by a line feed");
      out += "\r\n";
      m_pos += 2;
    } else if (is_control(c)) {
      return fail_here("control character in string");
    } else {
      out += c;
      ++m_pos;
    }
  }
}

bool Parser::parse_number(Value& out) {
  // Takes the longest run of number characters and then judges it as a whole. So `1_000`, `0xff`,
  // `6.02e+23` and `-inf` are each one token.
  const std::size_t start = m_pos;
  while (!at_end() && is_number_char(m_text[m_pos])) ++m_pos;
  const Span span{start, m_pos};
  std::string_view token = m_text.substr(start, m_pos - start);
  if (token.empty()) return fail_here("expected a value");

  // Only `-` changes the value; a `+` is just dropped.
  const bool negative = token.front() == '-';
  const bool signed_token = negative || token.front() == '+';
  std::string_view body = signed_token ? token.substr(1) : token;

  if (body == "inf" || body == "nan") {
    double number = body == "inf" ? std::numeric_limits<double>::infinity()
                                  : std::numeric_limits<double>::quiet_NaN();
    out = Value::make_float(negative ? -number : number, span);
    return true;
  }
  // A sign followed by a word, such as `-abc` or `+x`, is an unquoted string.
  if (!body.empty() && is_alpha(body.front())) {
    return fail("expected a value (a string needs quotes)", span);
  }

  int base = 10;
  bool (*is_base_digit)(char) = is_digit;
  // The prefix is tested before looking for `.`, `e` or `E`, because `e` and `E` are hexadecimal
  // digits. This keeps `0xE5` an integer.
  if (body.size() >= 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'o' || body[1] == 'b')) {
    if (signed_token) {
      return fail("a sign is not allowed on a hexadecimal, octal or binary integer", span);
    }
    base = body[1] == 'x' ? 16 : body[1] == 'o' ? 8 : 2;
    is_base_digit = body[1] == 'x' ? is_hex_digit : body[1] == 'o' ? is_octal_digit : is_binary_digit;
    body = body.substr(2);
  } else if (body.find_first_of(".eE") != std::string_view::npos) {
    // A decimal token containing a fraction or an exponent is a float.
    return parse_float(body, negative, span, out);
  }

  std::string digits;
  if (!collect_digits(body, is_base_digit, digits)) return fail("invalid number", span);
  // `0` and `-0` pass, while `012` is refused. Prefixed forms may begin with zeros, such as
  // `0x00ff`.
  if (base == 10 && digits.size() > 1 && digits.front() == '0') {
    return fail("leading zeros are not allowed in a number", span);
  }
  // Accumulate the magnitude; the negative range reaches one further than the positive one.
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  std::uint64_t magnitude = 0;
  for (const char digit : digits) {
    const auto digit_number = static_cast<std::uint64_t>(digit_value(digit));
    // Tests whether magnitude * base + digit would exceed `limit`, without multiplying first.
    // Positive `9223372036854775808`: at its last digit, magnitude 922337203685477580 exceeds
    // (limit - 8) / 10 = 922337203685477579, so the token is refused.
    if (magnitude > (limit - digit_number) / static_cast<std::uint64_t>(base)) {
      return fail("integer out of range (it must fit in 64 bits)", span);
    }
    magnitude = magnitude * static_cast<std::uint64_t>(base) + digit_number;
  }
  std::int64_t number = 0;
  if (negative) {
    // The magnitude equals `limit` only for a negative value of 2^63. Negating that as int64 would
    // overflow, so the minimum is taken directly; for example, `-9223372036854775808` is accepted.
    number = magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                                : -static_cast<std::int64_t>(magnitude);
  } else {
    number = static_cast<std::int64_t>(magnitude);
  }
  out = Value::make_integer(number, span);
  return true;
}

// A decimal float without its sign: integer part, then a fraction, an exponent or both.
bool Parser::parse_float(std::string_view body, bool negative, Span span, Value& out) {
  // int_end is never npos here, because parse_number only sends a token here when it holds `.`,
  // `e` or `E`.
  const std::size_t int_end = body.find_first_of(".eE");
  // `clean` is the text given to from_chars. Its underscores are removed, and only a `-` sign is
  // written, since from_chars takes no leading `+`.
  std::string clean = negative ? "-" : "";
  std::string int_digits;
  if (!collect_digits(body.substr(0, int_end), is_digit, int_digits)) {
    return fail("invalid number", span);
  }
  if (int_digits.size() > 1 && int_digits.front() == '0') {
    return fail("leading zeros are not allowed in a number", span);
  }
  clean += int_digits;
  std::string_view rest = body.substr(int_end);
  // Example: `3.14_15e-2` gives the integer part "3", the fraction "1415" and the exponent "-2",
  // so `clean` is "3.1415e-2".
  if (rest.front() == '.') {
    const std::size_t fraction_end = rest.find_first_of("eE");
    std::string fraction;
    // The fraction is the text between `.` and the exponent. An empty fraction, as in `1.` or
    // `1.e5`, fails collect_digits.
    if (!collect_digits(rest.substr(1, fraction_end == std::string_view::npos
                                           ? std::string_view::npos
                                           : fraction_end - 1),
                        is_digit, fraction)) {
      return fail("invalid number", span);
    }
    clean += '.';
    clean += fraction;
    rest = fraction_end == std::string_view::npos ? std::string_view{} : rest.substr(fraction_end);
  }
  bool negative_exponent = false;
  if (!rest.empty()) {
    // rest starts with e or E
    std::string_view exponent = rest.substr(1);
    clean += 'e';
    if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
      negative_exponent = exponent.front() == '-';
      clean += exponent.front();
      exponent = exponent.substr(1);
    }
    std::string exponent_digits;
    // Tokens such as `1e` or `1e+` leave no exponent digits and are refused.
    if (!collect_digits(exponent, is_digit, exponent_digits)) return fail("invalid number", span);
    clean += exponent_digits;
  }
  double number = 0.0;
  const auto [end, error] = std::from_chars(clean.data(), clean.data() + clean.size(), number);
  // For example, `1e-400` becomes 0.0 and `1e400` is refused. The sign of a zero result follows
  // the number's own sign.
  if (error == std::errc::result_out_of_range) {
    // Too small to represent rounds to zero; too large is refused.
    if (!negative_exponent) return fail("float out of range", span);
    number = negative ? -0.0 : 0.0;
  } else if (error != std::errc() || end != clean.data() + clean.size()) {
    return fail("invalid number", span);
  }
  out = Value::make_float(number, span);
  return true;
}

bool Parser::is_date_start() const {
  return is_digit(peek()) && is_digit(peek(1)) && is_digit(peek(2)) && is_digit(peek(3)) &&
         peek(4) == '-';
}

bool Parser::is_time_start() const {
  return is_digit(peek()) && is_digit(peek(1)) && peek(2) == ':';
}

// Reads exactly two digits. When they are not there it returns false without moving.
bool Parser::read_two_digits(int& number) {
  if (!is_digit(peek()) || !is_digit(peek(1))) return false;
  number = (peek() - '0') * 10 + (peek(1) - '0');
  m_pos += 2;
  return true;
}

// HH:MM:SS with an optional fraction, appended to `text` as written.
bool Parser::parse_time(std::string& text, std::size_t start) {
  const std::size_t time_start = m_pos;
  int hour = 0;
  int minute = 0;
  int second = 0;
  // The error span takes in the offending byte, when there is one.
  const auto bad_time = [&] {
    return fail("invalid time (expected HH:MM:SS)", Span{start, m_pos + (at_end() ? 0 : 1)});
  };
  if (!read_two_digits(hour) || peek() != ':') return bad_time();
  ++m_pos;
  if (!read_two_digits(minute) || peek() != ':') return bad_time();
  ++m_pos;
  if (!read_two_digits(second)) return bad_time();
  if (peek() == '.' && !at_end()) {
    ++m_pos;
    if (!is_digit(peek())) return bad_time();
    while (!at_end() && is_digit(peek())) ++m_pos;
  }
  // A second of 60 is allowed, for a leap second.
  if (hour > 23 || minute > 59 || second > 60) {
    return fail("invalid time: hour, minute or second out of range", Span{start, m_pos});
  }
  text += m_text.substr(time_start, m_pos - time_start);
  return true;
}

bool Parser::parse_datetime(Value& out) {
  const std::size_t start = m_pos;
  Datetime datetime;
  if (is_date_start()) {
    int year = 0;
    // The four year digits were already confirmed by is_date_start.
    for (int i = 0; i < 4; ++i) year = year * 10 + (m_text[m_pos + static_cast<std::size_t>(i)] - '0');
    // Steps over the year and its dash.
    m_pos += 5;
    int month = 0;
    int day = 0;
    if (!read_two_digits(month) || peek() != '-') {
      return fail("invalid date (expected YYYY-MM-DD)", Span{start, m_pos});
    }
    ++m_pos;
    if (!read_two_digits(day)) return fail("invalid date (expected YYYY-MM-DD)", Span{start, m_pos});
    // The month is tested first, so days_in_month is only called with a month from 1 to 12.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) {
      return fail("invalid date: month or day out of range", Span{start, m_pos});
    }
    datetime.text = std::string(m_text.substr(start, 10));
    datetime.kind = DatetimeKind::local_date;
    const char separator = peek();
    // A space separates a time only when `dd:` follows it. In `1979-05-27 # note` the value
    // therefore stays a local date.
    const bool has_time =
        !at_end() && (separator == 'T' || separator == 't' ||
                      (separator == ' ' && is_digit(peek(1)) && is_digit(peek(2)) && peek(3) == ':'));
    if (has_time) {
      ++m_pos;
      datetime.text += 'T';
      if (!parse_time(datetime.text, start)) return false;
      datetime.kind = DatetimeKind::local_datetime;
      // A lower-case `z` is stored as `Z`.
      if (!at_end() && (peek() == 'Z' || peek() == 'z')) {
        ++m_pos;
        datetime.text += 'Z';
        datetime.kind = DatetimeKind::offset_datetime;
      } else if (!at_end() && (peek() == '+' || peek() == '-')) {
        const std::size_t offset_start = m_pos;
        ++m_pos;
        int hours = 0;
        int minutes = 0;
        if (!read_two_digits(hours) || peek() != ':') {
          return fail("invalid time offset (expected +HH:MM or -HH:MM)", Span{start, m_pos});
        }
        ++m_pos;
        if (!read_two_digits(minutes)) {
          return fail("invalid time offset (expected +HH:MM or -HH:MM)", Span{start, m_pos});
        }
        if (hours > 23 || minutes > 59) {
          return fail("invalid time offset: out of range", Span{start, m_pos});
        }
        datetime.text += m_text.substr(offset_start, m_pos - offset_start);
        datetime.kind = DatetimeKind::offset_datetime;
      }
    }
  } else {
    if (!parse_time(datetime.text, start)) return false;
    datetime.kind = DatetimeKind::local_time;
  }
  // A datetime must end at a delimiter. For example, `1979-05-270` and `07:32:00:00` are refused
  // instead of being read with trailing bytes left over.
  if (!at_end() && (is_number_char(peek()) || peek() == ':')) {
    return fail("invalid datetime", Span{start, m_pos + 1});
  }
  out = Value::make_datetime(std::move(datetime), Span{start, m_pos});
  return true;
}

bool Parser::parse_array(Value& out, std::size_t depth) {
  const std::size_t start = m_pos;
  // The depth is checked before the `[` is consumed, so the error points at that bracket.
  if (depth > k_max_nesting_depth) return fail_nesting(here());
  ++m_pos;
  Array array;
  while (true) {
    if (!skip_blank_lines_and_comments()) return false;
    // The error for an array that never closes points at its opening `[`.
    if (at_end()) return fail(std::string("unterminated array (expected `]`)"), Span{start, start + 1});
    // Accepts an empty array, or one holding only blank lines and comments.
    if (peek() == ']') break;
    Value element;
    if (!parse_value(element, depth + 1)) return false;
    array.elements.push_back(std::move(element));
    if (!skip_blank_lines_and_comments()) return false;
    if (at_end()) return fail(std::string("unterminated array (expected `]`)"), Span{start, start + 1});
    // A trailing comma is allowed: after the `,`, the next pass may meet `]`. Elements of
    // different kinds may be mixed.
    if (peek() == ',') {
      ++m_pos;
      continue;
    }
    if (peek() == ']') break;
    return fail_here("expected `,` or `]` after an array element");
  }
  ++m_pos;
  out = Value::make_array(ValueKind::array, std::move(array), Span{start, m_pos});
  return true;
}

bool Parser::parse_inline_table(Value& out, std::size_t depth) {
  const std::size_t start = m_pos;
  if (depth > k_max_nesting_depth) return fail_nesting(here());
  ++m_pos;
  auto table = std::make_unique<Table>();
  table->origin = TableOrigin::inline_table;
  // An empty path and in_inline mark this scope, so duplicates are named by key alone. The depth
  // is the inline table's own, and its pairs sit one level deeper for each key segment.
  const Scope scope{table.get(), {}, true, depth};
  skip_blanks();
  // Accepts `{}` and `{ }`; blanks alone do not make an entry.
  if (!at_end() && peek() == '}') {
    ++m_pos;
  } else {
    while (true) {
      Key key;
      if (!parse_key(key)) return false;
      skip_blanks();
      if (at_end() || peek() != '=') return fail_here("expected `=` after the key");
      ++m_pos;
      skip_blanks();
      Value value;
      if (!parse_value(value, depth + key.size())) return false;
      // Uses the same insert as top-level pairs, so dotted keys and duplicates follow the same
      // rules inside the braces.
      if (!insert(scope, key, std::move(value))) return false;
      skip_blanks();
      if (at_end()) {
        return fail(std::string("unterminated inline table (expected `}`)"), Span{start, start + 1});
      }
      if (peek() == '}') {
        ++m_pos;
        break;
      }
      if (peek() != ',') {
        // Reached for a line break after a value, which a multi-line inline table would need.
        if (peek() == '\n' || peek() == '\r') {
          return fail_here("expected `,` or `}`: an inline table must stay on one line");
        }
        return fail_here("expected `,` or `}` in the inline table");
      }
      ++m_pos;
      skip_blanks();
      // After a `,`, another key must follow, so `{ a = 1, }` is refused.
      if (!at_end() && peek() == '}') {
        return fail_here("a trailing comma is not allowed in an inline table");
      }
    }
  }
  const Span span{start, m_pos};
  table->span = span;
  // Builds the Value straight from the unique_ptr, so the table already on the heap is not moved
  // again.
  out = Value{ValueKind::inline_table, span, std::move(table)};
  return true;
}

}  // namespace

Result<Table, ParseError> parse(std::string_view text) {
  // Each call uses a fresh Parser, so no state carries over from one document to the next.
  Parser parser(text);
  return parser.parse_document();
}

}  // namespace quillspan::toml
