// Tests of sha256 and base64_encode against the published test vectors, at the lengths where
// the padding takes one or two final blocks.
#include "sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace quillspan {
namespace {

std::string hex(const std::array<std::uint8_t, 32>& digest) {
  static constexpr char k_hex[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t byte : digest) {
    out += k_hex[byte >> 4];
    out += k_hex[byte & 0x0F];
  }
  return out;
}

TEST(Sha256, KnownDigests) {
  struct Case {
    std::string input;
    std::string digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the first final block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      // 64 bytes: one whole block, then a block of padding alone.
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 70));
    EXPECT_EQ(hex(sha256(c.input)), c.digest);
  }
}

TEST(Base64, PaddingAndAlphabet) {
  struct Case {
    std::string input;
    std::string encoded;
  };
  const Case cases[] = {
      {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF\xBF", "+/+/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(base64_encode(c.input), c.encoded);
  }
}

}  // namespace
}  // namespace quillspan
