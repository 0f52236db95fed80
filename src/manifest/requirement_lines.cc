// The lines of requirement entries: the manifest text is parsed again with the TOML reader,
// which keeps the byte range of every key and value, and each range's start is turned into a
// line through one table of line starts.
#include "manifest/requirement_lines.h"

#include <algorithm>
#include <vector>

#include "manifest/toml.h"

namespace quillspan {

namespace {

// The byte offsets at which the lines of `text` start.
std::vector<std::size_t> line_starts(std::string_view text) {
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') starts.push_back(i + 1);
  }
  return starts;
}

std::uint64_t line_of(const std::vector<std::size_t>& starts, std::size_t offset) {
  const auto next = std::upper_bound(starts.begin(), starts.end(), offset);
  return static_cast<std::uint64_t>(next - starts.begin());
}

// The place of `key` in a requirement entry: the key itself in a table, the element at
// `position` in an array read by position.
std::optional<std::size_t> key_offset(const toml::Value& entry, std::string_view key,
                                      std::size_t position, const toml::Value** value) {
  *value = nullptr;
  if (entry.is_table()) {
    for (const toml::Entry& field : entry.as_table().entries) {
      if (field.key == key) {
        *value = &field.value;
        return field.key_span.begin;
      }
    }
    return std::nullopt;
  }
  if (entry.kind == toml::ValueKind::array) {
    const std::vector<toml::Value>& elements = entry.as_array().elements;
    if (position >= elements.size() || !elements[position].span) return std::nullopt;
    *value = &elements[position];
    return elements[position].span->begin;
  }
  return std::nullopt;
}

}  // namespace

std::unordered_map<std::string, RequirementLines> requirement_lines(std::string_view text) {
  std::unordered_map<std::string, RequirementLines> lines;
  Result<toml::Table, toml::ParseError> root = toml::parse(text);
  if (!root) return lines;
  const toml::Value* requirements = root->find("requirements");
  if (requirements == nullptr || !requirements->is_array()) return lines;

  const std::vector<std::size_t> starts = line_starts(text);
  for (const toml::Value& entry : requirements->as_array().elements) {
    const toml::Value* id = nullptr;
    const std::optional<std::size_t> id_offset = key_offset(entry, "id", 0, &id);
    if (!id_offset || id->kind != toml::ValueKind::string) continue;
    RequirementLines entry_lines;
    entry_lines.id_line = line_of(starts, *id_offset);
    const toml::Value* title = nullptr;
    if (const std::optional<std::size_t> title_offset = key_offset(entry, "title", 1, &title)) {
      entry_lines.title_line = line_of(starts, *title_offset);
    }
    lines.emplace(id->as_string(), entry_lines);
  }
  return lines;
}

}  // namespace quillspan
