// The rules behind tag placement and tag symbol resolution: how a tag's stage is classed,
// which code item a line attaches to, the verdict on one tag, the prose lines of a Markdown
// file and the finding a verdict becomes. Internal to src/trace; exposed for unit tests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "manifest/manifest.h"
#include "scan/file_kind.h"
#include "scan/scan.h"
#include "syntax/syntax_index.h"
#include "trace/model.h"

namespace quillspan {

// How a tag's stage is judged: doc and custom stages as documentation, impl as
// implementation, unit and int as tests.
enum class StageClass : std::uint8_t { documentation = 0, implementation = 1, test = 2 };

// The class of a stage name, compared exactly.
StageClass stage_class(std::string_view stage);

// What a stage class must attach to, as placement messages word it.
std::string_view expectation_text(StageClass stage_class);

// The code item a line attaches to: a copy of its name, start line and kind.
struct AttachedItem {
  std::string name;
  std::uint64_t start_line = 0;
  ItemKind kind = ItemKind::statement;

  friend bool operator==(const AttachedItem&, const AttachedItem&) = default;
};

enum class PlacementVerdictKind : std::uint8_t {
  not_attached,
  comment_header,
  wrong_kind,
  markdown_code_stage,
  markdown_no_content,
};

// Why a tag is misplaced; `item` is present exactly for wrong_kind.
struct PlacementVerdict {
  PlacementVerdictKind kind = PlacementVerdictKind::not_attached;
  std::optional<AttachedItem> item;

  friend bool operator==(const PlacementVerdict&, const PlacementVerdict&) = default;
};

// Requirement id -> priority; the keys borrow the requirements' ids.
using PriorityMap = std::unordered_map<std::string_view, Priority>;

// The priority of every requirement by id (a later duplicate replaces an earlier one).
PriorityMap priority_by_id(const std::vector<Requirement>& requirements);

// The item that line `line` attaches to, among all items of `index`: the innermost item
// enclosing the line, or the item starting below it across only blank and comment lines
// when that one lies inside the enclosing item and is no value declaration (unless the
// enclosing item is one too).
std::optional<AttachedItem> find_attached_item(const SyntaxIndex& index, std::uint64_t line);

// The same attachment among the definitions of `index` only, without the value-declaration
// rule: the symbol that encloses a tag on `line`.
std::optional<AttachedItem> find_attached_definition(const SyntaxIndex& index, std::uint64_t line);

// The verdict on a tag of a code file; none when the tag is well placed.
std::optional<PlacementVerdict> judge_code_tag(const SyntaxIndex& index, const Tag& tag,
                                               ModuleBannerPolicy module_banner);

// The verdict on a tag of a Markdown file whose content lines are `content_lines`; none
// when the tag is well placed.
std::optional<PlacementVerdict> judge_prose_tag(const Tag& tag,
                                                const std::vector<std::string>& content_lines);

// What counts as prose on one Markdown line: the line without its bracketed spans (nested
// ones included; an unclosed "[" drops the rest) and without "<!--" and "-->", trimmed.
std::string markdown_line_content(std::string_view line);

// The non-empty prose of every line of a Markdown text, in line order.
std::vector<std::string> markdown_content_lines(std::string_view text);

// True when `path` is judged as Markdown: its lower-cased extension is "md" or "markdown"
// or maps to the Markdown kind in the manifest's extension map.
bool is_markdown_path(std::string_view path, const std::map<std::string, FileKind>& extensions);

// The message of a verdict on a tag of `stage`.
std::string placement_message(std::string_view stage, const PlacementVerdict& verdict);

// The misplaced_tag finding of a verdict on `tag`.
Finding placement_finding(const Tag& tag, Priority severity, const PlacementVerdict& verdict);

}  // namespace quillspan
