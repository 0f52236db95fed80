// Tag placement: every tag of a declared requirement is judged against its file, read
// again from disk. Code files are indexed once and each tag is attached to a code item;
// Markdown files are judged by whether they carry any prose. Misplaced tags become
// misplaced_tag findings; code files that cannot be indexed cleanly are only counted.
#include "trace/placement.h"

#include <string>
#include <utility>

#include "scan/reread.h"
#include "trace/placement_rules.h"
#include "util/invariant.h"
#include "util/utf8.h"

namespace quillspan {

namespace {

// Splits a text into lines at "\n", dropping one "\r" before each "\n"; a final "\n"
// does not start another line, and the empty text has no lines.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    if (newline == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, newline - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = newline + 1;
  }
  return lines;
}

// Removes every non-overlapping occurrence of `needle`, scanning once from the left.
std::string remove_all(std::string_view text, std::string_view needle) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t found = text.find(needle, start);
    if (found == std::string_view::npos) break;
    out.append(text.substr(start, found - start));
    start = found + needle.size();
  }
  out.append(text.substr(start));
  return out;
}

// True when every line strictly between `line` and `target` is blank or a comment line.
bool only_trivia_between(const SyntaxIndex& index, std::uint64_t line, std::uint64_t target) {
  for (std::uint64_t between = line + 1; between < target; ++between) {
    if (!index.blank_lines.contains(between) && !index.comment_lines.contains(between)) {
      return false;
    }
  }
  return true;
}

// The attachment rule shared by placement and symbol resolution. With `definitions_only`
// only definition items take part and the value-declaration rule does not apply.
std::optional<AttachedItem> attach(const SyntaxIndex& index, std::uint64_t line,
                                   bool definitions_only) {
  const CodeItem* enclosing = nullptr;
  const CodeItem* following = nullptr;
  for (const CodeItem& item : index.items) {
    if (definitions_only && !item.is_definition) continue;
    if (item.start_line <= line && item.end_line >= line) {
      // Later items with the same start are nested deeper, so they win ties.
      if (enclosing == nullptr || item.start_line >= enclosing->start_line) enclosing = &item;
    } else if (item.start_line > line) {
      if (following == nullptr || item.start_line < following->start_line) following = &item;
    }
  }
  if (following != nullptr && !only_trivia_between(index, line, following->start_line)) {
    following = nullptr;
  }

  const CodeItem* chosen = enclosing != nullptr ? enclosing : following;
  if (enclosing != nullptr && following != nullptr) {
    const bool inside = following->start_line <= enclosing->end_line;
    const bool kind_allows = definitions_only || following->kind != ItemKind::value_declaration ||
                             enclosing->kind == ItemKind::value_declaration;
    chosen = inside && kind_allows ? following : enclosing;
  }
  if (chosen == nullptr) return std::nullopt;
  return AttachedItem{chosen->name, chosen->start_line, chosen->kind};
}

// The extension of the path's file name (after its last ".", a leading "." not counting),
// with ASCII letters lower-cased; none without one.
std::optional<std::string> lower_extension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

}  // namespace

StageClass stage_class(std::string_view stage) {
  if (stage == "impl") return StageClass::implementation;
  if (stage == "unit" || stage == "int") return StageClass::test;
  return StageClass::documentation;
}

std::string_view expectation_text(StageClass stage_class) {
  switch (stage_class) {
    case StageClass::documentation:
      return "a documented item or documentation context";
    case StageClass::implementation:
      return "a function, type, or value declaration";
    case StageClass::test:
      return "a function, type, module, or block that can hold a test";
  }
  return "a documented item or documentation context";
}

PriorityMap priority_by_id(const std::vector<Requirement>& requirements) {
  PriorityMap priorities;
  for (const Requirement& requirement : requirements) {
    priorities.insert_or_assign(std::string_view(requirement.id), requirement.priority);
  }
  return priorities;
}

std::optional<AttachedItem> find_attached_item(const SyntaxIndex& index, std::uint64_t line) {
  return attach(index, line, /*definitions_only=*/false);
}

std::optional<AttachedItem> find_attached_definition(const SyntaxIndex& index, std::uint64_t line) {
  return attach(index, line, /*definitions_only=*/true);
}

// [impl->REQ-PLACEMENT-CODE]
std::optional<PlacementVerdict> judge_code_tag(const SyntaxIndex& index, const Tag& tag,
                                               ModuleBannerPolicy module_banner) {
  const StageClass cls = stage_class(tag.stage);
  std::optional<AttachedItem> item = find_attached_item(index, tag.line);
  if (!item) {
    if (index.first_code_line && tag.line >= *index.first_code_line) {
      return PlacementVerdict{PlacementVerdictKind::not_attached, std::nullopt};
    }
    // Above the first code line: the file's comment header.
    if (cls == StageClass::documentation || module_banner == ModuleBannerPolicy::accept) {
      return std::nullopt;
    }
    return PlacementVerdict{PlacementVerdictKind::comment_header, std::nullopt};
  }
  if (cls == StageClass::test && item->kind == ItemKind::value_declaration) {
    return PlacementVerdict{PlacementVerdictKind::wrong_kind, std::move(item)};
  }
  return std::nullopt;
}

// [impl->REQ-PLACEMENT-PROSE]
std::optional<PlacementVerdict> judge_prose_tag(const Tag& tag,
                                                const std::vector<std::string>& content_lines) {
  if (stage_class(tag.stage) != StageClass::documentation) {
    return PlacementVerdict{PlacementVerdictKind::markdown_code_stage, std::nullopt};
  }
  if (content_lines.empty()) {
    return PlacementVerdict{PlacementVerdictKind::markdown_no_content, std::nullopt};
  }
  return std::nullopt;
}

