// File discovery: the path texts, then listing and walk mode on small fixture trees.
#include "scan/discovery.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "temp_tree.h"
#include "util/process.h"

namespace quillspan {
namespace {

using testing::TempTree;

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : "|") + part;
  return out;
}

TEST(DiscoveryPathsTest, ComponentsAndRelativePaths) {
  struct Case {
    const char* path;
    const char* components;
  };
  const Case cases[] = {
      {"/repo/./src/", "/|repo|src"},
      {"./src//a.rs", ".|src|a.rs"},
      {"src/../lib", "src|..|lib"},
      {".", "."},
      {"a/.", "a"},
      {"bad\xFF", "bad\xEF\xBF\xBD"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(joined(all_path_components(c.path)), c.components);
  }
  EXPECT_EQ(relative_walk_path("/repo", "/repo/."), "");
  EXPECT_EQ(relative_walk_path("/repo", "/repo/./src/"), "src");
  EXPECT_EQ(relative_walk_path("/repo/", "/repo/src/../lib"), "src/../lib");
  EXPECT_EQ(relative_walk_path("/repo", "/other/x"), "/other/x");
}

TEST(DiscoveryPathsTest, RootPrefixIsTheLexicallyNormalRoot) {
  struct Case {
    const char* root;
    std::optional<std::string> prefix;
  };
  const Case cases[] = {
      {".", ""},
      {"./src/", "src"},
      {"src/./sub", "src/sub"},
      {"src/../lib", "lib"},  // not src/lib: the prefix names the directory the root names
      {"src/..", ""},
      {"../repo/src", "src"},
      {"../other", std::nullopt},
      {"a/../../x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    EXPECT_EQ(root_prefix("/work/repo", c.root), c.prefix);
  }
}

TEST(DiscoveryPathsTest, ListedPathUnderRootPrefix) {
  struct Case {
    std::vector<std::string> prefixes;
    const char* path;
    bool passes;
  };
  const Case cases[] = {
      {{""}, "any/file.rs", true},      {{"src"}, "src/a.rs", true},
      {{"src"}, "srcx/a.rs", false},    {{"src"}, "lib/a.rs", false},
      {{"src"}, "src", true},  // a root that names a file
      {{"src/a.rs"}, "src/a.rs", true}, {{"lib", "src"}, "src/a.rs", true},
      {{}, "src/a.rs", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_under_root_prefix(c.path, c.prefixes), c.passes);
  }
}

TEST(DiscoveryPathsTest, SplitGitListing) {
  using namespace std::string_literals;
  EXPECT_EQ(joined(split_git_listing("a\0b/c\0"s)), "a|b/c");
  EXPECT_EQ(joined(split_git_listing("\0\0a\0\0"s)), "a");
  EXPECT_EQ(joined(split_git_listing("a"s)), "a");
  EXPECT_TRUE(split_git_listing("").empty());
  EXPECT_EQ(joined(split_git_listing("x\xFFy\0"s)), "x\xEF\xBF\xBDy");
}

TEST(DiscoveryPathsTest, ExcludesThatDoNotCompileAreDropped) {
  const auto compiled = compile_excludes({"a/**", "a**", "*.md", "[x"});
  ASSERT_EQ(compiled.size(), 2u);
  EXPECT_EQ(compiled[0].text(), "a/**");
  EXPECT_EQ(compiled[1].text(), "*.md");
}

// git's standard error (in the C locale) tells discovery that git ran out of memory only in
// git's own words: its allocation wrappers' messages, its mapping failure, or a failed call
// whose system error text ends the line. A path or a quoted name that git prints inside
// another message never counts, whatever it is called.
TEST(DiscoveryPathsTest, GitSaysItRanOutOfMemoryOnlyInItsOwnWords) {
  struct Case {
    const char* name;
    const char* stderr_text;
    bool out_of_memory;
  };
  const Case cases[] = {
      // What git writes when memory runs out.
      {"malloc", "fatal: Out of memory, malloc failed (tried to allocate 51120056 bytes)\n", true},
      {"gentle malloc, then another failure",
       "error: Out of memory, malloc failed (tried to allocate 1048576 bytes)\n"
       "fatal: unable to read 8f2e0c1b\n",
       true},
      {"realloc", "fatal: Out of memory, realloc failed\n", true},
      {"calloc, no final line feed", "fatal: Out of memory, calloc failed", true},
      {"strdup after a warning", "warning: x\nfatal: Out of memory, strdup failed\n", true},
      {"mmap", "fatal: Out of memory? mmap failed: Cannot allocate memory\n", true},
      {"mmap with another error", "fatal: Out of memory? mmap failed: Invalid argument\n", true},
      {"index map",
       "fatal: .git/index: unable to map index file, check sys.vm.max_map_count and/or "
       "RLIMIT_DATA: Cannot allocate memory\n",
       true},
      {"failed call", "error: unable to create temporary file: Cannot allocate memory\n", true},
      // Failures of git's own that name a path or quote a name that reads like it.
      {"worktree of a repository below 'Out of memory'",
       "fatal: not a git repository: /home/u/Out of memory/repo/.git/worktrees/wt\n", false},
      {"apostrophe in a repository owned by another user",
       "fatal: detected dubious ownership in repository at '/srv/it's out of memory'\n"
       "To add an exception for this directory, call:\n\n"
       "\tgit config --global --add safe.directory '/srv/it'\\''s out of memory'\n",
       false},
      {"quoted name in git's own words",
       "fatal: detected dubious ownership in repository at "
       "'/srv/Out of memory, malloc failed (tried to allocate 1 bytes)'\n",
       false},
      {"path where the message begins",
       "fatal: Out of memory, malloc failed (tried to allocate 12 bytes)/index: index file open "
       "failed: No such file or directory\n",
       false},
      {"path after the mmap words",
       "fatal: Out of memory? mmap failed: x/index: index file open failed: No such file or "
       "directory\n",
       false},
      {"quoted path with the system's text",
       "fatal: unable to access '/srv/a: Cannot allocate memory/.git/config': Permission denied\n",
       false},
      {"not a label of git's", "hint: Out of memory, realloc failed\n", false},
      {"not a repository", "fatal: not a git repository (or any of the parent directories): .git\n",
       false},
      // The one collision left: a path that ends the line as the system's text does.
      {"path that ends in the system's text",
       "fatal: not a git repository: /srv/a: Cannot allocate memory\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(says_out_of_memory(c.stderr_text), c.out_of_memory);
  }
}

// A small repository: sources at several depths, Markdown, a build directory and a file of
// no scanned kind, each with one tag naming where it is.
class DiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.write("src/a.rs", "// [impl->REQ-A]\n");
    tree.write("src/sub/b.rs", "// [unit->REQ-B]\n");
    tree.write("lib/c.py", "# [impl->REQ-C]\n");
    tree.write("README.md", "[doc->REQ-D]\n");
    tree.write("build/x.rs", "// [impl->REQ-X]\n");
    tree.write("docs/guide/g.md", "[doc->REQ-G]\n");
    tree.write("notes.txt", "[doc->REQ-T]\n");
  }

  ScanResult scan(const std::vector<std::string>& roots, const std::vector<std::string>& exclude,
                  GitStrategy git) const {
    Result<ScanResult> result = scan_repository(tree.root(), roots, exclude, {}, git, k_stages);
    check(result.has_value(), "git answered");
    return std::move(result).value();
  }

  // The scanned tags as sorted "path:id" texts; discovery order follows the file system.
  std::string found(const std::vector<std::string>& roots, const std::vector<std::string>& exclude,
                    GitStrategy git) const {
    const ScanResult result = scan(roots, exclude, git);
    std::vector<std::string> tags;
    for (const Tag& tag : result.tags) tags.push_back(tag.path + ":" + tag.id);
    std::sort(tags.begin(), tags.end());
    for (const ScanError& error : result.scan_errors) {
      tags.push_back("error " + error.path + ": " + error.message);
    }
    return joined(tags);
  }

  void make_git_repository() const {
    tree.write(".gitignore", "ignored.rs\n");
    tree.write("ignored.rs", "// [impl->REQ-I]\n");
    tree.git({"init", "-q"});
    tree.git({"add", "."});
    tree.git({"commit", "-q", "-m", "fixture"});
    tree.write("untracked.rs", "// [impl->REQ-U]\n");
  }

  const StageSet k_stages{"doc", "impl", "unit", "int"};
  TempTree tree;
};

struct DiscoveryCase {
  std::vector<std::string> roots;
  std::vector<std::string> exclude;
  const char* expected;
};

// [unit->REQ-SCAN-EXCLUDE]
TEST_F(DiscoveryTest, WalkMode) {
  const DiscoveryCase cases[] = {
      {{"."},
       {},
       "README.md:REQ-D|build/x.rs:REQ-X|docs/guide/g.md:REQ-G|lib/c.py:REQ-C|src/a.rs:REQ-A|"
       "src/sub/b.rs:REQ-B"},
      {{"./src/"}, {}, "src/a.rs:REQ-A|src/sub/b.rs:REQ-B"},
      {{"src/../lib"}, {}, "src/../lib/c.py:REQ-C"},
      {{"src", "src/sub"}, {}, "src/a.rs:REQ-A|src/sub/b.rs:REQ-B"},
      {{"src/sub", "src"}, {}, "src/a.rs:REQ-A|src/sub/b.rs:REQ-B"},
      {{"src/a.rs"}, {}, "src/a.rs:REQ-A"},
      {{}, {}, ""},
      // The directory build is pruned, so build/x.rs is never reached.
      {{"."},
       {"build"},
       "README.md:REQ-D|docs/guide/g.md:REQ-G|lib/c.py:REQ-C|src/a.rs:REQ-A|src/sub/b.rs:REQ-B"},
      {{"."}, {"*.md"}, "build/x.rs:REQ-X|lib/c.py:REQ-C|src/a.rs:REQ-A|src/sub/b.rs:REQ-B"},
      {{"."}, {"docs/*.md", "build/**", "src/*"}, "README.md:REQ-D|lib/c.py:REQ-C"},
      {{"src"}, {"src"}, ""},
      {{"src/sub", "."},
       {"s?c"},
       "README.md:REQ-D|build/x.rs:REQ-X|docs/guide/g.md:REQ-G|lib/c.py:REQ-C|"
       "src/sub/b.rs:REQ-B"},
  };
  for (const DiscoveryCase& c : cases) {
    SCOPED_TRACE(joined(c.roots) + " excluding " + joined(c.exclude));
    EXPECT_EQ(found(c.roots, c.exclude, GitStrategy::off), c.expected);
  }
}

TEST_F(DiscoveryTest, WalkOrderIsDepthFirstWithADirectoryBeforeItsContents) {
  const ScanResult result = scan({"."}, {}, GitStrategy::off);
  // Whatever order readdir gives, the files of one directory subtree are contiguous.
  std::vector<std::string> tops;
  for (const Tag& tag : result.tags) {
    const std::string top = tag.path.substr(0, tag.path.find('/'));
    if (tops.empty() || tops.back() != top) tops.push_back(top);
  }
  std::vector<std::string> unique = tops;
  std::sort(unique.begin(), unique.end());
  EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end()) << joined(tops);
}

