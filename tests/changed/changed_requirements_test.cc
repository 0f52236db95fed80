#include "changed/changed_requirements.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "git_fixture.h"
#include "manifest/reader_error.h"

namespace quillspan {
namespace {

using testing::GitRepo;
using testing::ScopedPath;

std::set<std::string> sorted(const RequirementIdSet& ids) { return {ids.begin(), ids.end()}; }

TEST(IsAbsentAtRef, Table) {
  struct Case {
    const char* git_stderr;
    bool absent;
  };
  const Case cases[] = {
      {"fatal: path 'quillspan.toml' exists on disk, but not in 'HEAD~1'\n", true},
      {"fatal: path 'sub/quillspan.toml' does not exist in 'main'\n", true},
      {"fatal: the file does not exist\n", true},
      {"fatal: path 'x' is something new\n", true},
      {"fatal: invalid object name 'nope'.\n", false},
      {"fatal: not a git repository (or any of the parent directories): .git\n", false},
      {"fatal: Path 'x' DOES NOT EXIST\n", false},  // the test is case-sensitive
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.git_stderr);
    EXPECT_EQ(is_absent_at_ref(c.git_stderr), c.absent);
  }
}

TEST(ShowManifestCommand, EndsOptionsBeforeTheRevisionPath) {
  EXPECT_EQ(show_manifest_command("/repo", "HEAD~1"),
            (std::vector<std::string>{"git", "-C", "/repo", "show", "--end-of-options",
                                      "HEAD~1:./quillspan.toml"}));
}

TEST(ReadRequirementTitles, AbsentTitleIsEmptyAndALaterIdWins) {
  const auto titles = read_requirement_titles(
      "[scan]\nroots = [\"src\"]\n"
      "[[requirements]]\nid = \"REQ-A\"\ntitle = \"First\"\n"
      "[[requirements]]\nid = \"REQ-B\"\n"
      "[[requirements]]\nid = \"REQ-A\"\ntitle = \" Second \"\n");
  ASSERT_TRUE(titles) << titles.error();
  EXPECT_EQ(*titles, (TitleMap{{"REQ-A", " Second "}, {"REQ-B", ""}}));
}

TEST(ReadRequirementTitles, ErrorCarriesTheReadersReport) {
  const std::string text = "[[requirements]]\nid = 5\n";
  const auto titles = read_requirement_titles(text);
  ASSERT_FALSE(titles);
  const auto raw = deserialize_raw(text);
  ASSERT_FALSE(raw);
  EXPECT_EQ(titles.error(), "parse manifest at ref: " + render_reader_report(raw.error(), text));
  EXPECT_NE(titles.error().find("invalid type: integer `5`, expected a string"), std::string::npos)
      << titles.error();
}

// [unit->REQ-LINT-CHANGED]
TEST(RetainChangedRequirements, KeepsMembersInManifestOrder) {
  std::vector<Requirement> requirements(4);
  requirements[0].id = "REQ-D";
  requirements[1].id = "REQ-A";
  requirements[2].id = "REQ-C";
  requirements[3].id = "REQ-B";
  retain_changed_requirements(requirements, {"REQ-B", "REQ-D", "REQ-X"});
  ASSERT_EQ(requirements.size(), 2u);
  EXPECT_EQ(requirements[0].id, "REQ-D");
  EXPECT_EQ(requirements[1].id, "REQ-B");
}

// Runs git for real against committed manifests.
class ChangedRequirementIds : public ::testing::Test {
 protected:
  GitRepo repo;
};

// [unit->REQ-LINT-CHANGED]
TEST_F(ChangedRequirementIds, NewAndRetitledRequirementsOnly) {
  repo.write("quillspan.toml",
             "[[requirements]]\nid = \"REQ-MOVED\"\ntitle = \"Stays the same\"\n"
             "[[requirements]]\nid = \"REQ-RETITLED\"\ntitle = \"Old words\"\n"
             "[[requirements]]\nid = \"REQ-SPACES\"\ntitle = \"Some words\"\n"
             "[[requirements]]\nid = \"REQ-TO-EMPTY\"\n"
             "[[requirements]]\nid = \"REQ-TO-TITLED\"\n"
             "[[requirements]]\nid = \"REQ-GONE\"\ntitle = \"Removed since\"\n");
  repo.commit_all("base");
  repo.write("quillspan.toml",
             "[[requirements]]\nid = \"REQ-RETITLED\"\ntitle = \"New words\"\n"
             "[[requirements]]\nid = \"REQ-SPACES\"\ntitle = \"Some  words\"\n"
             "[[requirements]]\nid = \"REQ-TO-EMPTY\"\ntitle = \"\"\n"
             "[[requirements]]\nid = \"REQ-TO-TITLED\"\ntitle = \"Now titled\"\n"
             "[[requirements]]\nid = \"REQ-NEW\"\n"
             "[[requirements]]\nid = \"REQ-MOVED\"\ntitle = \"Stays the same\"\n");
  const auto ids = changed_requirement_ids_since(repo.root(), "HEAD");
  ASSERT_TRUE(ids) << ids.error();
  EXPECT_EQ(sorted(*ids),
            (std::set<std::string>{"REQ-NEW", "REQ-RETITLED", "REQ-SPACES", "REQ-TO-TITLED"}));
}

TEST_F(ChangedRequirementIds, NothingChanged) {
  repo.write("quillspan.toml", "[[requirements]]\nid = \"REQ-A\"\ntitle = \"Alpha\"\n");
  repo.commit_all("base");
  const auto ids = changed_requirement_ids_since(repo.root(), "HEAD");
  ASSERT_TRUE(ids) << ids.error();
  EXPECT_TRUE(ids->empty());
}

// [unit->REQ-LINT-CHANGED]
TEST_F(ChangedRequirementIds, ManifestAbsentAtRevisionMakesEveryIdChanged) {
  repo.write("README.md", "x\n");
  repo.commit_all("before the manifest");
  repo.write(
      "quillspan.toml",
      "[[requirements]]\nid = \"REQ-A\"\ntitle = \"Alpha\"\n[[requirements]]\nid = \"REQ-B\"\n");
  repo.commit_all("manifest");
  const auto ids = changed_requirement_ids_since(repo.root(), "HEAD~1");
  ASSERT_TRUE(ids) << ids.error();
  EXPECT_EQ(sorted(*ids), (std::set<std::string>{"REQ-A", "REQ-B"}));
}

TEST_F(ChangedRequirementIds, ManifestUnparsableAtRevisionMakesEveryIdChanged) {
  repo.write("quillspan.toml", "[[requirements]\nthis is not TOML\n");
  repo.commit_all("broken");
  repo.write("quillspan.toml", "[[requirements]]\nid = \"REQ-A\"\ntitle = \"Alpha\"\n");
  const auto ids = changed_requirement_ids_since(repo.root(), "HEAD");
  ASSERT_TRUE(ids) << ids.error();
  EXPECT_EQ(sorted(*ids), (std::set<std::string>{"REQ-A"}));
}

TEST_F(ChangedRequirementIds, RunFromASubdirectoryComparesItsOwnManifest) {
  repo.write("quillspan.toml", "[[requirements]]\nid = \"REQ-ROOT\"\ntitle = \"Root\"\n");
  repo.write("sub/quillspan.toml", "[[requirements]]\nid = \"REQ-A\"\ntitle = \"Alpha\"\n");
  repo.commit_all("base");
  repo.write("sub/quillspan.toml",
             "[[requirements]]\nid = \"REQ-A\"\ntitle = \"Alpha\"\n"
             "[[requirements]]\nid = \"REQ-ROOT\"\ntitle = \"Root\"\n");
  const auto ids = changed_requirement_ids_since(repo.path("sub"), "HEAD");
  ASSERT_TRUE(ids) << ids.error();
  EXPECT_EQ(sorted(*ids), (std::set<std::string>{"REQ-ROOT"}));
}

TEST_F(ChangedRequirementIds, CurrentManifestErrors) {
  repo.commit_all("empty");
  const auto missing = changed_requirement_ids_since(repo.root(), "HEAD");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "read current manifest: No such file or directory (os error 2)");