std::string markdown_line_content(std::string_view line) {
  // Brackets are ASCII, so walking bytes walks the characters of valid UTF-8 correctly.
  std::string kept;
  std::uint64_t depth = 0;
  for (const char c : line) {
    if (c == '[') {
      ++depth;
    } else if (c == ']' && depth > 0) {
      --depth;
    } else if (depth == 0) {
      kept.push_back(c);
    }
  }
  const std::string without_open = remove_all(kept, "<!--");
  const std::string without_close = remove_all(without_open, "-->");
  return std::string(utf8::trim(without_close));
}

std::vector<std::string> markdown_content_lines(std::string_view text) {
  std::vector<std::string> content;
  for (const std::string_view line : split_lines(text)) {
    std::string prose = markdown_line_content(line);
    if (!prose.empty()) content.push_back(std::move(prose));
  }
  return content;
}

bool is_markdown_path(std::string_view path, const std::map<std::string, FileKind>& extensions) {
  const std::optional<std::string> extension = lower_extension(path);
  if (!extension || !utf8::is_valid(*extension)) return false;
  if (*extension == "md" || *extension == "markdown") return true;
  const auto found = extensions.find(*extension);
  return found != extensions.end() && found->second == FileKind::markdown;
}

// [impl->REQ-PLACEMENT-CODE]
std::string placement_message(std::string_view stage, const PlacementVerdict& verdict) {
  const std::string s(stage);
  const std::string expectation(expectation_text(stage_class(stage)));
  switch (verdict.kind) {
    case PlacementVerdictKind::not_attached:
      return s + " tag is not attached to an evidence item: " + expectation +
             " must start on this line or directly below it, separated only by blank, "
             "comment, or attribute lines";
    case PlacementVerdictKind::comment_header:
      return s +
             " tag sits in the file's comment header, attached to no item; a module banner "
             "is not " +
             s + " evidence (allow it with [placement].module_banner = \"accept\")";
    case PlacementVerdictKind::wrong_kind: {
      check(verdict.item.has_value(), "a wrong_kind verdict carries its item");
      const AttachedItem& item = *verdict.item;
      return s + " tag attaches to `" + item.name + "` at line " + std::to_string(item.start_line) +
             ", which is a " + std::string(item_kind_text(item.kind)) + "; " + s +
             " evidence must be " + expectation;
    }
    case PlacementVerdictKind::markdown_code_stage:
      return s +
             " tag is in a Markdown file, which carries no code items; only doc and "
             "custom-stage evidence lives in prose";
    case PlacementVerdictKind::markdown_no_content:
      return s + " tag has no documentation content around it";
  }
  invariant_failure("unknown placement verdict");
}

Finding placement_finding(const Tag& tag, Priority severity, const PlacementVerdict& verdict) {
  Finding finding;
  finding.code = finding_code::misplaced_tag;
  finding.severity = severity;
  finding.requirement_id = tag.id;
  finding.stage = tag.stage;
  finding.criterion = "tag-placement";
  finding.path = tag.path;
  finding.line = tag.line;
  finding.message = placement_message(tag.stage, verdict);
  return finding;
}

// [impl->REQ-PLACEMENT-CODE]
// [impl->REQ-PLACEMENT-UNJUDGED]
PlacementResult judge_placement(const std::string& dir, const Manifest& manifest,
                                const ScanResult& scan) {
  PlacementResult result;
  if (manifest.placement.enforce == PlacementEnforce::off) return result;

  const PriorityMap priorities = priority_by_id(manifest.requirements);

  // Tags of declared requirements, grouped by path in byte-wise order, in scan order.
  std::map<std::string, std::vector<const Tag*>> files;
  for (const Tag& tag : scan.tags) {
    if (priorities.contains(tag.id)) files[tag.path].push_back(&tag);
  }

  for (const auto& [path, tags] : files) {
    // Vanished, unreadable, not UTF-8 or not reachable as the scan reached files: neither
    // judged nor counted.
    const std::optional<std::string> text =
        read_scanned_file(dir, manifest.roots, scan.discovery, path);
    if (!text) continue;

    std::vector<std::optional<PlacementVerdict>> verdicts;
    verdicts.reserve(tags.size());
    if (is_markdown_path(path, manifest.extensions)) {
      const std::vector<std::string> content = markdown_content_lines(*text);
      for (const Tag* tag : tags) verdicts.push_back(judge_prose_tag(*tag, content));
    } else {
      // Only the parts of the file that judging these tags reads are indexed.
      std::vector<std::uint64_t> tag_lines;
      tag_lines.reserve(tags.size());
      for (const Tag* tag : tags) tag_lines.push_back(tag->line);
      const std::optional<SyntaxIndex> index =
          index_for_placement(path, *text, std::move(tag_lines));
      if (!index) {
        ++result.unjudged_files;
        continue;
      }
      for (const Tag* tag : tags) {
        verdicts.push_back(judge_code_tag(*index, *tag, manifest.placement.module_banner));
      }
    }

    for (std::size_t i = 0; i < tags.size(); ++i) {
      if (!verdicts[i]) continue;
      const auto priority = priorities.find(tags[i]->id);
      const Priority severity = priority != priorities.end() ? priority->second : Priority::must;
      result.findings.push_back(placement_finding(*tags[i], severity, *verdicts[i]));
    }
  }
  return result;
}

}  // namespace quillspan