TEST_F(DiscoveryTest, WalkFollowsOnlyARootLinkToADirectory) {
  tree.symlink("a.rs", "src/link.rs");
  tree.symlink("src", "linkdir");
  tree.symlink("src/a.rs", "filelink.rs");
  EXPECT_EQ(found({"."}, {}, GitStrategy::off),
            "README.md:REQ-D|build/x.rs:REQ-X|docs/guide/g.md:REQ-G|lib/c.py:REQ-C|"
            "src/a.rs:REQ-A|src/sub/b.rs:REQ-B");
  EXPECT_EQ(found({"linkdir"}, {}, GitStrategy::off), "linkdir/a.rs:REQ-A|linkdir/sub/b.rs:REQ-B");
  EXPECT_EQ(found({"filelink.rs"}, {}, GitStrategy::off), "");
}

TEST_F(DiscoveryTest, WalkErrorsAreScanErrorsAndTheWalkGoesOn) {
  EXPECT_EQ(found({"gone", "lib"}, {}, GitStrategy::off),
            "lib/c.py:REQ-C|error gone: IO error for operation on " + tree.path("gone") + ": " +
                os_error_text(ENOENT));

  tree.write("src/locked/z.rs", "// [impl->REQ-Z]\n");
  ASSERT_EQ(::chmod(tree.path("src/locked").c_str(), 0), 0);
  if (DIR* dir = ::opendir(tree.path("src/locked").c_str())) {
    ::closedir(dir);
    GTEST_SKIP() << "permissions do not stop this user from reading a directory";
  }
  EXPECT_EQ(found({"src"}, {}, GitStrategy::off),
            "src/a.rs:REQ-A|src/sub/b.rs:REQ-B|error src/locked: IO error for operation on " +
                tree.path("src/locked") + ": " + os_error_text(EACCES));
  // An excluded directory is never opened, so it cannot fail.
  EXPECT_EQ(found({"src"}, {"src/locked"}, GitStrategy::off), "src/a.rs:REQ-A|src/sub/b.rs:REQ-B");
}

