// The TOML document model: value accessors and builders, and table lookup. Small tables are
// searched linearly; once a table grows past a handful of entries a hash index from key to
// entry position keeps lookups constant time, so documents with very many keys parse linearly.
#include "manifest/toml.h"

#include <utility>

#include "util/invariant.h"

namespace quillspan::toml {

namespace {

// Tables with at most this many entries are searched without an index.
constexpr std::size_t k_linear_search_limit = 8;

}  // namespace

// Each accessor checks the kind before std::get, so asking for the wrong kind fails the check
// instead of reaching the variant.
const std::string& Value::as_string() const {
  check(kind == ValueKind::string, "toml::Value::as_string on another kind");
  return std::get<std::string>(payload);
}

std::int64_t Value::as_integer() const {
  check(kind == ValueKind::integer, "toml::Value::as_integer on another kind");
  return std::get<std::int64_t>(payload);
}

double Value::as_float() const {
  check(kind == ValueKind::floating, "toml::Value::as_float on another kind");
  return std::get<double>(payload);
}

bool Value::as_bool() const {
  check(kind == ValueKind::boolean, "toml::Value::as_bool on another kind");
  return std::get<bool>(payload);
}

const Datetime& Value::as_datetime() const {
  check(kind == ValueKind::datetime, "toml::Value::as_datetime on another kind");
  return std::get<Datetime>(payload);
}

// is_array() admits both array kinds, whose payload is an owned Array behind a unique_ptr.
const Array& Value::as_array() const {
  check(is_array(), "toml::Value::as_array on another kind");
  return *std::get<std::unique_ptr<Array>>(payload);
}

Array& Value::as_array() {
  check(is_array(), "toml::Value::as_array on another kind");
  return *std::get<std::unique_ptr<Array>>(payload);
}

const Table& Value::as_table() const {
  check(is_table(), "toml::Value::as_table on another kind");
  return *std::get<std::unique_ptr<Table>>(payload);
}

Table& Value::as_table() {
  check(is_table(), "toml::Value::as_table on another kind");
  return *std::get<std::unique_ptr<Table>>(payload);
}

Value Value::make_string(std::string text, std::optional<Span> span) {
  return Value{ValueKind::string, span, std::move(text)};
}

Value Value::make_integer(std::int64_t number, std::optional<Span> span) {
  return Value{ValueKind::integer, span, number};
}

Value Value::make_float(double number, std::optional<Span> span) {
  return Value{ValueKind::floating, span, number};
}

Value Value::make_bool(bool flag, std::optional<Span> span) {
  return Value{ValueKind::boolean, span, flag};
}

Value Value::make_datetime(Datetime datetime, std::optional<Span> span) {
  return Value{ValueKind::datetime, span, std::move(datetime)};
}

// Only the two array kinds are accepted; the Array is moved into fresh heap storage that the Value
// owns.
Value Value::make_array(ValueKind kind, Array array, std::optional<Span> span) {
  check(kind == ValueKind::array || kind == ValueKind::array_of_tables,
        "toml::Value::make_array with a kind that is not an array");
  return Value{kind, span, std::make_unique<Array>(std::move(array))};
}

// Only the two table kinds are accepted; the Table is moved into fresh heap storage that the Value
// owns.
Value Value::make_table(ValueKind kind, Table table, std::optional<Span> span) {
  check(kind == ValueKind::table || kind == ValueKind::inline_table,
        "toml::Value::make_table with a kind that is not a table");
  return Value{kind, span, std::make_unique<Table>(std::move(table))};
}

// Entries [0, m_indexed) are found through the hash index, whose hit is checked against the
// entry's position and key in case `entries` changed since indexing. After a miss or a stale hit,
// only the unindexed tail is searched linearly. With repeated keys, both paths return the first
// matching entry.
const Value* Table::find(std::string_view key) const {
  std::size_t from = 0;
  if (m_indexed > 0) {
    const auto found = m_index.find(key);
    if (found != m_index.end() && found->second < entries.size() &&
        entries[found->second].key == key) {
      return &entries[found->second].value;
    }
    // Entries appended to `entries` directly are not indexed: search them one by one.
    from = m_indexed;
  }
  for (std::size_t i = from; i < entries.size(); ++i) {
    if (entries[i].key == key) return &entries[i].value;
  }
  return nullptr;
}

// The mutable lookup reuses the const one, so both follow the same search order.
Value* Table::find(std::string_view key) {
  return const_cast<Value*>(std::as_const(*this).find(key));
}

// The returned reference points into `entries` and is invalidated by a later add that reallocates
// the vector.
Entry& Table::add(std::string key, Span key_span, Value value) {
  entries.push_back(Entry{std::move(key), key_span, std::move(value)});
  // With eight entries there is no index; the ninth add indexes positions 0 to 8 and sets
  // m_indexed to 9, and each later add indexes the new tail, including entries pushed directly.
  // try_emplace keeps a repeated key's earlier position.
  if (m_indexed > 0 || entries.size() > k_linear_search_limit) {
    for (std::size_t i = m_indexed; i < entries.size(); ++i) {
      m_index.try_emplace(entries[i].key, i);
    }
    m_indexed = entries.size();
  }
  return entries.back();
}

}  // namespace quillspan::toml
