// Tag candidates and tag rules. A segment is searched for "[" with memchr; the innermost "["
// before a "]" opens the candidate. Most candidates in code are ordinary bracketed text and
// fail the cheap "->" test first; only tag-shaped ones are decoded for white space.
#include "scan/tags.h"

#include <algorithm>
#include <optional>

#include "scan/byte_search.h"
#include "util/utf8.h"

namespace quillspan {
namespace {

constexpr std::string_view k_arrow = "->";

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper_or_digit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool is_lower_name(std::string_view text) {
  if (text.empty() || !is_lower(text[0])) return false;
  for (const char c : text.substr(1)) {
    if (!is_lower(c) && !(c >= '0' && c <= '9') && c != '_' && c != '-') return false;
  }
  return true;
}

bool contains_white_space(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte == ' ' || (byte >= 0x09 && byte <= 0x0D)) return true;
      ++i;
      continue;
    }
    const utf8::Decoded d = utf8::decode_at(text, i);
    if (utf8::is_white_space(d.code_point)) return true;
    i += d.length;
  }
  return false;
}

}  // namespace

bool is_tag_shaped(std::string_view candidate) {
  const std::size_t arrow = candidate.find(k_arrow);
  if (arrow == std::string_view::npos) return false;
  return is_lower_name(utf8::trim(candidate.substr(0, arrow)));
}

bool is_requirement_id(std::string_view id) {
  constexpr std::string_view k_prefix = "REQ-";
  if (id.substr(0, k_prefix.size()) != k_prefix) return false;
  bool group_open = false;  // the current group has at least one character
  for (const char c : id.substr(k_prefix.size())) {
    if (is_upper_or_digit(c)) {
      group_open = true;
    } else if (c == '-' && group_open) {
      group_open = false;
    } else {
      return false;
    }
  }
  return group_open;
}

std::optional<TagParts> parse_tag(std::string_view candidate, const StageSet& known_stages) {
  if (contains_white_space(candidate)) return std::nullopt;
  const std::size_t arrow = candidate.find(k_arrow);
  if (arrow == std::string_view::npos) return std::nullopt;
  const std::string_view stage = candidate.substr(0, arrow);
  const std::string_view id = candidate.substr(arrow + k_arrow.size());
  if (id.find(k_arrow) != std::string_view::npos) return std::nullopt;
  if (known_stages.find(std::string(stage)) == known_stages.end()) return std::nullopt;
  if (!is_requirement_id(id)) return std::nullopt;
  return TagParts{stage, id};
}

void LineTagCollector::start_line(const std::string& path, std::uint64_t line) {
  m_path = &path;
  m_line = line;
  m_parse_error_recorded = false;
  m_seen.clear();
  // Clearing a hash set costs its bucket count, so only a line that used it pays.
  if (!m_seen_index.empty()) m_seen_index.clear();
}

bool LineTagCollector::is_new_on_line(std::string_view text) {
  if (m_seen.size() < k_linear_seen_limit) {
    if (std::find(m_seen.begin(), m_seen.end(), text) != m_seen.end()) return false;
    m_seen.push_back(text);
    if (m_seen.size() == k_linear_seen_limit) m_seen_index.insert(m_seen.begin(), m_seen.end());
    return true;
  }
  return m_seen_index.insert(text).second;
}

// [impl->REQ-SCAN-MALFORMED]
void LineTagCollector::add_segment(std::string_view segment, const StageSet& known_stages,
                                   ScanResult& result) {
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = bytes::find(segment, pos, '[');
    if (open == std::string_view::npos) return;
    const std::size_t close = bytes::find_first_of(segment, open + 1, '[', ']');
    if (close == std::string_view::npos) return;
    if (segment[close] == '[') {
      pos = close;  // an inner "[" replaces this one
      continue;
    }
    pos = close + 1;
    const std::string_view candidate = segment.substr(open + 1, close - open - 1);
    if (!is_tag_shaped(candidate)) continue;
    const std::optional<TagParts> tag = parse_tag(candidate, known_stages);
    if (!tag) {
      if (!m_parse_error_recorded) {
        m_parse_error_recorded = true;
        result.parse_errors.push_back({*m_path, m_line});
      }
      continue;
    }
    if (!is_new_on_line(candidate)) continue;
    result.tags.push_back({std::string(tag->stage), std::string(tag->id), *m_path, m_line});
  }
}

}  // namespace quillspan
