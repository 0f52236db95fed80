// Reading a scanned file again: every file that the walk or git's listing scans is read again
// under its path, and nothing that the scan does not read (in walk mode a link below a root,
// in either mode a link as the last name, a FIFO, a path that steps out of its root) is read
// under any path.
#include "scan/reread.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "scan/scan.h"
#include "temp_tree.h"

namespace quillspan {
namespace {

using testing::TempTree;

constexpr const char* k_a = "// [impl->REQ-A]\nfn a() {}\n";
constexpr const char* k_b = "// [impl->REQ-B]\nfn b() {}\n";
constexpr const char* k_d = "// [impl->REQ-D]\nfn d() {}\n";
constexpr const char* k_top = "// [impl->REQ-T]\nfn t() {}\n";

// real/ holds the files; src is a link to it, two a link to store/, whose sub/ a root may
// name as two/sub. Below real/ are links to a file and a directory inside the repository and
// outside it, a FIFO and a file that is not UTF-8.
class RereadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.write("real/a.rs", k_a);
    tree.write("real/sub/b.rs", k_b);
    tree.write("real/bad.rs", "// [impl->REQ-X]\n\xFF\n");
    tree.write("other/c.rs", "// [impl->REQ-C]\nfn c() {}\n");
    tree.write("store/sub/d.rs", k_d);
    tree.write("top.rs", k_top);
    m_outside = tree.root() + "-outside";
    std::filesystem::create_directories(m_outside);
    std::ofstream(m_outside + "/e.rs") << "// [impl->REQ-E]\nfn e() {}\n";
    tree.symlink("real", "src");
    tree.symlink("store", "two");
    tree.symlink("top.rs", "top-link.rs");
    tree.symlink("../other", "real/inner");
    tree.symlink("a.rs", "real/file-link.rs");
    tree.symlink(m_outside, "real/out");
    tree.symlink(m_outside + "/e.rs", "real/out-file.rs");
    ASSERT_EQ(::mkfifo(tree.path("real/pipe.rs").c_str(), 0644), 0);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(m_outside, ignored);
  }

  TempTree tree;
  std::string m_outside;
};

TEST_F(RereadTest, EveryWalkedFileIsReadAgainUnderItsPath) {
  const std::vector<std::vector<std::string>> root_lists = {
      {"."},   {"src"},      {"./src"},          {"src/"},   {"src/../real"},     {"two/sub"},
      {"two"}, {".", "src"}, {"src", "src/sub"}, {"top.rs"}, {"real/sub/../sub"},
  };
  for (const std::vector<std::string>& roots : root_lists) {
    std::string trace;
    for (const std::string& root : roots) trace += root + " ";
    SCOPED_TRACE("roots " + trace);
    const ScanResult scan = scan_repository(tree.root(), roots, {}, {}, GitStrategy::off,
                                            StageSet{"doc", "impl", "unit", "int"})
                                .value();
    ASSERT_FALSE(scan.tags.empty());
    for (const Tag& tag : scan.tags) {
      SCOPED_TRACE(tag.path);
      const std::optional<std::string> text =
          read_scanned_file(tree.root(), roots, DiscoveryMode::walk, tag.path);
      ASSERT_TRUE(text.has_value());
      EXPECT_NE(text->find("[impl->" + tag.id + "]"), std::string::npos) << *text;
    }
  }
}

TEST_F(RereadTest, ReadsOnlyWhatARootReachesWithoutALinkBelowIt) {
  struct Case {
    std::vector<std::string> roots;
    std::string path;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {{"."}, "real/a.rs", k_a},
      {{"."}, "src/a.rs", std::nullopt},  // src is a link below the root
      {{"src"}, "src/a.rs", k_a},
      {{"src"}, "src/sub/b.rs", k_b},
      {{".", "src"}, "src/a.rs", k_a},      // a later root reaches it
      {{"src/../real"}, "real/a.rs", k_a},  // the form git's listing gives
      {{"src/../real"}, "src/../real/a.rs", k_a},
      {{"two/sub"}, "two/sub/d.rs", k_d},
      {{"top.rs"}, "top.rs", k_top},
      {{"top-link.rs"}, "top-link.rs", std::nullopt},
      {{"src"}, "src/inner/c.rs", std::nullopt},
      {{"src"}, "src/file-link.rs", std::nullopt},
      {{"src"}, "src/out/e.rs", std::nullopt},
      {{"src"}, "src/out-file.rs", std::nullopt},
      {{"src"}, "src/pipe.rs", std::nullopt},
      {{"src"}, "src/bad.rs", std::nullopt},
      {{"src"}, "src", std::nullopt},
      {{"real"}, "real/sub/../a.rs", std::nullopt},
      {{"real"}, "real/./a.rs", std::nullopt},
      {{"real"}, "real//a.rs", std::nullopt},
      {{"real/sub"}, "real/a.rs", std::nullopt},
      {{"rea"}, "real/a.rs", std::nullopt},
      {{}, "real/a.rs", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& root : c.roots) trace += root + " ";
    SCOPED_TRACE("roots " + trace + "path " + c.path);
    EXPECT_EQ(read_scanned_file(tree.root(), c.roots, DiscoveryMode::walk, c.path), c.text);
  }
}

