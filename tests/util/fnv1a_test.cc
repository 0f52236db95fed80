// FNV-1a 64: the published values of the algorithm, so the hash cannot drift between builds.
#include "util/fnv1a.h"

#include <gtest/gtest.h>

#include <string>

namespace quillspan {
namespace {

TEST(Fnv1a64, GivesThePublishedValues) {
  struct Case {
    std::string bytes;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {"", 0xcbf29ce484222325ULL},
      {"a", 0xaf63dc4c8601ec8cULL},
      {"foobar", 0x85944171f73967e8ULL},
      // Bytes above 0x7f count as unsigned whatever the signedness of char.
      {"\xff", 0xaf64724c8602eb6eULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(fnv1a_64(c.bytes), c.expected);
  }
  // A hash continued over two pieces equals the hash of the whole.
  EXPECT_EQ(fnv1a_64("bar", fnv1a_64("foo")), fnv1a_64("foobar"));
}

}  // namespace
}  // namespace quillspan