  repo.write("quillspan.toml", "title = \"\xFF\"\n");
  const auto invalid = changed_requirement_ids_since(repo.root(), "HEAD");
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error(), "read current manifest: stream did not contain valid UTF-8");

  // The read is the manifest loader's: a FIFO is refused at once, a link out is not followed.
  repo.remove("quillspan.toml");
  ASSERT_EQ(::mkfifo(repo.path("quillspan.toml").c_str(), 0644), 0);
  const auto fifo = changed_requirement_ids_since(repo.root(), "HEAD");
  ASSERT_FALSE(fifo);
  EXPECT_EQ(fifo.error(), "read current manifest: not a regular file");
  repo.remove("quillspan.toml");
  std::filesystem::create_symlink("/proc/self/environ", repo.path("quillspan.toml"));
  const auto outside = changed_requirement_ids_since(repo.root(), "HEAD");
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error(),
            "read current manifest: a symbolic link to a file outside the repository is not "
            "followed");
  repo.remove("quillspan.toml");

  const std::string text = "[requirements]\nid = \"REQ-A\"\n";
  repo.write("quillspan.toml", text);
  const auto unparsable = changed_requirement_ids_since(repo.root(), "HEAD");
  ASSERT_FALSE(unparsable);
  EXPECT_EQ(unparsable.error(),
            "parse manifest at ref: " + render_reader_report(deserialize_raw(text).error(), text));
}

