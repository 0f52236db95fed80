// Reads a parsed TOML document into the raw manifest records. Every record goes through one
// dispatch on the kind of the value that holds it: a table is read by key, an array by
// position, a datetime as a table holding none of the record's keys, and any scalar is refused.
// Errors travel outwards and pick up, on the way, the position of the innermost value that has
// one and the keys under which it was reached.
#include "manifest/raw_manifest.h"

#include <iterator>
#include <utility>

namespace quillspan {
namespace {

// --- Field helpers ---------------------------------------------------------------------------

// Reads a keyed entry's value into `target`; on failure the error is annotated with the key.
template <typename Target, typename Read>
std::optional<ReaderError> read_keyed(const toml::Entry& entry, Read read, Target& target) {
  auto result = read(entry.value);
  if (!result) {
    ReaderError error = std::move(result).error();
    annotate_key(error, entry.key, entry.value.span, entry.key_span);
    return error;
  }
  target = std::move(result).value();
  return std::nullopt;
}

// Reads the elements of a positional record into its keys, in key order, and keeps the first
// failure: an element that cannot be read, or an array that ends before the record's last key
// (the invalid-length error, with the number of elements the array has).
class PositionalReader {
 public:
  PositionalReader(const std::vector<toml::Value>& elements, std::string expecting)
      : m_elements(elements), m_expecting(std::move(expecting)) {}

  template <typename Target, typename Read>
  PositionalReader& next(Read read, Target& target) {
    const std::size_t index = m_next++;
    if (m_error) return *this;
    if (index >= m_elements.size()) {
      m_error = invalid_length_error(m_elements.size(), m_expecting);
      return *this;
    }
    auto result = read(m_elements[index]);
    if (result) {
      target = std::move(result).value();
    } else {
      m_error = std::move(result).error();
    }
    return *this;
  }

  std::optional<ReaderError> take_error() { return std::move(m_error); }

