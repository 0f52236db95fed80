// The item locator against the attachment rule written out plainly: every item compared with
// every other for each line. Random small indexes (nested, overlapping, sharing start lines,
// value declarations inside others) and every line of each, among all items and among the
// definitions only.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "trace/placement_rules.h"

namespace quillspan {
namespace {

// The rule as a loop over all items: the enclosing item with the greatest start line (the
// later one on a tie), the following item with the least start line (the earlier one on a
// tie) when only blank and comment lines lie between, and the following one inside the
// enclosing one when it is no value declaration or the enclosing one is one too.
const CodeItem* attached_by_loop(const SyntaxIndex& index, std::uint64_t line,
                                 bool definitions_only) {
  const CodeItem* enclosing = nullptr;
  const CodeItem* following = nullptr;
  for (const CodeItem& item : index.items) {
    if (definitions_only && !item.is_definition) continue;
    if (item.start_line <= line && item.end_line >= line) {
      if (enclosing == nullptr || item.start_line >= enclosing->start_line) enclosing = &item;
    } else if (item.start_line > line) {
      if (following == nullptr || item.start_line < following->start_line) following = &item;
    }
  }
  if (following != nullptr) {
    for (std::uint64_t between = line + 1; between < following->start_line; ++between) {
      if (!index.blank_lines.contains(between) && !index.comment_lines.contains(between)) {
        following = nullptr;
        break;
      }
    }
  }
  const CodeItem* chosen = enclosing != nullptr ? enclosing : following;
  if (enclosing != nullptr && following != nullptr) {
    const bool inside = following->start_line <= enclosing->end_line;
    const bool kind_allows = definitions_only || following->kind != ItemKind::value_declaration ||
                             enclosing->kind == ItemKind::value_declaration;
    chosen = inside && kind_allows ? following : enclosing;
  }
  return chosen;
}

// A random index over `lines` lines: items nested inside one another or placed anywhere,
// some sharing start lines, and random blank and comment lines.
SyntaxIndex random_index(std::mt19937& random, std::uint64_t lines) {
  const auto pick = [&random](std::uint64_t low, std::uint64_t high) {
    return std::uniform_int_distribution<std::uint64_t>(low, high)(random);
  };
  SyntaxIndex index;
  const std::uint64_t count = pick(0, 12);
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t start = pick(1, lines);
    std::uint64_t end = pick(start, std::min(lines, start + pick(0, 6)));
    // Often nest inside the previous item, as a walk's children lie inside their parent.
    if (!index.items.empty() && pick(0, 2) == 0) {
      const CodeItem& outer = index.items.back();
      start = pick(outer.start_line, outer.end_line);
      end = pick(start, outer.end_line);
    }
    index.items.push_back(CodeItem{.name = "",
                                   .start_line = start,
                                   .end_line = end,
                                   .is_definition = pick(0, 1) == 0,
                                   .kind = static_cast<ItemKind>(pick(0, 3))});
  }
  for (std::uint64_t line = 1; line <= lines; ++line) {
    const std::uint64_t roll = pick(0, 3);
    if (roll == 0) index.blank_lines.insert(line);
    if (roll == 1) index.comment_lines.insert(line);
  }
  return index;
}

TEST(ItemLocator, AgreesWithTheRuleOverAllItemsOnRandomIndexes) {
  std::mt19937 random(20261215);
  for (int round = 0; round < 5000; ++round) {
    const std::uint64_t lines = std::uniform_int_distribution<std::uint64_t>(1, 16)(random);
    const SyntaxIndex index = random_index(random, lines);
    const ItemLocator all(index, ItemLocator::Items::all);
    const ItemLocator definitions(index, ItemLocator::Items::definitions_only);
    // Line 0 and the line past the end are asked about too.
    for (std::uint64_t line = 0; line <= lines + 1; ++line) {
      SCOPED_TRACE("round " + std::to_string(round) + ", line " + std::to_string(line));
      ASSERT_EQ(all.attached(line), attached_by_loop(index, line, false));
      ASSERT_EQ(definitions.attached(line), attached_by_loop(index, line, true));
    }
  }
}

TEST(ItemLocator, TiesAndTheEmptyIndex) {
  SyntaxIndex index;
  // Three items on one line, two starting together below a blank and a comment line.
  index.items = {
      CodeItem{.name = "a", .start_line = 1, .end_line = 1, .kind = ItemKind::statement},
      CodeItem{.name = "b", .start_line = 1, .end_line = 1, .kind = ItemKind::statement},
      CodeItem{.name = "c", .start_line = 4, .end_line = 5, .kind = ItemKind::function},
      CodeItem{.name = "d", .start_line = 4, .end_line = 4, .kind = ItemKind::function},
  };
  index.blank_lines = {2};
  index.comment_lines = {3};
  const ItemLocator items(index, ItemLocator::Items::all);
  EXPECT_EQ(items.attached(1), &index.items[1]);  // the later of two enclosing
  EXPECT_EQ(items.attached(2), &index.items[2]);  // the earlier of two following
  EXPECT_EQ(items.attached(4), &index.items[3]);
  EXPECT_EQ(items.attached(5), &index.items[2]);
  EXPECT_EQ(items.attached(6), nullptr);

  const SyntaxIndex empty;
  EXPECT_EQ(ItemLocator(empty, ItemLocator::Items::all).attached(1), nullptr);
}

}  // namespace
}  // namespace quillspan