// A manifest that links to a file inside the repository is read through the link.
TEST_F(ChangedRequirementIds, CurrentManifestThatLinksInsideTheRepository) {
  repo.write("quillspan.toml", "[[requirements]]\nid = \"REQ-A\"\ntitle = \"Alpha\"\n");
  repo.commit_all("base");
  repo.remove("quillspan.toml");
  repo.write("config/quillspan.toml",
             "[[requirements]]\nid = \"REQ-A\"\ntitle = \"Alpha\"\n"
             "[[requirements]]\nid = \"REQ-B\"\ntitle = \"Beta\"\n");
  std::filesystem::create_symlink("config/quillspan.toml", repo.path("quillspan.toml"));
  const auto ids = changed_requirement_ids_since(repo.root(), "HEAD");
  ASSERT_TRUE(ids) << ids.error();
  EXPECT_EQ(sorted(*ids), (std::set<std::string>{"REQ-B"}));
}

TEST_F(ChangedRequirementIds, UnknownRevisionReportsGitsErrorUntrimmed) {
  repo.write("quillspan.toml", "[[requirements]]\nid = \"REQ-A\"\n");
  repo.commit_all("base");
  const auto ids = changed_requirement_ids_since(repo.root(), "no-such-revision");
  ASSERT_FALSE(ids);
  EXPECT_EQ(ids.error(),
            "git show no-such-revision:./quillspan.toml: "
            "fatal: invalid object name 'no-such-revision'.\n");
}

TEST_F(ChangedRequirementIds, AnOptionLookingRevisionIsNotReadAsAnOption) {
  repo.write("quillspan.toml", "[[requirements]]\nid = \"REQ-A\"\n");
  repo.commit_all("base");
  const std::string target = repo.path("written-by-git");
  const std::string ref = "--output=" + target;
  const auto ids = changed_requirement_ids_since(repo.root(), ref);
  ASSERT_FALSE(ids);
  const std::string head = "git show " + ref + ":./quillspan.toml: fatal: ";
  EXPECT_EQ(ids.error().substr(0, head.size()), head) << ids.error();
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_FALSE(std::filesystem::exists(target + ":./quillspan.toml"));
}

TEST_F(ChangedRequirementIds, GitMissingFromPath) {
  repo.write("quillspan.toml", "[[requirements]]\nid = \"REQ-A\"\n");
  const std::string empty_dir = repo.path("empty-bin");
  std::filesystem::create_directories(empty_dir);
  const ScopedPath path(empty_dir);
  const auto ids = changed_requirement_ids_since(repo.root(), "HEAD");
  ASSERT_FALSE(ids);
  EXPECT_EQ(ids.error(), "git show HEAD:./quillspan.toml: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quillspan
