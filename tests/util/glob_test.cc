// Glob patterns: which texts compile, and what a compiled pattern matches.
#include "util/glob.h"

#include <gtest/gtest.h>

#include <string>

namespace quillspan {
namespace {

TEST(GlobPatternTest, CompileRefusesExactlyTheMalformedPatterns) {
  struct Case {
    const char* pattern;
    bool valid;
  };
  const Case cases[] = {
      {"**/target/**", true}, {"*.min.js", true}, {"docs/[!_]*.md", true},
      {"**", true},           {"a/**", true},     {"a/**/b", true},
      {"[]]", true},          {"[!]]", true},     {"", true},
      {"[a-z]", true},        {"[!a]", true},     {"a/**/**/b", true},
      {"a**", false},         {"***", false},     {"****", false},
      {"**a", false},         {"a/**b", false},   {"a**/b", false},
      {"[abc", false},        {"[", false},       {"[]", false},
      {"[a", false},          {"[!]", false},     {"[!", false},
      {"x[!a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(GlobPattern::compile(c.pattern).has_value(), c.valid);
  }
}

TEST(GlobPatternTest, MatchesWholePaths) {
  struct Case {
    const char* pattern;
    const char* path;
    bool match;
  };
  const Case cases[] = {
      // Anchored at both ends, case-sensitive.
      {"target", "target", true},
      {"target", "target/x.rs", false},
      {"src", "Src", false},
      {"a", "ba", false},
      // "*" and "?" match "/" too.
      {"*.md", "a.md", true},
      {"*.md", "docs/guide/a.md", true},
      {"docs/*.md", "docs/guide/a.md", true},
      {"docs/*.md", "doc/a.md", false},
      {"a?b", "a/b", true},
      {"?", "", false},
      {"*", "", true},
      // No special leading dot.
      {"*", ".git", true},
      {"*.rs", ".hidden.rs", true},
      {"?git", ".git", true},
      // "**" as a whole component: zero or more components.
      {"target/**", "target/x.rs", true},
      {"target/**", "target/a/b.rs", true},
      {"target/**", "target", false},
      {"target/*", "target/a/b.rs", true},
      {"**/target/**", "target/x", true},
      {"**/target/**", "a/b/target/x", true},
      {"**/target/**", "atarget/x", false},
      {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/y/b", true},
      {"a/**/b", "ab", false},
      {"a/**/b", "a/xb", false},
      {"**/*.rs", "a.rs", true},
      {"**/*.rs", "x/y/a.rs", true},
      {"**", "", true},
      {"**", "any/path/at/all", true},
      {"**/b", "a/bb/b", true},
      {"**/b", "ab", false},
      // Bracket expressions.
      {"docs/[!_]*.md", "docs/a.md", true},
      {"docs/[!_]*.md", "docs/_a.md", false},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[]]", "]", true},
      {"[!]]", "]", false},
      {"[!]]", "a", true},
      {"[*?[]", "*", true},
      {"[*?[]", "?", true},
      {"[*?[]", "a", false},
      {"[a-]", "-", true},
      {"[!/]", "/", false},
      // Characters are code points, not bytes.
      {"?", "\xC3\xA9", true},
      {"??", "\xC3\xA9", false},
      {"[\xC3\xA4-\xC3\xBC]", "\xC3\xB6", true},
      {"*\xC3\xA9", "x\xC3\xA9", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " vs " + c.path);
    const auto pattern = GlobPattern::compile(c.pattern);
    ASSERT_TRUE(pattern.has_value());
    EXPECT_EQ(pattern->matches(c.path), c.match);
  }
}

TEST(GlobPatternTest, ManyStarsOnALongPathFinishQuickly) {
  // Naive recursive backtracking takes exponential time here.
  const auto pattern = GlobPattern::compile("*a*a*a*a*a*a*a*a*a*a*b");
  ASSERT_TRUE(pattern.has_value());
  const std::string path(20000, 'a');
  EXPECT_FALSE(pattern->matches(path));
  EXPECT_TRUE(pattern->matches(path + "b"));

  const auto components = GlobPattern::compile("**/a/**/a/**/a/**/b");
  ASSERT_TRUE(components.has_value());
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "a/";
  EXPECT_FALSE(components->matches(deep + "c"));
  EXPECT_TRUE(components->matches(deep + "b"));
}

}  // namespace
}  // namespace quillspan
