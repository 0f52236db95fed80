// Tag placement: every tag of a declared requirement is judged against its file, read
// again from disk. Code files are indexed once and each tag is attached to a code item;
// Markdown files are judged by whether they carry any prose. Misplaced tags become
// misplaced_tag findings; code files that cannot be indexed cleanly are counted and listed
// with the reason they gave no index.
#include "trace/placement.h"

#include <algorithm>
#include <iterator>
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

ItemLocator::ItemLocator(const SyntaxIndex& index, Items items)
    : m_index(index), m_items_taken(items) {
  for (const CodeItem& item : index.items) {
    if (items == Items::all || item.is_definition) m_items.push_back(&item);
  }
  std::stable_sort(m_items.begin(), m_items.end(), [](const CodeItem* a, const CodeItem* b) {
    return a->start_line < b->start_line;
  });
  m_starts.reserve(m_items.size());
  for (const CodeItem* item : m_items) m_starts.push_back(item->start_line);

  while (m_leaves < m_items.size()) m_leaves *= 2;
  m_max_end.assign(2 * m_leaves, 0);
  for (std::size_t i = 0; i < m_items.size(); ++i) m_max_end[m_leaves + i] = m_items[i]->end_line;
  for (std::size_t node = m_leaves - 1; node >= 1; --node) {
    m_max_end[node] = std::max(m_max_end[2 * node], m_max_end[2 * node + 1]);
  }

  std::set_union(index.blank_lines.begin(), index.blank_lines.end(), index.comment_lines.begin(),
                 index.comment_lines.end(), std::back_inserter(m_trivia));
  m_trivia_run_last.resize(m_trivia.size());
  for (std::size_t i = m_trivia.size(); i-- > 0;) {
    const bool run_goes_on = i + 1 < m_trivia.size() && m_trivia[i + 1] == m_trivia[i] + 1;
    m_trivia_run_last[i] = run_goes_on ? m_trivia_run_last[i + 1] : m_trivia[i];
  }
}

const CodeItem* ItemLocator::last_reaching(std::size_t count, std::uint64_t line) const {
  if (count == 0) return nullptr;
  // Start at the leaf of item count - 1 and move left one whole subtree at a time; every
  // node visited covers the items just before those already passed over.
  std::size_t node = m_leaves + count - 1;
  while (true) {
    if (m_max_end[node] >= line) {
      // Some item below reaches the line: go down, to the right child when it has one.
      while (node < m_leaves) {
        node = 2 * node + 1;
        if (m_max_end[node] < line) --node;
      }
      return m_items[node - m_leaves];
    }
    // A left child's left neighbour is its parent's; the root has none.
    while (node > 1 && node % 2 == 0) node /= 2;
    if (node == 1) return nullptr;
    --node;
  }
}

std::uint64_t ItemLocator::next_code_line(std::uint64_t line) const {
  const auto found = std::lower_bound(m_trivia.begin(), m_trivia.end(), line + 1);
  if (found == m_trivia.end() || *found != line + 1) return line + 1;
  return m_trivia_run_last[static_cast<std::size_t>(found - m_trivia.begin())] + 1;
}

const CodeItem* ItemLocator::attached(std::uint64_t line) const {
  // The items starting on or above the line come first in m_items.
  const std::size_t above = static_cast<std::size_t>(
      std::upper_bound(m_starts.begin(), m_starts.end(), line) - m_starts.begin());
  const CodeItem* enclosing = last_reaching(above, line);
  const CodeItem* following = above < m_items.size() ? m_items[above] : nullptr;
  if (following != nullptr && next_code_line(line) < following->start_line) following = nullptr;

  if (enclosing == nullptr || following == nullptr) {
    return enclosing != nullptr ? enclosing : following;
  }
  const bool inside = following->start_line <= enclosing->end_line;
  const bool kind_allows = m_items_taken == Items::definitions_only ||
                           following->kind != ItemKind::value_declaration ||
                           enclosing->kind == ItemKind::value_declaration;
  return inside && kind_allows ? following : enclosing;
}

std::optional<AttachedItem> find_attached_item(const ItemLocator& items, std::uint64_t line) {
  const CodeItem* item = items.attached(line);
  if (item == nullptr) return std::nullopt;
  return AttachedItem{qualified_name(items.index(), *item), item->start_line, item->kind};
}

std::optional<AttachedItem> find_attached_item(const SyntaxIndex& index, std::uint64_t line) {
  return find_attached_item(ItemLocator(index, ItemLocator::Items::all), line);
}

std::optional<AttachedItem> find_attached_definition(const SyntaxIndex& index, std::uint64_t line) {
  return find_attached_item(ItemLocator(index, ItemLocator::Items::definitions_only), line);
}