 private:
  const std::vector<toml::Value>& m_elements;
  std::string m_expecting;
  std::size_t m_next = 0;
  std::optional<ReaderError> m_error;
};

template <typename T>
ReadResult<T> fail(ReaderError error) {
  return unexpected(std::move(error));
}

// The one-element positional form of RawTypeDef and RawStageDef.
template <typename Def>
ReadResult<Def> read_def_seq(const std::vector<toml::Value>& elements) {
  Def def;
  PositionalReader reader(elements, describe_raw_record<Def>(true));
  reader.next(read_text_value, def.description);
  if (auto error = reader.take_error()) return fail<Def>(std::move(*error));
  return def;
}

// --- The record family ------------------------------------------------------------------------

// Each record's name (for its "struct ..." texts), its number of keys (for the positional
// form) and its table and positional readers.
template <typename Record>
struct RecordInfo;

template <>
struct RecordInfo<RawScan> {
  static constexpr std::string_view k_name = "RawScan";
  static constexpr std::size_t k_key_count = 4;
  static ReadResult<RawScan> read_map(const toml::Table& table) { return read_raw_scan_map(table); }
  static ReadResult<RawScan> read_seq(const std::vector<toml::Value>& elements);
};

template <>
struct RecordInfo<RawPolicy> {
  static constexpr std::string_view k_name = "RawPolicy";
  static constexpr std::size_t k_key_count = 1;
  static ReadResult<RawPolicy> read_map(const toml::Table& table) {
    return read_raw_policy_map(table);
  }
  static ReadResult<RawPolicy> read_seq(const std::vector<toml::Value>& elements);
};

template <>
struct RecordInfo<RawPlacement> {
  static constexpr std::string_view k_name = "RawPlacement";
  static constexpr std::size_t k_key_count = 2;
  static ReadResult<RawPlacement> read_map(const toml::Table& table) {
    return read_raw_placement_map(table);
  }
  static ReadResult<RawPlacement> read_seq(const std::vector<toml::Value>& elements);
};

template <>
struct RecordInfo<RawRequirement> {
  static constexpr std::string_view k_name = "RawRequirement";
  static constexpr std::size_t k_key_count = 5;
  static ReadResult<RawRequirement> read_map(const toml::Table& table) {
    return read_raw_requirement_map(table);
  }
  static ReadResult<RawRequirement> read_seq(const std::vector<toml::Value>& elements);
};

template <>
struct RecordInfo<RawTypeDef> {
  static constexpr std::string_view k_name = "RawTypeDef";
  static constexpr std::size_t k_key_count = 1;
  static ReadResult<RawTypeDef> read_map(const toml::Table& table) {
    return read_raw_def_map<RawTypeDef>(table);
  }
  static ReadResult<RawTypeDef> read_seq(const std::vector<toml::Value>& elements);
};

template <>
struct RecordInfo<RawStageDef> {
  static constexpr std::string_view k_name = "RawStageDef";
  static constexpr std::size_t k_key_count = 1;
  static ReadResult<RawStageDef> read_map(const toml::Table& table) {
    return read_raw_def_map<RawStageDef>(table);
  }
  static ReadResult<RawStageDef> read_seq(const std::vector<toml::Value>& elements);
};

template <>
struct RecordInfo<RawGroup> {
  static constexpr std::string_view k_name = "RawGroup";
  static constexpr std::size_t k_key_count = 2;
  static ReadResult<RawGroup> read_map(const toml::Table& table) {
    return read_raw_group_map(table);
  }
  static ReadResult<RawGroup> read_seq(const std::vector<toml::Value>& elements);
};

template <>
struct RecordInfo<RawSignoff> {
  static constexpr std::string_view k_name = "RawSignoff";
  static constexpr std::size_t k_key_count = 3;
  static ReadResult<RawSignoff> read_map(const toml::Table& table) {
    return read_raw_signoff_map(table);
  }
  static ReadResult<RawSignoff> read_seq(const std::vector<toml::Value>& elements);
};

// --- Record descriptions and dispatch ----------------------------------------------------------

// The datetime form: a datetime reads as a table whose one key is none of the record's keys;
// skipping that key leaves what an empty table gives (every key absent, or the first required
// key missing).
template <typename Record>
ReadResult<Record> read_record_datetime_map() {
  return RecordInfo<Record>::read_map(toml::Table{});
}

template <typename Record>
ReadResult<Record> read_record_by_kind(const toml::Value& value) {
  switch (value.kind) {
    case toml::ValueKind::table:
    case toml::ValueKind::inline_table:
      return RecordInfo<Record>::read_map(value.as_table());
    case toml::ValueKind::array:
    case toml::ValueKind::array_of_tables:
      return read_raw_record_seq<Record>(value.as_array().elements);
    case toml::ValueKind::datetime:
      return read_record_datetime_map<Record>();
    case toml::ValueKind::string:
    case toml::ValueKind::integer:
    case toml::ValueKind::floating:
    case toml::ValueKind::boolean:
      break;
  }
  return fail<Record>(invalid_type_error(value, describe_raw_record<Record>(false)));
}

template <typename Record>
ReadResult<Record> deserialize_record(const toml::Value& value) {
  ReadResult<Record> result = read_record_by_kind<Record>(value);
  if (!result) place_error(result.error(), value.span);
  return result;
}

// --- Table readers of the name-keyed maps and the record lists ---------------------------------

template <typename Def>
ReadResult<std::map<std::string, Def>> read_def_table(const toml::Table& table) {
  std::map<std::string, Def> defs;
  for (const toml::Entry& entry : table.entries) {
    Def def;
    if (auto error = read_keyed(entry, deserialize_record<Def>, def)) {
      return fail<std::map<std::string, Def>>(std::move(*error));
    }
    defs.insert_or_assign(entry.key, std::move(def));
  }
  return defs;
}

template <typename Def>
ReadResult<std::map<std::string, Def>> read_def_map_value(const toml::Value& value) {
  using DefMap = std::map<std::string, Def>;
  if (value.is_table()) return read_def_table<Def>(value.as_table());
  if (value.kind == toml::ValueKind::datetime) {
    // A datetime reads as a map of one entry whose value is the datetime's text.
    const toml::Value text = toml::Value::make_string(value.as_datetime().text);
    ReadResult<Def> def = deserialize_record<Def>(text);
    if (!def) {
      ReaderError error = std::move(def).error();
      annotate_key(error, k_datetime_entry_key, std::nullopt, std::nullopt);
      return fail<DefMap>(std::move(error));
    }
    return DefMap{{std::string(k_datetime_entry_key), std::move(def).value()}};
  }
  return fail<DefMap>(invalid_type_error(value, "a map"));
}

template <typename Record>
ReadResult<std::vector<Record>> read_record_list(const toml::Value& value) {
  if (!value.is_array()) return fail<std::vector<Record>>(invalid_type_error(value, "a sequence"));
  std::vector<Record> records;
  for (const toml::Value& element : value.as_array().elements) {
    ReadResult<Record> record = deserialize_record<Record>(element);
    if (!record) return fail<std::vector<Record>>(std::move(record).error());
    records.push_back(std::move(record).value());
  }
  return records;
}

// --- Positional readers ---------------------------------------------------------------------

ReadResult<RawScan> RecordInfo<RawScan>::read_seq(const std::vector<toml::Value>& elements) {
  RawScan scan;
  PositionalReader reader(elements, describe_raw_record<RawScan>(true));
  reader.next(read_text_list_value, scan.roots)
      .next(read_text_list_value, scan.exclude)
      .next(read_text_map_value, scan.extensions)
      .next(read_text_value, scan.git);
  if (auto error = reader.take_error()) return fail<RawScan>(std::move(*error));
  return scan;
}

ReadResult<RawPolicy> RecordInfo<RawPolicy>::read_seq(const std::vector<toml::Value>& elements) {
  RawPolicy policy;
  PositionalReader reader(elements, describe_raw_record<RawPolicy>(true));
  reader.next(read_text_list_value, policy.required_stages);
  if (auto error = reader.take_error()) return fail<RawPolicy>(std::move(*error));
  return policy;
}

ReadResult<RawPlacement> RecordInfo<RawPlacement>::read_seq(
    const std::vector<toml::Value>& elements) {
  RawPlacement placement;
  PositionalReader reader(elements, describe_raw_record<RawPlacement>(true));
  reader.next(read_text_value, placement.enforce).next(read_text_value, placement.module_banner);
  if (auto error = reader.take_error()) return fail<RawPlacement>(std::move(*error));
  return placement;
}

ReadResult<RawRequirement> RecordInfo<RawRequirement>::read_seq(
    const std::vector<toml::Value>& elements) {
  RawRequirement requirement;
  PositionalReader reader(elements, describe_raw_record<RawRequirement>(true));
  reader.next(read_text_value, requirement.id)
      .next(read_text_value, requirement.title)
      .next(read_text_value, requirement.type)
      .next(read_text_list_value, requirement.required_stages)
      .next(read_text_value, requirement.priority);
  if (auto error = reader.take_error()) return fail<RawRequirement>(std::move(*error));
  return requirement;
}

ReadResult<RawTypeDef> RecordInfo<RawTypeDef>::read_seq(const std::vector<toml::Value>& elements) {
  return read_def_seq<RawTypeDef>(elements);
}

ReadResult<RawStageDef> RecordInfo<RawStageDef>::read_seq(
    const std::vector<toml::Value>& elements) {
  return read_def_seq<RawStageDef>(elements);
}

ReadResult<RawGroup> RecordInfo<RawGroup>::read_seq(const std::vector<toml::Value>& elements) {
  RawGroup group;
  PositionalReader reader(elements, describe_raw_record<RawGroup>(true));
  reader.next(read_text_value, group.name).next(read_text_list_value, group.requirements);
  if (auto error = reader.take_error()) return fail<RawGroup>(std::move(*error));
  return group;
}

ReadResult<RawSignoff> RecordInfo<RawSignoff>::read_seq(const std::vector<toml::Value>& elements) {
  RawSignoff signoff;
  PositionalReader reader(elements, describe_raw_record<RawSignoff>(true));
  reader.next(read_text_value, signoff.requirement)
      .next(read_text_value, signoff.stage)
      .next(read_text_value, signoff.url);
  if (auto error = reader.take_error()) return fail<RawSignoff>(std::move(*error));
  return signoff;
}

}  // namespace

// --- Public entry points ---------------------------------------------------------------------

template <typename Record>
std::string describe_raw_record(bool positional) {
  std::string text = "struct " + std::string(RecordInfo<Record>::k_name);
  if (positional) {
    const std::size_t keys = RecordInfo<Record>::k_key_count;
    text += " with " + std::to_string(keys) + (keys == 1 ? " element" : " elements");
  }
  return text;
}

template <typename Record>
ReadResult<Record> read_raw_record_seq(const std::vector<toml::Value>& elements) {
  return RecordInfo<Record>::read_seq(elements);
}

template std::string describe_raw_record<RawScan>(bool);
template std::string describe_raw_record<RawPolicy>(bool);
template std::string describe_raw_record<RawPlacement>(bool);
template std::string describe_raw_record<RawRequirement>(bool);
template std::string describe_raw_record<RawTypeDef>(bool);
template std::string describe_raw_record<RawStageDef>(bool);
template std::string describe_raw_record<RawGroup>(bool);
template std::string describe_raw_record<RawSignoff>(bool);

template ReadResult<RawScan> read_raw_record_seq<RawScan>(const std::vector<toml::Value>&);
template ReadResult<RawPolicy> read_raw_record_seq<RawPolicy>(const std::vector<toml::Value>&);
template ReadResult<RawPlacement> read_raw_record_seq<RawPlacement>(
    const std::vector<toml::Value>&);
template ReadResult<RawRequirement> read_raw_record_seq<RawRequirement>(
    const std::vector<toml::Value>&);
template ReadResult<RawTypeDef> read_raw_record_seq<RawTypeDef>(const std::vector<toml::Value>&);
template ReadResult<RawStageDef> read_raw_record_seq<RawStageDef>(const std::vector<toml::Value>&);
template ReadResult<RawGroup> read_raw_record_seq<RawGroup>(const std::vector<toml::Value>&);
template ReadResult<RawSignoff> read_raw_record_seq<RawSignoff>(const std::vector<toml::Value>&);

ReadResult<std::string> read_text_value(const toml::Value& value) {
  if (value.kind == toml::ValueKind::string) return value.as_string();
  return fail<std::string>(invalid_type_error(value, "a string"));
}

ReadResult<TextList> read_text_list_value(const toml::Value& value) {
  if (!value.is_array()) return fail<TextList>(invalid_type_error(value, "a sequence"));
  TextList texts;
  for (const toml::Value& element : value.as_array().elements) {
    ReadResult<std::string> text = read_text_value(element);
    if (!text) return fail<TextList>(std::move(text).error());
    texts.push_back(std::move(text).value());
  }
  return texts;
}

ReadResult<TextMap> read_text_map_value(const toml::Value& value) {
  if (value.is_table()) {
    TextMap map;
    for (const toml::Entry& entry : value.as_table().entries) {
      std::string text;
      if (auto error = read_keyed(entry, read_text_value, text)) {
        return fail<TextMap>(std::move(*error));
      }
      map.insert_or_assign(entry.key, std::move(text));
    }
    return map;
  }
  if (value.kind == toml::ValueKind::datetime) {
    return TextMap{{std::string(k_datetime_entry_key), value.as_datetime().text}};
  }
  return fail<TextMap>(invalid_type_error(value, "a map"));
}

std::size_t identify_raw_manifest_key(std::string_view key) {
  static constexpr std::string_view k_keys[] = {"scan",   "policy",   "requirements", "types",
                                                "stages", "signoffs", "groups",       "placement"};
  for (std::size_t i = 0; i < std::size(k_keys); ++i) {
    if (key == k_keys[i]) return i;
  }
  return std::size(k_keys);
}

ReadResult<RawScan> read_raw_scan_value(const toml::Value& value) {
  return deserialize_raw_scan(value);
}

ReadResult<RawPolicy> read_raw_policy_value(const toml::Value& value) {
  return deserialize_raw_policy(value);
}

ReadResult<RawPlacement> read_raw_placement_value(const toml::Value& value) {
  return deserialize_raw_placement(value);
}

ReadResult<RawManifest> read_raw_manifest_map(const toml::Table& table) {
  RawManifest manifest;
  for (const toml::Entry& entry : table.entries) {
    std::optional<ReaderError> error;
    switch (identify_raw_manifest_key(entry.key)) {
      case 0:
        error = read_keyed(entry, read_raw_scan_value, manifest.scan);
        break;
      case 1:
        error = read_keyed(entry, read_raw_policy_value, manifest.policy);
        break;
      case 2:
        error = read_keyed(entry, read_raw_requirement_list, manifest.requirements);
        break;
      case 3:
        error = read_keyed(entry, read_def_map_value<RawTypeDef>, manifest.types);
        break;
      case 4:
        error = read_keyed(entry, read_def_map_value<RawStageDef>, manifest.stages);
        break;
      case 5:
        error = read_keyed(entry, read_raw_signoff_list, manifest.signoffs);
        break;
      case 6:
        error = read_keyed(entry, read_raw_group_list, manifest.groups);
        break;
      case 7:
        error = read_keyed(entry, read_raw_placement_value, manifest.placement);
        break;
      default:
        break;  // a key outside the schema: skipped unread
    }
    if (error) return fail<RawManifest>(std::move(*error));
  }
  return manifest;
}

ReadResult<RawScan> read_raw_scan_map(const toml::Table& table) {
  RawScan scan;
  for (const toml::Entry& entry : table.entries) {
    std::optional<ReaderError> error;
    if (entry.key == "roots") {
      error = read_keyed(entry, read_text_list_value, scan.roots);
    } else if (entry.key == "exclude") {
      error = read_keyed(entry, read_text_list_value, scan.exclude);
    } else if (entry.key == "extensions") {
      error = read_keyed(entry, read_text_map_value, scan.extensions);
    } else if (entry.key == "git") {
      error = read_keyed(entry, read_text_value, scan.git);
    }
    if (error) return fail<RawScan>(std::move(*error));
  }
  return scan;
}

ReadResult<RawPolicy> read_raw_policy_map(const toml::Table& table) {
  RawPolicy policy;
  for (const toml::Entry& entry : table.entries) {
    if (entry.key != "required_stages") continue;
    if (auto error = read_keyed(entry, read_text_list_value, policy.required_stages)) {
      return fail<RawPolicy>(std::move(*error));
    }
  }
  return policy;
}

ReadResult<RawPlacement> read_raw_placement_map(const toml::Table& table) {
  RawPlacement placement;
  for (const toml::Entry& entry : table.entries) {
    std::optional<ReaderError> error;
    if (entry.key == "enforce") {
      error = read_keyed(entry, read_text_value, placement.enforce);
    } else if (entry.key == "module_banner") {
      error = read_keyed(entry, read_text_value, placement.module_banner);
    }
    if (error) return fail<RawPlacement>(std::move(*error));
  }
  return placement;
}

ReadResult<RawRequirement> read_raw_requirement_map(const toml::Table& table) {
  RawRequirement requirement;
  std::optional<std::string> id;
  for (const toml::Entry& entry : table.entries) {
    std::optional<ReaderError> error;
    if (entry.key == "id") {
      error = read_keyed(entry, read_text_value, id);
    } else if (entry.key == "title") {
      error = read_keyed(entry, read_text_value, requirement.title);
    } else if (entry.key == "type") {
      error = read_keyed(entry, read_text_value, requirement.type);
    } else if (entry.key == "required_stages") {
      error = read_keyed(entry, read_text_list_value, requirement.required_stages);
    } else if (entry.key == "priority") {
      error = read_keyed(entry, read_text_value, requirement.priority);
    }
    if (error) return fail<RawRequirement>(std::move(*error));
  }
  if (!id) return fail<RawRequirement>(missing_field_error("id"));
  requirement.id = std::move(*id);
  return requirement;
}

template <typename Def>
ReadResult<Def> read_raw_def_map(const toml::Table& table) {
  Def def;
  for (const toml::Entry& entry : table.entries) {
    if (entry.key != "description") continue;
    if (auto error = read_keyed(entry, read_text_value, def.description)) {
      return fail<Def>(std::move(*error));
    }
  }
  return def;
}

template ReadResult<RawTypeDef> read_raw_def_map<RawTypeDef>(const toml::Table&);
template ReadResult<RawStageDef> read_raw_def_map<RawStageDef>(const toml::Table&);

ReadResult<RawGroup> read_raw_group_map(const toml::Table& table) {
  std::optional<std::string> name;
  std::optional<TextList> requirements;
  for (const toml::Entry& entry : table.entries) {
    std::optional<ReaderError> error;
    if (entry.key == "name") {
      error = read_keyed(entry, read_text_value, name);
    } else if (entry.key == "requirements") {
      error = read_keyed(entry, read_text_list_value, requirements);
    }
    if (error) return fail<RawGroup>(std::move(*error));
  }
  if (!name) return fail<RawGroup>(missing_field_error("name"));
  if (!requirements) return fail<RawGroup>(missing_field_error("requirements"));
  return RawGroup{std::move(*name), std::move(*requirements)};
}

ReadResult<RawSignoff> read_raw_signoff_map(const toml::Table& table) {
  std::optional<std::string> requirement;
  std::optional<std::string> stage;
  std::optional<std::string> url;
  for (const toml::Entry& entry : table.entries) {
    std::optional<ReaderError> error;
    if (entry.key == "requirement") {
      error = read_keyed(entry, read_text_value, requirement);
    } else if (entry.key == "stage") {
      error = read_keyed(entry, read_text_value, stage);
    } else if (entry.key == "url") {
      error = read_keyed(entry, read_text_value, url);
    }
    if (error) return fail<RawSignoff>(std::move(*error));
  }
  if (!requirement) return fail<RawSignoff>(missing_field_error("requirement"));
  if (!stage) return fail<RawSignoff>(missing_field_error("stage"));
  if (!url) return fail<RawSignoff>(missing_field_error("url"));
  return RawSignoff{std::move(*requirement), std::move(*stage), std::move(*url)};
}

ReadResult<std::map<std::string, RawTypeDef>> read_type_def_table(const toml::Table& table) {
  return read_def_table<RawTypeDef>(table);
}

ReadResult<std::map<std::string, RawStageDef>> read_stage_def_table(const toml::Table& table) {
  return read_def_table<RawStageDef>(table);
}

ReadResult<std::vector<RawRequirement>> read_raw_requirement_list(const toml::Value& value) {
  return read_record_list<RawRequirement>(value);
}

ReadResult<std::vector<RawSignoff>> read_raw_signoff_list(const toml::Value& value) {
  return read_record_list<RawSignoff>(value);
}

ReadResult<std::vector<RawGroup>> read_raw_group_list(const toml::Value& value) {
  return read_record_list<RawGroup>(value);
}

ReadResult<RawManifest> deserialize_raw_manifest(const toml::Table& root) {
  return read_raw_manifest_map(root);
}

ReadResult<RawScan> deserialize_raw_scan(const toml::Value& value) {
  return deserialize_record<RawScan>(value);
}

ReadResult<RawPolicy> deserialize_raw_policy(const toml::Value& value) {
  return deserialize_record<RawPolicy>(value);
}

ReadResult<RawPlacement> deserialize_raw_placement(const toml::Value& value) {
  return deserialize_record<RawPlacement>(value);
}

ReadResult<RawRequirement> deserialize_raw_requirement(const toml::Value& value) {
  return deserialize_record<RawRequirement>(value);
}

ReadResult<RawTypeDef> deserialize_raw_type_def(const toml::Value& value) {
  return deserialize_record<RawTypeDef>(value);
}

ReadResult<RawStageDef> deserialize_raw_stage_def(const toml::Value& value) {
  return deserialize_record<RawStageDef>(value);
}

ReadResult<RawGroup> deserialize_raw_group(const toml::Value& value) {
  return deserialize_record<RawGroup>(value);
}

ReadResult<RawSignoff> deserialize_raw_signoff(const toml::Value& value) {
  return deserialize_record<RawSignoff>(value);
}

ReadResult<RawManifest> parse_raw_manifest(std::string_view text) {
  Result<toml::Table, toml::ParseError> document = toml::parse(text);
  if (!document) return fail<RawManifest>(from_parse_error(std::move(document).error()));
  return deserialize_raw_manifest(document.value());
}

}  // namespace quillspan
