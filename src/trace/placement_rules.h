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

// Which code item a line attaches to, for any number of lines of one file: built once from
// the file's index in O(items log items + blank and comment lines), each answer in
// O(log items), so attaching every tag of a file grows with the file, not with tags × items.
//
// A line attaches to the innermost item enclosing it (the greatest start line, the later
// item in walk order on a tie), or to the item starting first below it (the earlier in walk
// order on a tie) across only blank and comment lines, when that one lies inside the
// enclosing item and is no value declaration (unless the enclosing item is one too). Among
// the definitions only, the value-declaration rule does not apply.
class ItemLocator {
 public:
  enum class Items : std::uint8_t { all, definitions_only };

  // Borrows `index`, which must outlive the locator.
  ItemLocator(const SyntaxIndex& index, Items items);

  // The item `line` attaches to; null when none.
  const CodeItem* attached(std::uint64_t line) const;

  const SyntaxIndex& index() const { return m_index; }

 private:
  // The rightmost of the first `count` items (by start line) that reaches `line`.
  const CodeItem* last_reaching(std::size_t count, std::uint64_t line) const;
  // The first line after `line` that is neither blank nor a comment line.
  std::uint64_t next_code_line(std::uint64_t line) const;

  const SyntaxIndex& m_index;
  Items m_items_taken;
  std::vector<const CodeItem*> m_items;  // by start line, then walk order
  std::vector<std::uint64_t> m_starts;   // the start line of each of m_items
  // A segment tree over m_items: m_max_end[m_leaves + i] is the end line of item i, every
  // inner node the greatest end line below it (0 for leaves past the items).
  std::size_t m_leaves = 1;
  std::vector<std::uint64_t> m_max_end;
  std::vector<std::uint64_t> m_trivia;           // blank and comment lines, ascending
  std::vector<std::uint64_t> m_trivia_run_last;  // the last line of each one's unbroken run
};

// The item `line` attaches to as its name, start line and kind.
std::optional<AttachedItem> find_attached_item(const ItemLocator& items, std::uint64_t line);

// The same among all items of `index`, or among its definitions only: the symbol that
// encloses a tag on `line`. Each call builds a locator; one file's many lines share one.
std::optional<AttachedItem> find_attached_item(const SyntaxIndex& index, std::uint64_t line);
std::optional<AttachedItem> find_attached_definition(const SyntaxIndex& index, std::uint64_t line);

// The verdict on a tag of a code file, with a locator over all the file's items; none when
// the tag is well placed.
std::optional<PlacementVerdict> judge_code_tag(const ItemLocator& items, const Tag& tag,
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
