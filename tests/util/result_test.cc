#include "util/result.h"

#include <gtest/gtest.h>

#include <memory>

namespace quillspan {
namespace {

Result<int> parse_digit(char c) {
  if (c < '0' || c > '9') return unexpected(std::string("not a digit: ") + c);
  return c - '0';
}

TEST(Result, CarriesValueOrError) {
  const auto good = parse_digit('7');
  ASSERT_TRUE(good);
  EXPECT_EQ(good.value(), 7);
  const auto bad = parse_digit('x');
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "not a digit: x");
}

TEST(Result, MovesOnlyValuesOut) {
  Result<std::unique_ptr<int>> r(std::make_unique<int>(3));
  std::unique_ptr<int> p = std::move(r).value();
  EXPECT_EQ(*p, 3);
}

TEST(Result, VoidResult) {
  Result<void> ok;
  EXPECT_TRUE(ok);
  Result<void> failed = unexpected("broken");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "broken");
}

TEST(ResultDeathTest, ValueOfAnErrorIsAnInvariantFailure) {
  EXPECT_EXIT(
      {
        const Result<int> r = unexpected("e");
        (void)r.value();
      },
      testing::ExitedWithCode(101), "internal error: Result::value\\(\\) called on an error");
}

}  // namespace
}  // namespace quillspan