TEST_F(DiscoveryTest, WalkNamesFilesByTheirTextWithReplacedBytes) {
  tree.write("bad\xFF.md", "[doc->REQ-BAD]\n");
  EXPECT_EQ(found({"."}, {"build", "docs", "src", "lib", "README.md"}, GitStrategy::off),
            "bad\xEF\xBF\xBD.md:REQ-BAD");
}

// [unit->REQ-SCAN-GIT]
// [unit->REQ-SCAN-EXCLUDE]
TEST_F(DiscoveryTest, ListingMode) {
  if (!testing::have_git()) GTEST_SKIP() << "git is not installed";
  tree.write("src/lib/d.py", "# [impl->REQ-SL]\n");
  make_git_repository();
  const DiscoveryCase cases[] = {
      // Tracked and untracked files, not the ignored one; a directory pattern does not
      // exclude the files below it.
      {{"."},
       {"build"},
       "README.md:REQ-D|build/x.rs:REQ-X|docs/guide/g.md:REQ-G|lib/c.py:REQ-C|src/a.rs:REQ-A|"
       "src/lib/d.py:REQ-SL|src/sub/b.rs:REQ-B|untracked.rs:REQ-U"},
      {{"."}, {"build/**", "*.md", "src/*"}, "lib/c.py:REQ-C|untracked.rs:REQ-U"},
      {{"src", "src/sub"}, {}, "src/a.rs:REQ-A|src/lib/d.py:REQ-SL|src/sub/b.rs:REQ-B"},
      {{"./src/sub/"}, {}, "src/sub/b.rs:REQ-B"},
      // The root src/../lib names lib, not src/lib; paths keep git's form.
      {{"src/../lib"}, {}, "lib/c.py:REQ-C"},
      // A root naming a file scans that file, as the walk does.
      {{"src/a.rs"}, {}, "src/a.rs:REQ-A"},
      {{}, {}, ""},
  };
  for (const DiscoveryCase& c : cases) {
    SCOPED_TRACE(joined(c.roots) + " excluding " + joined(c.exclude));
    EXPECT_EQ(found(c.roots, c.exclude, GitStrategy::auto_), c.expected);
  }
  // Strategy off walks even inside a repository, so the ignored file is scanned.
  EXPECT_NE(found({"."}, {}, GitStrategy::off).find("ignored.rs:REQ-I"), std::string::npos);
}

