// Where each requirement stands in quillspan.toml: the lines of its `id` and `title`, for
// reports that point a reader at a requirement's entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillspan {

struct RequirementLines {
  std::uint64_t id_line = 1;
  std::optional<std::uint64_t> title_line;  // absent when the entry has no title
};

// Requirement id -> the 1-based lines of its entry's `id` and `title` keys (of the values,
// for an entry written as an array by position). A text that does not parse, and entries
// without an id string, give nothing; of repeated ids, the first entry counts.
std::unordered_map<std::string, RequirementLines> requirement_lines(std::string_view text);

}  // namespace quillspan
