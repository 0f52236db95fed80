// The raw records: quillspan.toml as written, before validation. The readers map a parsed TOML
// document onto them, judging nothing but the kind of each value; a record may be given as a
// table, an inline table, an array read by position or a datetime (read as a table holding
// none of its keys). The first failing value ends the reading with one ReaderError.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/reader_error.h"
#include "manifest/toml.h"

namespace quillspan {

using TextList = std::vector<std::string>;
using TextMap = std::map<std::string, std::string>;

struct RawScan {
  std::optional<TextList> roots;
  std::optional<TextList> exclude;
  std::optional<TextMap> extensions;  // extension as written to family name as written
  std::optional<std::string> git;

  friend bool operator==(const RawScan&, const RawScan&) = default;
};

struct RawPolicy {
  std::optional<TextList> required_stages;

  friend bool operator==(const RawPolicy&, const RawPolicy&) = default;
};

struct RawPlacement {
  std::optional<std::string> enforce;
  std::optional<std::string> module_banner;

  friend bool operator==(const RawPlacement&, const RawPlacement&) = default;
};

struct RawRequirement {
  std::string id;
  std::optional<std::string> title;
  std::optional<std::string> type;
  std::optional<TextList> required_stages;
  std::optional<std::string> priority;

  friend bool operator==(const RawRequirement&, const RawRequirement&) = default;
};

struct RawTypeDef {
  std::optional<std::string> description;

  friend bool operator==(const RawTypeDef&, const RawTypeDef&) = default;
};

struct RawStageDef {
  std::optional<std::string> description;

  friend bool operator==(const RawStageDef&, const RawStageDef&) = default;
};

struct RawGroup {
  std::string name;
  TextList requirements;

  friend bool operator==(const RawGroup&, const RawGroup&) = default;
};

struct RawSignoff {
  std::string requirement;
  std::string stage;
  std::string url;

  friend bool operator==(const RawSignoff&, const RawSignoff&) = default;
};

// The document root. The name-keyed maps are in byte-wise key order, the lists in document
// order; absent tables stay absent, absent lists and maps are empty.
struct RawManifest {
  std::optional<RawScan> scan;
  std::optional<RawPolicy> policy;
  std::vector<RawRequirement> requirements;
  std::map<std::string, RawTypeDef> types;
  std::map<std::string, RawStageDef> stages;
  std::vector<RawSignoff> signoffs;
  std::vector<RawGroup> groups;
  std::optional<RawPlacement> placement;

  friend bool operator==(const RawManifest&, const RawManifest&) = default;
};

// Parses the whole manifest text and reads it into the raw records; fails with the TOML
// reader's error or the first record reader error, in document order.
ReadResult<RawManifest> parse_raw_manifest(std::string_view text);

// The index of the RawManifest field a top-level key fills (scan 0 ... placement 7), or 8 for
// a key outside the schema, which is skipped.
std::size_t identify_raw_manifest_key(std::string_view key);

// Table readers: read a record from a table's entries by exact key match, skipping unknown
// keys; fail with the first bad value's error or "missing field `...`".
ReadResult<RawManifest> read_raw_manifest_map(const toml::Table& table);
ReadResult<RawScan> read_raw_scan_map(const toml::Table& table);
ReadResult<RawPolicy> read_raw_policy_map(const toml::Table& table);
ReadResult<RawPlacement> read_raw_placement_map(const toml::Table& table);
ReadResult<RawRequirement> read_raw_requirement_map(const toml::Table& table);
ReadResult<RawGroup> read_raw_group_map(const toml::Table& table);
ReadResult<RawSignoff> read_raw_signoff_map(const toml::Table& table);
// For RawTypeDef and RawStageDef, which have the same single key.
template <typename Def>
ReadResult<Def> read_raw_def_map(const toml::Table& table);

// The `types` and `stages` tables: each entry's key is a name, its value the record.
ReadResult<std::map<std::string, RawTypeDef>> read_type_def_table(const toml::Table& table);
ReadResult<std::map<std::string, RawStageDef>> read_stage_def_table(const toml::Table& table);

// The record lists: an array of tables or an inline array, read element by element.
ReadResult<std::vector<RawRequirement>> read_raw_requirement_list(const toml::Value& value);
ReadResult<std::vector<RawSignoff>> read_raw_signoff_list(const toml::Value& value);
ReadResult<std::vector<RawGroup>> read_raw_group_list(const toml::Value& value);

// Record value readers: read a record from any value by its kind (table, array read by
// position, datetime, or a refused scalar); an error without a position takes the value's.
ReadResult<RawManifest> deserialize_raw_manifest(const toml::Table& root);
ReadResult<RawScan> deserialize_raw_scan(const toml::Value& value);
ReadResult<RawPolicy> deserialize_raw_policy(const toml::Value& value);
ReadResult<RawPlacement> deserialize_raw_placement(const toml::Value& value);
ReadResult<RawRequirement> deserialize_raw_requirement(const toml::Value& value);
ReadResult<RawTypeDef> deserialize_raw_type_def(const toml::Value& value);
ReadResult<RawStageDef> deserialize_raw_stage_def(const toml::Value& value);
ReadResult<RawGroup> deserialize_raw_group(const toml::Value& value);
ReadResult<RawSignoff> deserialize_raw_signoff(const toml::Value& value);

// The values of the top-level keys `scan`, `policy` and `placement`: a key that is given always
// yields a present record (the manifest stores it as present).
ReadResult<RawScan> read_raw_scan_value(const toml::Value& value);
ReadResult<RawPolicy> read_raw_policy_value(const toml::Value& value);
ReadResult<RawPlacement> read_raw_placement_value(const toml::Value& value);

// The positional form: the array's elements fill the record's keys in declaration order; an
// array too short fails with "invalid length ..."; elements past the last key are not read.
// Defined for RawScan, RawPolicy, RawPlacement, RawRequirement, RawTypeDef, RawStageDef,
// RawGroup and RawSignoff.
template <typename Record>
ReadResult<Record> read_raw_record_seq(const std::vector<toml::Value>& elements);

// The "expected ..." text of a record: "struct RawScan", or with `positional` the form
// "struct RawScan with 4 elements".
template <typename Record>
std::string describe_raw_record(bool positional);

// Plain value readers, shared with the requirements-only view: a string; an array of strings;
// a table of strings (a datetime reads as one entry under a reserved key).
ReadResult<std::string> read_text_value(const toml::Value& value);
ReadResult<TextList> read_text_list_value(const toml::Value& value);
ReadResult<TextMap> read_text_map_value(const toml::Value& value);

// The key under which a datetime given for a map is entered; it does not begin with ".".
inline constexpr std::string_view k_datetime_entry_key = "$__datetime";

}  // namespace quillspan