// A file replaced by a link after the scan is not read through the link.
TEST_F(RereadTest, FileReplacedByALinkSinceTheScan) {
  ASSERT_EQ(read_scanned_file(tree.root(), {"src"}, DiscoveryMode::walk, "src/sub/b.rs"),
            std::optional<std::string>(k_b));
  std::filesystem::remove(tree.path("real/sub/b.rs"));
  tree.symlink(m_outside + "/e.rs", "real/sub/b.rs");
  EXPECT_EQ(read_scanned_file(tree.root(), {"src"}, DiscoveryMode::walk, "src/sub/b.rs"),
            std::nullopt);
  std::filesystem::remove(tree.path("real/sub/b.rs"));
  std::filesystem::remove(tree.path("real/sub"));
  tree.symlink(m_outside, "real/sub");
  EXPECT_EQ(read_scanned_file(tree.root(), {"src"}, DiscoveryMode::walk, "src/sub/e.rs"),
            std::nullopt);
}

// A git repository whose tracked directories src/d and src/e are replaced in the working tree
// by links, to other/ inside the repository and to a directory outside it: git still lists
// src/d/b.rs and src/e/c.rs, and the listing scan reads them through the links, since only the
// last name of a listed path is opened without following a link. src/file-link.rs is a
// tracked link to a file, and src/pipe.rs an untracked FIFO.
class ListedRereadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::have_git()) GTEST_SKIP() << "git is not installed";
    m_outside = tree.root() + "-outside";
    tree.write("src/a.rs", k_a);
    tree.write("src/d/b.rs", k_b);
    tree.write("src/e/c.rs", k_c);
    tree.symlink("a.rs", "src/file-link.rs");
    tree.write("top.rs", k_top);
    tree.git({"init", "-q"});
    tree.git({"add", "-A"});
    tree.git({"commit", "-qm", "base"});
    std::filesystem::rename(tree.path("src/d"), tree.path("other"));
    tree.symlink("../other", "src/d");
    std::filesystem::rename(tree.path("src/e"), m_outside);
    tree.symlink(m_outside, "src/e");
    ASSERT_EQ(::mkfifo(tree.path("src/pipe.rs").c_str(), 0644), 0);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(m_outside, ignored);
  }

  static constexpr const char* k_c = "// [impl->REQ-C]\nfn c() {}\n";
  TempTree tree;
  std::string m_outside;
};

TEST_F(ListedRereadTest, EveryListedFileIsReadAgainUnderItsPath) {
  const std::vector<std::vector<std::string>> root_lists = {
      {"."}, {"src"}, {"./src/"}, {"src/d"}, {"lib/../src"}, {"src", "src/d"},
  };
  for (const std::vector<std::string>& roots : root_lists) {
    std::string trace;
    for (const std::string& root : roots) trace += root + " ";
    SCOPED_TRACE("roots " + trace);
    const ScanResult scan = scan_repository(tree.root(), roots, {}, {}, GitStrategy::auto_,
                                            StageSet{"doc", "impl", "unit", "int"})
                                .value();
    ASSERT_EQ(scan.discovery, DiscoveryMode::listing);
    bool through_link = false;
    for (const Tag& tag : scan.tags) {
      SCOPED_TRACE(tag.path);
      through_link = through_link || tag.path == "src/d/b.rs";
      const std::optional<std::string> text =
          read_scanned_file(tree.root(), roots, DiscoveryMode::listing, tag.path);
      ASSERT_TRUE(text.has_value());
      EXPECT_NE(text->find("[impl->" + tag.id + "]"), std::string::npos) << *text;
    }
    EXPECT_TRUE(through_link);
  }
}

// The same paths read in each mode: the listing's rule follows a link in the middle of the
// path and nothing else; the walk's refuses every link below the root.
TEST_F(ListedRereadTest, ReadsAListedPathAsTheListingScanOpensIt) {
  struct Case {
    DiscoveryMode mode;
    std::vector<std::string> roots;
    std::string path;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {DiscoveryMode::listing, {"src"}, "src/a.rs", k_a},
      {DiscoveryMode::listing, {"src"}, "src/d/b.rs", k_b},
      {DiscoveryMode::listing, {"src"}, "src/e/c.rs", k_c},
      {DiscoveryMode::listing, {"./src/"}, "src/d/b.rs", k_b},
      {DiscoveryMode::listing, {"."}, "top.rs", k_top},
      {DiscoveryMode::listing, {"src"}, "src/file-link.rs", std::nullopt},
      {DiscoveryMode::listing, {"src"}, "src/pipe.rs", std::nullopt},
      {DiscoveryMode::listing, {"src"}, "src/d", std::nullopt},
      {DiscoveryMode::listing, {"src"}, "src/missing.rs", std::nullopt},
      {DiscoveryMode::listing, {"src"}, "top.rs", std::nullopt},   // under no root
      {DiscoveryMode::listing, {"sr"}, "src/a.rs", std::nullopt},  // a prefix, not a root
      {DiscoveryMode::listing, {}, "src/a.rs", std::nullopt},
      {DiscoveryMode::walk, {"src"}, "src/a.rs", k_a},
      {DiscoveryMode::walk, {"src"}, "src/d/b.rs", std::nullopt},
      {DiscoveryMode::walk, {"src"}, "src/e/c.rs", std::nullopt},
      {DiscoveryMode::walk, {"src/d"}, "src/d/b.rs", k_b},  // the root's own link
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& root : c.roots) trace += root + " ";
    SCOPED_TRACE(std::string(c.mode == DiscoveryMode::listing ? "listing" : "walk") + " roots " +
                 trace + "path " + c.path);
    EXPECT_EQ(read_scanned_file(tree.root(), c.roots, c.mode, c.path), c.text);
  }
}

}  // namespace
}  // namespace quillspan
