#include "util/utf8.h"

#include <gtest/gtest.h>

namespace quillspan::utf8 {
namespace {

TEST(Utf8, ValidationAndLossyDecoding) {
  struct Case {
    std::string input;
    bool valid;
    std::string lossy;
  };
  const Case cases[] = {
      {"", true, ""},
      {"plain ascii text, longer than eight bytes", true, "plain ascii text, longer than eight bytes"},
      {"caf\xC3\xA9", true, "caf\xC3\xA9"},
      {"\xEF\xBF\xBD", true, "\xEF\xBF\xBD"},                    // U+FFFD itself
      {"\xF0\x9F\x98\x80 emoji", true, "\xF0\x9F\x98\x80 emoji"},
      {"a\xFFz", false, "a\xEF\xBF\xBDz"},                      // stray byte
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},         // overlong: two replacements
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xE2\x82", false, "\xEF\xBF\xBD"},                      // truncated: one replacement
      {"\xF4\x90\x80\x80", false,
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},     // past U+10FFFF
      {"12345678\x80", false, "12345678\xEF\xBF\xBD"},          // after an ASCII word
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(is_valid(c.input), c.valid);
    EXPECT_EQ(decode_lossy(c.input), c.lossy);
  }
}

// The validator passes ASCII in blocks of 32 and 8 bytes: a sequence at any offset of a long
// ASCII run, across every block boundary, is still judged.
TEST(Utf8, SequencesAtEveryOffsetOfAnAsciiRun) {
  for (std::size_t offset = 0; offset <= 70; ++offset) {
    SCOPED_TRACE(offset);
    std::string text(80, 'a');
    EXPECT_TRUE(is_valid(text.substr(0, offset)));
    EXPECT_FALSE(is_valid(text.substr(0, offset) + "\xFF" + text));
    EXPECT_FALSE(is_valid(text.substr(0, offset) + "\xE2\x82"));
    EXPECT_TRUE(is_valid(text.substr(0, offset) + "\xE2\x82\xAC" + text));
  }
}

TEST(Utf8, WhiteSpaceTrimAndCount) {
  EXPECT_TRUE(is_white_space(U'\t'));
  EXPECT_TRUE(is_white_space(0x3000));
  EXPECT_TRUE(is_white_space(0x85));
  EXPECT_FALSE(is_white_space(0x200B));  // zero width space is not White_Space
  EXPECT_FALSE(is_white_space(0xFEFF));
  EXPECT_EQ(trim("\xE3\x80\x80 a b\t\xC2\xA0"), "a b");
  EXPECT_EQ(trim("  "), "");
  EXPECT_TRUE(is_blank("\r\n\xE2\x80\xA8"));
  EXPECT_FALSE(is_blank(" x "));
  EXPECT_EQ(count_chars("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 4u);
  std::string out;
  append(out, 0x1F600);
  EXPECT_EQ(out, "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace quillspan::utf8
