// A TOML 1.0 reader that keeps what the manifest's messages need: the byte range of every key
// and value, each table's entries in document order, how each table came to be (header, dotted
// keys, implicit parent, inline) and the kind of every value. It refuses redefinitions with the
// texts the manifest reader shows its users.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "util/result.h"

namespace quillspan::toml {

// A byte range [begin, end) in the parsed text.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;

  friend bool operator==(const Span&, const Span&) = default;
};

enum class DatetimeKind { offset_datetime, local_datetime, local_date, local_time };

// A datetime kept as text. The text is the TOML form normalised: the date as YYYY-MM-DD, the
// time as HH:MM:SS followed by the fraction exactly as written (if any), an upper-case `T`
// between date and time (whatever separator the document used: `T`, `t` or a space) and the
// offset as `Z` (for `Z` or `z`) or as written (+HH:MM / -HH:MM). Examples:
// "1979-05-27T07:32:00Z", "1979-05-27T00:32:00.999-07:00", "1979-05-27", "07:32:00.5".
struct Datetime {
  DatetimeKind kind = DatetimeKind::local_date;
  std::string text;
};

enum class ValueKind {
  string,
  integer,
  floating,
  boolean,
  datetime,
  array,            // [ ... ]
  array_of_tables,  // the elements opened by [[name]] headers
  inline_table,     // { ... }
  table,            // a [name] header, dotted keys, or an implicit parent of a deeper header
};

// How a table came to be.
enum class TableOrigin {
  root,           // the document itself
  header,         // a [name] header line (also a table first made implicitly, then given a header)
  dotted,         // made by a dotted key such as a.b = 1, or implicit and then extended by one
  implicit,       // made as the parent of a deeper header such as [a.b] and never given its own
  inline_table,   // { ... }
  array_element,  // one [[name]] element of an array of tables
};

struct Table;
struct Array;

// One TOML value: its kind, its position in the text and its content.
//
// Positions: a string with its quotes; a number, boolean or datetime as written; an array from
// `[` to `]`; an inline table from `{` to `}`; a header table and each element of an array of
// tables the range of its header from the first `[` to the last `]`; an array of tables the
// header of its first element. The root, tables made by dotted keys and implicit tables have no
// position.
struct Value {
  using Payload = std::variant<std::string, std::int64_t, double, bool, Datetime,
                               std::unique_ptr<Array>, std::unique_ptr<Table>>;

  ValueKind kind = ValueKind::boolean;
  std::optional<Span> span;
  Payload payload = false;

  // Accessors; each calls invariant_failure when the value is of another kind.
  const std::string& as_string() const;         // ValueKind::string
  std::int64_t as_integer() const;              // ValueKind::integer
  double as_float() const;                      // ValueKind::floating
  bool as_bool() const;                         // ValueKind::boolean
  const Datetime& as_datetime() const;          // ValueKind::datetime
  const Array& as_array() const;                // ValueKind::array or array_of_tables
  Array& as_array();
  const Table& as_table() const;                // ValueKind::table or inline_table
  Table& as_table();

  bool is_table() const { return kind == ValueKind::table || kind == ValueKind::inline_table; }
  bool is_array() const { return kind == ValueKind::array || kind == ValueKind::array_of_tables; }

  // Builders, for the reader and for tests that assemble documents by hand.
  static Value make_string(std::string text, std::optional<Span> span = std::nullopt);
  static Value make_integer(std::int64_t number, std::optional<Span> span = std::nullopt);
  static Value make_float(double number, std::optional<Span> span = std::nullopt);
  static Value make_bool(bool flag, std::optional<Span> span = std::nullopt);
  static Value make_datetime(Datetime datetime, std::optional<Span> span = std::nullopt);
  // kind: ValueKind::array or ValueKind::array_of_tables.
  static Value make_array(ValueKind kind, Array array, std::optional<Span> span = std::nullopt);
  // kind: ValueKind::table or ValueKind::inline_table.
  static Value make_table(ValueKind kind, Table table, std::optional<Span> span = std::nullopt);
};

struct Entry {
  std::string key;  // decoded key text (quotes and escapes resolved)
  Span key_span;    // the key as written (for a dotted key, this segment only)
  Value value;
};

// A table: its entries in document order. A table first made implicitly (by a deeper header or
// a dotted key) keeps the place where it was first made, even when its own header comes later.
struct Table {
  TableOrigin origin = TableOrigin::root;
  std::optional<Span> span;  // see Value for which tables have one
  std::vector<Entry> entries;

  // The value under `key` (exact byte match), or null. Fast for large tables built by add().
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);

  // Appends an entry and keeps the lookup index up to date; the key must not be present yet.
  Entry& add(std::string key, Span key_span, Value value);

 private:
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const {
      return std::hash<std::string_view>{}(key);
    }
  };
  // Key to entry position, for the first m_indexed entries; built once a table grows past a
  // few entries so that lookups in tables with many keys stay constant time.
  std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> m_index;
  std::size_t m_indexed = 0;
};

struct Array {
  // For an array of tables each element is a ValueKind::table value whose table has the origin
  // array_element and whose span is its [[name]] header.
  std::vector<Value> elements;
};

// A syntax error or a redefinition: the message and, where known, what it concerns.
struct ParseError {
  std::string message;
  std::optional<Span> span;
};

// The deepest nesting the reader accepts: a value may sit at most this many tables and arrays
// deep, counting header keys, dotted keys, arrays and inline tables alike.
inline constexpr std::size_t k_max_nesting_depth = 256;

// Parses a whole TOML 1.0 document (UTF-8, an optional byte order mark first) into its root
// table, or returns the first error: a syntax error, a redefinition, invalid UTF-8 (reported
// before anything else) or nesting past k_max_nesting_depth. Never crashes on any input.
Result<Table, ParseError> parse(std::string_view text);

}  // namespace quillspan::toml
