// Tags inside comment text: the bracketed candidates of a comment segment, the tag-shaped
// test that separates would-be tags from ordinary bracketed text, and the rules of a valid
// tag `[stage->REQ-ID]`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "manifest/manifest.h"
#include "scan/scan.h"

namespace quillspan {

// True when `candidate` (the text between "[" and "]") holds "->" and the text before the
// first "->", trimmed of white space, is a lower-case name: [a-z][a-z0-9_-]*.
bool is_tag_shaped(std::string_view candidate);

// True when `id` is "REQ-" followed by groups of A-Z and 0-9 joined by single hyphens.
bool is_requirement_id(std::string_view id);

// The stage and id of a valid tag candidate, or none when the tag-shaped `candidate` is
// malformed: white space anywhere, a second "->", an unknown stage or a bad id.
struct TagParts {
  std::string_view stage;
  std::string_view id;
};
std::optional<TagParts> parse_tag(std::string_view candidate, const StageSet& known_stages);

// Collects the records of one line: its distinct (stage, id) tags and at most one parse
// error. Reused from line to line so that a line allocates nothing of its own.
class LineTagCollector {
 public:
  // Starts line `line` (1-based) of the file named `path`; `path` must outlive the line.
  void start_line(const std::string& path, std::uint64_t line);

  // Finds the candidates of `segment` and appends their tags and parse error to `result`.
  void add_segment(std::string_view segment, const StageSet& known_stages, ScanResult& result);

 private:
  const std::string* m_path = nullptr;
  std::uint64_t m_line = 0;
  bool m_parse_error_recorded = false;
  // True the first time the valid tag `text` ("stage->id", which stands for its pair) is met
  // on the line.
  bool is_new_on_line(std::string_view text);

  // The line's tags so far, searched one by one while they are few; past
  // k_linear_seen_limit they are hashed too, so that a line with thousands of distinct tags
  // is still read in linear time.
  static constexpr std::size_t k_linear_seen_limit = 32;
  std::vector<std::string_view> m_seen;
  std::unordered_set<std::string_view> m_seen_index;
};

}  // namespace quillspan
