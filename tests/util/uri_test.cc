// Percent-encoding of paths: what stays, what is encoded, and that non-ASCII bytes are encoded
// one byte at a time.
#include "util/uri.h"

#include <gtest/gtest.h>

#include <string>

namespace quillspan {
namespace {

TEST(PercentEncodePath, EncodesEverythingButUnreservedAndSlash) {
  struct Case {
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {"src/auth.rs", "src/auth.rs"},
      {"a-b_c~d/E.9", "a-b_c~d/E.9"},
      {"my dir/a b.py", "my%20dir/a%20b.py"},
      {"100%/x#1?.md", "100%25/x%231%3F.md"},
      {"[x]/(y)", "%5Bx%5D/%28y%29"},
      {"c:/x", "c%3A/x"},
      {"caf\xC3\xA9.rs", "caf%C3%A9.rs"},
      {"a+b&c=d;e,f'g@h!i$j*k", "a%2Bb%26c%3Dd%3Be%2Cf%27g%40h%21i%24j%2Ak"},
      {"q\"<>\\^`{|}", "q%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(percent_encode_path(c.path), c.expected);
  }
}

}  // namespace
}  // namespace quillspan