TEST_F(DiscoveryTest, ListingSkipsDeletedFilesLinksAndUnknownNames) {
  if (!testing::have_git()) GTEST_SKIP() << "git is not installed";
  tree.symlink("a.rs", "src/link.rs");
  tree.write("bad\xFF.md", "[doc->REQ-BAD]\n");
  make_git_repository();
  ASSERT_EQ(::unlink(tree.path("src/a.rs").c_str()), 0);
  EXPECT_EQ(found({"src", "bad\xFF.md"}, {}, GitStrategy::auto_), "src/sub/b.rs:REQ-B");
}

// [unit->REQ-SCAN-GIT]
TEST_F(DiscoveryTest, FallsBackToTheWalkWithoutARepositoryOrWithoutGit) {
  const std::string walked =
      "README.md:REQ-D|build/x.rs:REQ-X|docs/guide/g.md:REQ-G|lib/c.py:REQ-C|src/a.rs:REQ-A|"
      "src/sub/b.rs:REQ-B";
  EXPECT_EQ(found({"."}, {}, GitStrategy::auto_), walked);

  if (!testing::have_git()) return;
  make_git_repository();
  const char* old_path = std::getenv("PATH");
  const std::string saved = old_path == nullptr ? "" : old_path;
  ::setenv("PATH", tree.path("no-such-dir").c_str(), 1);
  const std::string without_git = found({"src", "."}, {".git"}, GitStrategy::auto_);
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(without_git,
            "README.md:REQ-D|build/x.rs:REQ-X|docs/guide/g.md:REQ-G|ignored.rs:REQ-I|"
            "lib/c.py:REQ-C|src/a.rs:REQ-A|src/sub/b.rs:REQ-B|untracked.rs:REQ-U");
}

}  // namespace
}  // namespace quillspan
