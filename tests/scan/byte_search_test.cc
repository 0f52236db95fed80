// The scanners' byte searches against plain loops, at every offset and length around the
// block sizes the searches step by.
#include "scan/byte_search.h"

#include <gtest/gtest.h>

#include <string>

namespace quillspan {
namespace {

TEST(ByteSearchTest, AgreesWithPlainLoopsAtEveryOffset) {
  for (std::size_t n = 0; n <= 70; ++n) {
    for (std::size_t hit = 0; hit <= n; ++hit) {
      // 'x' filler (and a high byte, to catch sign mistakes), one '/' at `hit`, '"' after it.
      std::string text(n, 'x');
      for (std::size_t i = 0; i < n; i += 5) text[i] = '\xE9';
      if (hit < n) text[hit] = '/';
      if (hit + 3 < n) text[hit + 3] = '"';
      SCOPED_TRACE("n=" + std::to_string(n) + " hit=" + std::to_string(hit));
      for (std::size_t pos = 0; pos <= n; pos += 3) {
        std::size_t expected2 = std::string::npos;
        std::size_t expected3 = std::string::npos;
        for (std::size_t i = pos; i < n; ++i) {
          if (expected2 == std::string::npos && (text[i] == '/' || text[i] == '"')) expected2 = i;
          if (expected3 == std::string::npos && (text[i] == '\xE9' || text[i] == '"')) {
            expected3 = i;
          }
        }
        EXPECT_EQ(bytes::find_first_of(text, pos, '/', '"'), expected2);
        EXPECT_EQ(bytes::find_first_of(text, pos, 'q', '\xE9', '"'), expected3);
        std::size_t high = 0;
        for (std::size_t i = pos; i < n; ++i) high += text[i] == '\xE9' ? 1 : 0;
        EXPECT_EQ(bytes::count(text, pos, n, '\xE9'), high);
      }
    }
  }
  const std::string many(100000, '\n');  // more blocks than one counter round holds
  EXPECT_EQ(bytes::count(many, 1, many.size(), '\n'), many.size() - 1);
}

}  // namespace
}  // namespace quillspan
