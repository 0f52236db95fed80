// scan_file: the kind lookup, the exclude and once-only tests, reading and its failures.
#include "scan/scan_file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "temp_tree.h"
#include "util/process.h"

namespace quillspan {
namespace {

using testing::TempTree;

const StageSet k_stages{"doc", "impl", "unit", "int"};

TEST(FileKindTest, KindFromFileName) {
  const std::map<std::string, FileKind> custom{{"kt", FileKind::python},
                                               {"k\xC3\xA9", FileKind::tla}};
  struct Case {
    const char* name;
    std::optional<FileKind> kind;
  };
  const Case cases[] = {
      {"CMakeLists.txt", FileKind::cmake},
      {"cmakelists.txt", std::nullopt},  // its extension txt is looked up instead
      {"Main.RS", FileKind::rust},
      {".rs", std::nullopt},
      {"..rs", FileKind::rust},
      {"Makefile", std::nullopt},
      {"a.b.py", FileKind::python},
      {"x.C++", FileKind::c_cpp},
      {"lib.kt", FileKind::python},
      {"lib.KT", FileKind::python},
      {"lib.k\xC3\xA9", FileKind::tla},
      {"lib.K\xC3\xA9", FileKind::tla},
      {"lib.k\xC3\x89", std::nullopt},  // only ASCII letters are lower-cased
      {"lib.r\xFFs", std::nullopt},     // an extension that is not UTF-8
      {"\xFF.rs", FileKind::rust},
      {"notes.txt", std::nullopt},
      {"trailing.", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(file_kind_for_name(c.name, custom), c.kind);
  }
}

class ScanFileTest : public ::testing::Test {
 protected:
  void scan(const std::string& relative, NonRegularPath non_regular = NonRegularPath::report) {
    scan_file(tree.path(relative), relative, excludes, extensions, k_stages, seen, result, scratch,
              non_regular);
  }

  TempTree tree;
  std::vector<GlobPattern> excludes;
  std::map<std::string, FileKind> extensions;
  SeenPaths seen;
  ScanResult result;
  ScanScratch scratch;
};

TEST_F(ScanFileTest, NotUtf8IsOneScanErrorAndThePathStaysSeen) {
  tree.write("latin1.rs", "// caf\xE9 [impl->REQ-A]\n");
  scan("latin1.rs");
  scan("latin1.rs");
  ASSERT_EQ(result.scan_errors.size(), 1u);
  EXPECT_EQ(result.scan_errors[0].path, "latin1.rs");
  EXPECT_EQ(result.scan_errors[0].message, "stream did not contain valid UTF-8");
  EXPECT_TRUE(result.tags.empty());
}

TEST_F(ScanFileTest, ReadFailureCarriesTheOperatingSystemText) {
  scan("missing.rs");
  ASSERT_EQ(result.scan_errors.size(), 1u);
  EXPECT_EQ(result.scan_errors[0].path, "missing.rs");
  EXPECT_EQ(result.scan_errors[0].message, os_error_text(ENOENT));
  EXPECT_NE(result.scan_errors[0].message.find(" (os error 2)"), std::string::npos);
}

TEST_F(ScanFileTest, SkipPolicyPassesOverWhatIsNotARegularFile) {
  tree.write("a.rs", "// [impl->REQ-A]\n");
  tree.symlink("a.rs", "link.rs");
  tree.mkdir("dir.rs");
  scan("missing.rs", NonRegularPath::skip);
  scan("link.rs", NonRegularPath::skip);
  scan("dir.rs", NonRegularPath::skip);
  EXPECT_TRUE(result.scan_errors.empty());
  EXPECT_TRUE(result.tags.empty());
  scan("a.rs", NonRegularPath::skip);
  ASSERT_EQ(result.tags.size(), 1u);
  EXPECT_EQ(result.tags[0].path, "a.rs");
}

TEST_F(ScanFileTest, KindExcludesAndOnceOnly) {
  tree.write("CMakeLists.txt", "# [impl->REQ-CM]\n");
  tree.write("sub/cmakelists.txt", "# [impl->REQ-NO]\n");
  tree.write("gen/out.rs", "// [impl->REQ-EX]\n");
  tree.write("lib.kt", "\"\"\"[doc->REQ-KT]\"\"\"\n// [impl->REQ-NO]\n");
  tree.write("empty.md", "");
  extensions["kt"] = FileKind::python;
  excludes.push_back(*GlobPattern::compile("gen/*"));
  for (const char* path :
       {"CMakeLists.txt", "sub/cmakelists.txt", "gen/out.rs", "lib.kt", "lib.kt", "empty.md"}) {
    scan(path);
  }
  std::vector<std::string> found;
  for (const Tag& tag : result.tags) found.push_back(tag.path + ":" + tag.id);
  EXPECT_EQ(found, (std::vector<std::string>{"CMakeLists.txt:REQ-CM", "lib.kt:REQ-KT"}));
  EXPECT_TRUE(result.scan_errors.empty());
  EXPECT_EQ(seen.count("gen/out.rs"), 0u);  // excluded before it was taken
  EXPECT_EQ(seen.count("sub/cmakelists.txt"), 0u);
}

TEST_F(ScanFileTest, BufferReuseLeavesNothingOfTheLargerFileBehind) {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "let x = 1; // [impl->REQ-BIG]\n";
  tree.write("big.rs", big);
  tree.write("small.rs", "// [doc->REQ-S]");
  scan("big.rs");
  scan("small.rs");
  ASSERT_EQ(result.tags.size(), 20001u);
  EXPECT_EQ(result.tags[19999].line, 20000u);
  EXPECT_EQ(result.tags.back().id, "REQ-S");
  EXPECT_EQ(result.tags.back().line, 1u);
}

}  // namespace
}  // namespace quillspan
