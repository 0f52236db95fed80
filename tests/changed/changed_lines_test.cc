/*
 * Tests how added lines are collected from git. parse_changed_lines turns unified diff text into a
 * map from new-side path to added line numbers. strip_show_prefix rebases those paths onto a
 * directory prefix, and retain_changed_evidence cuts a stage's evidence down to lines in that map.
 * The table tests feed hand-written diffs to pin the parser's rules. The ChangedLinesSince fixture
 * runs real git in a temporary repository, covering revisions that look like options or paths,
 * user settings that would reshape git's output, and git missing from PATH.
 */
#include "changed/changed_lines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "git_fixture.h"

namespace quillspan {
namespace {

using testing::GitRepo;
using testing::ScopedPath;

// ChangedLines in a form that compares and prints in a stable order.
using Sorted = std::map<std::string, std::set<std::uint64_t>>;

// Copying into std::map and std::set gives sorted, comparable output whatever ChangedLines' own
// ordering is.
Sorted sorted(const ChangedLines& lines) {
  Sorted out;
  for (const auto& [path, numbers] : lines) out[path] = {numbers.begin(), numbers.end()};
  return out;
}

// Prints one bracketed path per line followed by its numbers, for example '[a.rs] 2 3', so a
// failed check shows the whole map.
std::string describe(const Sorted& lines) {
  std::string out;
  for (const auto& [path, numbers] : lines) {
    out += "[" + path + "]";
    for (const auto n : numbers) out += " " + std::to_string(n);
    out += "\n";
  }
  return out;
}

struct ParseCase {
  const char* name;
  std::string diff;
  Sorted expected;
};

TEST(ParseChangedLines, Table) {
  // Worked counts: '@@ -3,2 +3,1 @@' sets the new-side counter to 3, '-x' and '-y' leave it alone,
  // and '+z' records 3. '@@ -10,1 +9,0 @@' only removes lines, and '@@ -20,0 +19,2 @@' records 19
  // and 20. A bare '+7' counts as one line. Context lines, an empty one included, advance the
  // counter without recording it, so '+C' lands on 4. A new side that is not a number, or does not
  // fit in 64 bits, sets the counter to 0. A line at 0 is never recorded, but it still advances
  // the counter.
  const ParseCase cases[] = {
      {"empty output", "", {}},
      {"hunk with a count; the text after the closing @@ does not matter",
       "diff --git a/src/a.rs b/src/a.rs\n"
       "index 1111111..2222222 100644\n"
       "--- a/src/a.rs\n"
       "+++ b/src/a.rs\n"
       "@@ -11,0 +12,3 @@ fn main() {\n"
       "+one\n"
       "+two\n"
       "+three\n",
       {{"src/a.rs", {12, 13, 14}}}},
      {"hunk without a count is one line",
       "+++ b/a.rs\n@@ -7 +7 @@\n-old\n+new\n",
       {{"a.rs", {7}}}},
      {"removed lines do not advance the new side",
       "+++ b/a.rs\n@@ -3,2 +3,1 @@\n-x\n-y\n+z\n@@ -10,1 +9,0 @@\n-gone\n@@ -20,0 +19,2 "
       "@@\n+p\n+q\n",
       {{"a.rs", {3, 19, 20}}}},
      {"a deleted file records nothing; the next file header records again",
       "diff --git a/old.rs b/old.rs\n"
       "deleted file mode 100644\n"
       "index 1111111..0000000\n"
       "--- a/old.rs\n"
       "+++ /dev/null\n"
       "@@ -1,2 +0,0 @@\n"
       "-a\n"
       "-b\n"
       "diff --git a/new.rs b/new.rs\n"
       "new file mode 100644\n"
       "index 0000000..3333333\n"
       "--- /dev/null\n"
       "+++ b/new.rs\n"
       "@@ -0,0 +1,2 @@\n"
       "+a\n"
       "+b\n",
       {{"new.rs", {1, 2}}}},
      {"added lines outside a hunk are not recorded while the counter is 0, but advance it",
       "+++ b/a.rs\n+x\n+y\n",
       {{"a.rs", {1}}}},
      {"a line of text beginning with one plus is written with two and recorded",
       "+++ b/a.rs\n@@ -1,0 +2,2 @@\n++x\n+y\n",
       {{"a.rs", {2, 3}}}},
      {"a line of text beginning with two pluses is an added line inside a hunk",
       "+++ b/a.rs\n@@ -1,0 +2,3 @@\n+++counter;\n+b\n+c\n",
       {{"a.rs", {2, 3, 4}}}},
      {"a line of text beginning \"++ b/\" does not replace the current file",
       "+++ b/a.rs\n@@ -1,0 +2,2 @@\n+++ b/zz\n+after\n",
       {{"a.rs", {2, 3}}}},
      {"after a hunk ends, a \"+++ b/\" line is a file header again",
       "+++ b/a.rs\n@@ -1,0 +2 @@\n+x\n+++ b/b.rs\n@@ -4,0 +5 @@\n+y\n",
       {{"a.rs", {2}}, {"b.rs", {5}}}},
      {"the TAB git appends to a label with a blank is not part of the path",
       "diff --git a/x y.txt b/x y.txt\n--- a/x y.txt\t\n+++ b/x y.txt\t\n@@ -1,0 +2 @@\n+a\n",
       {{"x y.txt", {2}}}},
      {"a C-quoted label is decoded into the path",
       "diff --git \"a/\\303\\251.rs\" \"b/\\303\\251.rs\"\n"
       "--- \"a/\\303\\251.rs\"\n"
       "+++ \"b/\\303\\251.rs\"\n"
       "@@ -1,0 +2 @@\n"
       "+r\n",
       {{"\xC3\xA9.rs", {2}}}},
      {"a C-quoted label with escapes, a blank and git's TAB",
       "+++ \"b/d\\\"q\\\\ \\t.rs\"\t\n@@ -0,0 +1 @@\n+r\n",
       {{"d\"q\\ \t.rs", {1}}}},
      {"a quoted file's lines are never credited to the previous file",
       "+++ b/a.rs\n@@ -1,0 +2 @@\n+x\n+++ \"b/\\303\\251.rs\"\n+y\n",
       {{"a.rs", {2}}}},
      {"a quoted label that is not a b/ path starts no file",
       "+++ b/a.rs\n@@ -1,0 +2 @@\n+x\n+++ \"c/\\303\\251.rs\"\n@@ -1,0 +2 @@\n+y\n",
       {{"a.rs", {2}}}},
      {"context lines advance the new side (hunks merged by inter-hunk context)",
       "+++ b/a.rs\n@@ -1,4 +1,4 @@\n-a\n+A\n b\n\n-c\n+C\n",
       {{"a.rs", {1, 4}}}},
      {"git's no-newline marker is not a line of the hunk",
       "+++ b/a.rs\n@@ -1 +1 @@\n-a\n\\ No newline at end of file\n+b\n\\ No newline at end of "
       "file\n",
       {{"a.rs", {1}}}},
      {"carriage returns before line feeds are removed; a last line without one counts",
       "+++ b/a.rs\r\n@@ -1,0 +2,2 @@\r\n+x\r\n+y",
       {{"a.rs", {2, 3}}}},
      {"rename and mode headers are ignored",
       "diff --git a/a.rs b/b.rs\n"
       "similarity index 90%\n"
       "rename from a.rs\n"
       "rename to b.rs\n"
       "index 1111111..2222222 100644\n"
       "--- a/a.rs\n"
       "+++ b/b.rs\n"
       "@@ -5,0 +6 @@\n"
       "+z\n",
       {{"b.rs", {6}}}},
      {"an empty path after \"+++ b/\" is still a file",
       "+++ b/\n@@ -0,0 +1 @@\n+x\n",
       {{"", {1}}}},
      {"a new side that is not a number sets the counter to 0",
       "+++ b/a.rs\n@@ -1 +x1 @@\n+a\n+b\n",
       {{"a.rs", {1}}}},
      {"a new side too large for 64 bits sets the counter to 0",
       "+++ b/a.rs\n@@ -1 +18446744073709551616 @@\n+a\n",
       {}},
      {"a hunk header without a plus changes nothing",
       "+++ b/a.rs\n@@ -1,0 +5 @@\n+a\n@@ -9 @@\n+b\n",
       {{"a.rs", {5, 6}}}},
      {"nothing is recorded before the first file header", "@@ -1,0 +2 @@\n+x\n", {}},
  };
  // A '+++ ' line is read by the hunk's remaining new-side count. While lines are still owed it is
  // an added line, so '+++counter;' records 2. Once the count is spent, it names the next file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A quoted label must decode to a b/ path to start a file. Otherwise the lines that follow are
    // not credited to the previous file.
    const Sorted actual = sorted(parse_changed_lines(c.diff));
    EXPECT_EQ(actual, c.expected) << describe(actual);
  }
}

TEST(StripShowPrefix, Table) {
  struct Case {
    const char* name;
    std::string prefix;
    Sorted expected;
  };
  // subway/c.rs shares its first letters with sub/d.rs, but it does not start with 'sub/', so the
  // second case drops it.
  const ChangedLines input{
      {"sub/src/a.rs", {1, 2}}, {"other/b.rs", {3}}, {"subway/c.rs", {4}}, {"sub/d.rs", {5}}};
  // An empty prefix is what git rev-parse --show-prefix prints at the repository root, and every
  // path passes unchanged.
  const Case cases[] = {
      {"the empty prefix keeps every path",
       "",
       {{"sub/src/a.rs", {1, 2}}, {"other/b.rs", {3}}, {"subway/c.rs", {4}}, {"sub/d.rs", {5}}}},
      {"paths below the prefix lose it; others are dropped",
       "sub/",
       {{"src/a.rs", {1, 2}}, {"d.rs", {5}}}},
      {"no path below the prefix", "none/", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Sorted actual = sorted(strip_show_prefix(input, c.prefix));
    EXPECT_EQ(actual, c.expected) << describe(actual);
  }
}

// [unit->REQ-REVIEW-CHANGED]
TEST(RetainChangedEvidence, KeepsChangedFileLinesInOrderAndDropsSignoffs) {
  StageStatus status;
  status.satisfied = true;
  // Survivors keep their input order, with src/b.rs:9 still first. src/a.rs:4 and src/c.rs:1 are
  // not in the map and go, and the signoff has no changed file line, so it goes too.
  status.evidence = {
      {"src/b.rs", 9, std::nullopt},          {"src/a.rs", 3, std::nullopt},
      {"src/a.rs", 4, std::nullopt},          {"src/c.rs", 1, std::nullopt},
      {"", 0, "https://example.com/signoff"}, {"src/a.rs", 30, std::nullopt},
  };
  const ChangedLines lines{{"src/a.rs", {3, 30}}, {"src/b.rs", {9}}};
  retain_changed_evidence(status, lines);
  const std::vector<Evidence> expected{
      {"src/b.rs", 9, std::nullopt}, {"src/a.rs", 3, std::nullopt}, {"src/a.rs", 30, std::nullopt}};
  EXPECT_EQ(status.evidence, expected);
  // satisfied stays true because some evidence survives.
  EXPECT_TRUE(status.satisfied);
}

TEST(RetainChangedEvidence, EmptyMapLeavesNothing) {
  StageStatus status;
  status.evidence = {{"a.rs", 1, std::nullopt}, {"", 0, "https://example.com"}};
  // With nothing changed, every item goes, the signoff included, and satisfied ends false.
  retain_changed_evidence(status, {});
  EXPECT_TRUE(status.evidence.empty());
  EXPECT_FALSE(status.satisfied);
}

TEST(DiffCommand, PinsTheOutputShapeAndEndsOptionsBeforeTheRevision) {
  // The flags fix the shape the parser expects whatever the user's settings are: zero context, no
  // colour, no external or textconv drivers, root-relative paths and a/ and b/ prefixes.
  // --end-of-options makes '--output=x' a revision, and the closing '--' keeps it from being read
  // as a path. The directory with a blank stays one argument because no shell is involved.
  const std::vector<std::string> expected{"git",
                                          "-C",
                                          "/repo dir",
                                          "diff",
                                          "--unified=0",
                                          "--no-color",
                                          "--no-ext-diff",
                                          "--no-relative",
                                          "--src-prefix=a/",
                                          "--dst-prefix=b/",
                                          "--no-textconv",
                                          "--end-of-options",
                                          "--output=x",
                                          "--"};
  EXPECT_EQ(diff_command("/repo dir", "--output=x"), expected);
  // git rev-parse --show-prefix prints the current directory's path from the repository root with
  // a trailing slash, or nothing at the root.
  EXPECT_EQ(show_prefix_command("/r"),
            (std::vector<std::string>{"git", "-C", "/r", "rev-parse", "--show-prefix"}));
}

// Runs git for real: the diff of the working tree against a commit.
class ChangedLinesSince : public ::testing::Test {
 protected:
  // gtest builds the fixture anew for each test, so each test starts from its own repository.
  GitRepo repo;
};

// [unit->REQ-REVIEW-CHANGED]
TEST_F(ChangedLinesSince, AddedLinesOfModifiedAndNewFiles) {
  repo.write("src/a.rs", "one\ntwo\nthree\n");
  repo.write("gone.rs", "x\ny\n");
  repo.commit_all("base");
  repo.write("src/a.rs", "one\nnew A\ntwo\nthree\nnew B\n");
  repo.write("src/new.rs", "n1\nn2\n");
  repo.remove("gone.rs");
  repo.git({"add", "src/new.rs"});  // an untracked file is not part of the diff

  const auto lines = changed_lines_since(repo.root(), "HEAD");
  ASSERT_TRUE(lines) << lines.error();
  EXPECT_EQ(sorted(*lines), (Sorted{{"src/a.rs", {2, 5}}, {"src/new.rs", {1, 2}}}));
}

TEST_F(ChangedLinesSince, NoChangeGivesAnEmptyMap) {
  repo.write("a.rs", "x\n");
  repo.commit_all("base");
  const auto lines = changed_lines_since(repo.root(), "HEAD");
  ASSERT_TRUE(lines) << lines.error();
  // An empty diff gives an empty map, not an error.
  EXPECT_TRUE(lines->empty());
}

TEST_F(ChangedLinesSince, AnEarlierRevisionCountsCommittedChanges) {
  repo.write("a.rs", "x\n");
  repo.commit_all("one");
  repo.write("a.rs", "x\ny\n");
  repo.commit_all("two");
  const auto lines = changed_lines_since(repo.root(), "HEAD~1");
  ASSERT_TRUE(lines) << lines.error();
  EXPECT_EQ(sorted(*lines), (Sorted{{"a.rs", {2}}}));
}

TEST_F(ChangedLinesSince, UnusualNamesAndPlusPlusLines) {
  repo.write("x y.txt", "a\nb\n");
  repo.write("\xC3\xA9.rs", "q\n");
  repo.commit_all("base");
  repo.write("x y.txt", "a\n++ b/zz\n+++\nb\n+c\n");
  repo.write("\xC3\xA9.rs", "q\nr\n");
  const auto lines = changed_lines_since(repo.root(), "HEAD");
  ASSERT_TRUE(lines) << lines.error();
  // The non-ASCII name is C-quoted by git's default quoting and decoded back to the bytes that
  // were written.
  EXPECT_EQ(sorted(*lines), (Sorted{{"x y.txt", {2, 3, 5}}, {"\xC3\xA9.rs", {2}}}));
}

TEST_F(ChangedLinesSince, RunFromASubdirectoryKeysPathsRelativeToIt) {
  repo.write("sub/src/a.rs", "a\n");
  repo.write("other/b.rs", "b\n");
  repo.commit_all("base");
  repo.write("sub/src/a.rs", "a\nadded\n");
  repo.write("other/b.rs", "b\nadded\n");
  const auto lines = changed_lines_since(repo.path("sub"), "HEAD");
  ASSERT_TRUE(lines) << lines.error();
  // Run in sub, only files below it are kept, keyed from there. other/b.rs also changed but is
  // dropped.
  EXPECT_EQ(sorted(*lines), (Sorted{{"src/a.rs", {2}}}));
}

TEST_F(ChangedLinesSince, UserConfigurationDoesNotChangeTheResult) {
  repo.write("sub/a.rs", "1\n2\n3\n4\n5\n");
  repo.write("sub/b.rs", "x\n");
  repo.commit_all("base");
  repo.write("sub/a.rs", "1\nTWO\n3\nFOUR\n5\n");
  repo.write("sub/b.rs", "x\ny\n");
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, std::string>>{{"diff.noprefix", "true"},
                                                        {"diff.mnemonicPrefix", "true"},
                                                        {"diff.relative", "true"},
                                                        {"diff.external", "false"},
                                                        {"color.ui", "always"},
                                                        {"color.diff", "always"},
                                                        {"diff.interHunkContext", "5"},
                                                        {"diff.suppressBlankEmpty", "true"},
                                                        {"core.quotePath", "false"}}) {
    repo.git({"config", key, value});
  }
  const auto lines = changed_lines_since(repo.path("sub"), "HEAD");
  ASSERT_TRUE(lines) << lines.error();
  EXPECT_EQ(sorted(*lines), (Sorted{{"a.rs", {2, 4}}, {"b.rs", {2}}}));
}

TEST_F(ChangedLinesSince, UnknownRevisionReportsGitsError) {
  repo.write("a.rs", "x\n");
  repo.commit_all("base");
  const auto lines = changed_lines_since(repo.root(), "no-such-revision");
  ASSERT_FALSE(lines);
  // The message is git's stderr kept whole, trailing newline included, after a 'git diff failed: '
  // lead.
  EXPECT_EQ(lines.error().rfind("git diff failed: fatal: ", 0), 0u) << lines.error();
  EXPECT_NE(lines.error().find("no-such-revision"), std::string::npos) << lines.error();
  EXPECT_EQ(lines.error().back(), '\n');
}

TEST_F(ChangedLinesSince, AnOptionLookingRevisionIsNotReadAsAnOption) {
  repo.write("a.rs", "x\n");
  repo.commit_all("base");
  repo.write("a.rs", "x\ny\n");
  const std::string target = repo.path("written-by-git");
  const auto lines = changed_lines_since(repo.root(), "--output=" + target);
  ASSERT_FALSE(lines);
  EXPECT_EQ(lines.error().rfind("git diff failed: fatal: ", 0), 0u) << lines.error();
  // No file appears, so git took '--output=...' as a revision and rejected it instead of writing
  // the diff there.
  EXPECT_FALSE(std::filesystem::exists(target));
}

// A revision that happens to name a file is still read as a revision only; without the
// closing "--" git would take it as a path and diff the working tree against the index.
TEST_F(ChangedLinesSince, ARevisionNamingAFileIsNotReadAsAPath) {
  repo.write("a.rs", "x\n");
  repo.commit_all("base");
  repo.write("a.rs", "x\ny\n");
  const auto lines = changed_lines_since(repo.root(), "a.rs");
  ASSERT_FALSE(lines);
  // a.rs is no revision, so failing is the expected outcome here.
  EXPECT_EQ(lines.error().rfind("git diff failed: fatal: ", 0), 0u) << lines.error();
}

TEST_F(ChangedLinesSince, GitMissingFromPath) {
  const std::string empty_dir = repo.path("empty-bin");
  std::filesystem::create_directories(empty_dir);
  const ScopedPath path(empty_dir);
  const auto lines = changed_lines_since(repo.root(), "HEAD");
  ASSERT_FALSE(lines);
  // With only an empty directory on PATH, git cannot be started, so the message is the OS error
  // from the start and not text from git.
  EXPECT_EQ(lines.error(), "git diff: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quillspan