// [impl->REQ-PLACEMENT-CODE]
std::optional<PlacementVerdict> judge_code_tag(const ItemLocator& items, const Tag& tag,
                                               ModuleBannerPolicy module_banner) {
  const SyntaxIndex& index = items.index();
  const StageClass cls = stage_class(tag.stage);
  // The item's name is built only for the one verdict that prints it.
  const CodeItem* item = items.attached(tag.line);
  if (item == nullptr) {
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
    return PlacementVerdict{
        PlacementVerdictKind::wrong_kind,
        AttachedItem{qualified_name(index, *item), item->start_line, item->kind}};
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

namespace {

// The definitions that the tags of `path` attach to, from `index`, into `symbols`.
void record_symbols(const std::string& path, const SyntaxIndex& index,
                    const std::vector<const Tag*>& tags, TagSymbolMap& symbols) {
  const ItemLocator definitions(index, ItemLocator::Items::definitions_only);
  std::map<std::uint64_t, std::string> file_symbols;
  for (const Tag* tag : tags) {
    if (file_symbols.contains(tag->line)) continue;
    std::optional<AttachedItem> symbol = find_attached_item(definitions, tag->line);
    if (symbol) file_symbols.emplace(tag->line, std::move(symbol->name));
  }
  if (!file_symbols.empty()) symbols.emplace(path, std::move(file_symbols));
}

// The index of a tagged code file for judging its tags: only the parts of the file that
// judging the tags reads are indexed, and none is given for a tree with errors (the failure
// says why there is none). When symbols
// are asked for, they come from the same index: a tag's enclosing definitions are ancestors of
// its line, and a definition it sits above starts within its window, so the windowed index
// attaches it as the whole one does. A file that gives no clean index has its symbols
// resolved from the whole file with errors tolerated, as `change compile` resolves them.
PlacementIndex index_tagged_file(const std::string& path, std::string_view text,
                                 const std::vector<const Tag*>& tags, TagSymbolMap* symbols) {
  std::vector<std::uint64_t> tag_lines;
  tag_lines.reserve(tags.size());
  for (const Tag* tag : tags) tag_lines.push_back(tag->line);
  PlacementIndex index = index_for_placement(path, text, std::move(tag_lines));
  if (symbols == nullptr) return index;
  if (index) {
    record_symbols(path, *index, tags, *symbols);
    return index;
  }
  const std::optional<Language> language = language_for_path(path);
  if (!language) return index;
  const std::optional<SyntaxIndex> whole = index_source(text, *language);
  if (whole) record_symbols(path, *whole, tags, *symbols);
  return index;
}

PlacementResult judge_tags(const std::string& dir, const Manifest& manifest, const ScanResult& scan,
                           bool with_symbols) {
  PlacementResult result;
  const bool judging = manifest.placement.enforce == PlacementEnforce::on;
  if (!judging && !with_symbols) return result;

  const PriorityMap priorities = priority_by_id(manifest.requirements);

  // Tags of declared requirements, grouped by path in byte-wise order, in scan order.
  std::map<std::string, std::vector<const Tag*>> files;
  for (const Tag& tag : scan.tags) {
    if (priorities.contains(tag.id)) files[tag.path].push_back(&tag);
  }

  for (const auto& [path, tags] : files) {
    const bool markdown = is_markdown_path(path, manifest.extensions);
    // Markdown has no symbols: with placement off it need not be read at all.
    if (!judging && markdown) continue;
    // Vanished, unreadable, not UTF-8 or not reachable as the scan reached files: neither
    // judged nor counted.
    const std::optional<std::string> text =
        read_scanned_file(dir, manifest.roots, scan.discovery, path);
    if (!text) continue;

    std::vector<std::optional<PlacementVerdict>> verdicts;
    verdicts.reserve(tags.size());
    if (markdown) {
      const std::vector<std::string> content = markdown_content_lines(*text);
      for (const Tag* tag : tags) verdicts.push_back(judge_prose_tag(*tag, content));
    } else {
      const PlacementIndex index =
          index_tagged_file(path, *text, tags, with_symbols ? &result.symbols : nullptr);
      if (!judging) continue;
      if (!index) {
        ++result.unjudged_files;
        result.unjudged.push_back(UnjudgedFile{path, index.error()});
        continue;
      }
      const ItemLocator items(*index, ItemLocator::Items::all);
      for (const Tag* tag : tags) {
        verdicts.push_back(judge_code_tag(items, *tag, manifest.placement.module_banner));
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

}  // namespace

// [impl->REQ-PLACEMENT-CODE]
// [impl->REQ-PLACEMENT-UNJUDGED]
PlacementResult judge_placement(const std::string& dir, const Manifest& manifest,
                                const ScanResult& scan) {
  return judge_tags(dir, manifest, scan, false);
}

PlacementResult judge_placement_with_symbols(const std::string& dir, const Manifest& manifest,
                                             const ScanResult& scan) {
  return judge_tags(dir, manifest, scan, true);
}

}  // namespace quillspan
