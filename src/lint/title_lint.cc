// Requirement title checks: four rules on each title alone (word count, an embedded " and ",
// placeholder markers, a trailing "etc" or ellipsis) and one across titles (duplicates).
// Whitespace is Unicode White_Space; the marker test upper-cases with ICU's full mapping so
// that, for example, a ligature such as U+FB01 counts as the two letters it stands for.

#include "lint/title_lint.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

#include "output/quality_prompt.h"
#include "util/utf8.h"

namespace quillspan {
namespace {

constexpr std::uint64_t k_min_words = 3;
constexpr std::uint64_t k_max_words = 25;

// Runs of non-whitespace characters in `title`.
std::uint64_t count_words(std::string_view title) {
  std::uint64_t words = 0;
  bool in_word = false;
  for (std::size_t pos = 0; pos < title.size();) {
    const utf8::Decoded decoded = utf8::decode_at(title, pos);
    const bool space = utf8::is_white_space(decoded.code_point);
    if (!space && !in_word) ++words;
    in_word = !space;
    pos += decoded.length;
  }
  return words;
}

// `text` with A to Z lowered and every other byte kept.
std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// `text` upper-cased with the full Unicode mapping of the root locale. ICU reports an
// allocation that fails by leaving the string bogus, which is turned into the exception
// that every other failed allocation throws.
std::string unicode_upper(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  unicode.toUpper(icu::Locale::getRoot());
  if (unicode.isBogus()) throw std::bad_alloc();
  std::string upper;
  unicode.toUTF8String(upper);
  return upper;
}

// `text` without trailing whitespace characters.
std::string_view trim_end(std::string_view text) {
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Decoded decoded = utf8::decode_at(text, pos);
    pos += decoded.length;
    if (!utf8::is_white_space(decoded.code_point)) end = pos;
  }
  return text.substr(0, end);
}

void check_length(const Requirement& requirement, std::string_view title,
                  std::vector<Finding>& findings) {
  const std::uint64_t words = count_words(title);
  const std::string want =
      "; want " + std::to_string(k_min_words) + "..=" + std::to_string(k_max_words);
  if (words < k_min_words) {
    findings.push_back(quality_finding(requirement, "length",
                                       "title is " + std::to_string(words) + " word(s)" + want));
  } else if (words > k_max_words) {
    findings.push_back(quality_finding(requirement, "length",
                                       "title is " + std::to_string(words) + " words" + want));
  }
}

void check_contains_and(const Requirement& requirement, std::string_view title,
                        std::vector<Finding>& findings) {
  if (ascii_lower(title).find(" and ") != std::string::npos) {
    findings.push_back(
        quality_finding(requirement, "contains-and",
                        "title contains ' and ' \u2014 may smuggle multiple capabilities"));
  }
}

void check_placeholder(const Requirement& requirement, std::string_view title,
                       std::vector<Finding>& findings) {
  static constexpr std::array<std::string_view, 4> k_markers = {"TBD", "TODO", "FIXME", "XXX"};
  const std::string upper = unicode_upper(title);
  for (const std::string_view marker : k_markers) {
    if (upper.find(marker) != std::string::npos) {
      findings.push_back(
          quality_finding(requirement, "tbd-todo",
                          "title contains placeholder marker '" + std::string(marker) + "'"));
      return;
    }
  }
}

void check_trailing(const Requirement& requirement, std::string_view title,
                    std::vector<Finding>& findings) {
  static constexpr std::array<std::string_view, 4> k_suffixes = {"etc.", "etc", "...", "\u2026"};
  const std::string text = ascii_lower(trim_end(title));
  for (const std::string_view suffix : k_suffixes) {
    if (text.ends_with(suffix)) {
      findings.push_back(quality_finding(
          requirement, "trailing-etc",
          "title ends with '" + std::string(suffix) + "' \u2014 signals incompleteness"));
      return;
    }
  }
}

// One finding per member of every group of two or more requirements with equal trimmed titles.
void check_duplicates(const std::vector<const Requirement*>& examined,
                      std::vector<Finding>& findings) {
  std::unordered_map<std::string_view, std::vector<const Requirement*>> groups;
  for (const Requirement* requirement : examined) {
    groups[utf8::trim(*requirement->title)].push_back(requirement);
  }
  for (const auto& [title, members] : groups) {
    if (members.size() < 2) continue;
    for (const Requirement* member : members) {
      std::string others;
      for (const Requirement* other : members) {
        if (other->id == member->id) continue;
        if (!others.empty()) others += ", ";
        others += other->id;
      }
      findings.push_back(quality_finding(*member, "duplicate-titles",
                                         "title is identical to " +
                                             std::to_string(members.size() - 1) +
                                             " other requirement(s): " + others));
    }
  }
}

}  // namespace

Finding quality_finding(const Requirement& requirement, std::string_view criterion,
                        std::string message) {
  Finding finding;
  finding.code = finding_code::requirement_quality;
  finding.severity = requirement.priority;
  finding.requirement_id = requirement.id;
  finding.criterion = std::string(criterion);
  finding.message = std::move(message);
  return finding;
}

// [impl->REQ-LINT-TITLES]
std::vector<Finding> check_requirement_quality(const Manifest& manifest) {
  std::vector<Finding> findings;
  // Untitled and blank-titled requirements take part in no rule, duplicates included.
  std::vector<const Requirement*> examined;
  for (const Requirement& requirement : manifest.requirements) {
    if (!requirement.title.has_value() || utf8::is_blank(*requirement.title)) continue;
    examined.push_back(&requirement);
    const std::string_view title = *requirement.title;
    check_length(requirement, title, findings);
    check_contains_and(requirement, title, findings);
    check_placeholder(requirement, title, findings);
    check_trailing(requirement, title, findings);
  }
  check_duplicates(examined, findings);

  // One finding per requirement and criterion, so this order is total and hides the
  // (unordered) visiting order of the duplicate groups.
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    if (a.requirement_id != b.requirement_id) return a.requirement_id < b.requirement_id;
    return a.criterion < b.criterion;
  });
  return findings;
}

AgentReviewResult run_lint(const Manifest& manifest) {
  AgentReviewResult result;
  result.findings = check_requirement_quality(manifest);
  result.agent_prompt = build_quality_review_prompt(manifest);
  result.queued = manifest.requirements.size();
  return result;
}

}  // namespace quillspan
