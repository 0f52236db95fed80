// The lines of requirement entries in every form the manifest accepts them, and the texts
// that give none.
#include "manifest/requirement_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillspan {
namespace {

// Maps each requirement id to the 1-based lines of its id and title. A title may come before the
// id, the title line is empty when there is none, and only the first entry with a given id is
// recorded.
TEST(RequirementLines, EveryFormOfEntry) {
  const std::string text =
      "# header\n"                      // 1
      "[[requirements]]\n"              // 2
      "title = \"Lock the account\"\n"  // 3: title before id
      "id = \"REQ-A\"\n"                // 4
      "\n"                              // 5
      "[[requirements]]\n"              // 6
      "id = \"REQ-B\"\n"                // 7: no title
      "\n"                              // 8
      "[[requirements]]\n"              // 9
      "id = \"REQ-A\"\n"                // 10: a repeat, not counted
      "title = \"Again\"\n";            // 11
  const auto lines = requirement_lines(text);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines.at("REQ-A").id_line, 4u);
  EXPECT_EQ(lines.at("REQ-A").title_line, 3u);
  EXPECT_EQ(lines.at("REQ-B").id_line, 7u);
  EXPECT_EQ(lines.at("REQ-B").title_line, std::nullopt);

  const std::string inline_forms =
      "requirements = [\n"                           // 1
      "  { id = \"REQ-I\", title = \"Inline\" },\n"  // 2
      "  [\"REQ-P\",\n"                              // 3: by position
      "   \"Positional\"],\n"                        // 4
      "  { title = \"No id\" },\n"                   // 5
      "  { id = 7 },\n"                              // 6: not a string
      "]\n";
  // An inline table contributes its `id` and `title` keys; a positional array contributes element
  // 0 as the id and element 1 as the title. Entries without a string id, such as `{ title = ... }`
  // or `{ id = 7 }`, are left out.
  const auto inline_lines = requirement_lines(inline_forms);
  ASSERT_EQ(inline_lines.size(), 2u);
  EXPECT_EQ(inline_lines.at("REQ-I").id_line, 2u);
  EXPECT_EQ(inline_lines.at("REQ-I").title_line, 2u);
  EXPECT_EQ(inline_lines.at("REQ-P").id_line, 3u);
  EXPECT_EQ(inline_lines.at("REQ-P").title_line, 4u);
}

TEST(RequirementLines, NothingFromTextsWithoutEntries) {
  // Gives nothing for: no text, a non-array `requirements`, an unclosed `[[` header, no
  // requirements key, and a plain `[requirements]` table.
  for (const std::string text : {"", "requirements = 3\n", "[[requirements]\n", "x = 1\n",
                                 "[requirements]\nid = \"REQ-A\"\n"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(requirement_lines(text).empty());
  }
}

}  // namespace
}  // namespace quillspan
