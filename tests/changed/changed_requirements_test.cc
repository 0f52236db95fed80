/*
 * Tests how requirement ids that are new or retitled since a git revision are found. The unit
 * parts cover the git show command for the manifest at a revision, the sorting of git's stderr
 * into absent-at-revision or real failure, the decoding of a batch reply with links followed, the
 * reading of id-to-title maps, and the filtering of a requirement list by changed ids. The fixture
 * tests run real git. A manifest that is absent, unparsable or unreachable through links at the
 * revision makes every current id changed, while errors in the current manifest or from git fail
 * the call.
 */
#include "changed/changed_requirements.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "git_fixture.h"
#include "manifest/reader_error.h"

namespace quillspan {
namespace {

using testing::GitRepo;
using testing::ScopedPath;

// Copying into std::set makes comparisons independent of RequirementIdSet's iteration order.
std::set<std::string> sorted(const RequirementIdSet& ids) { return {ids.begin(), ids.end()}; }

TEST(IsAbsentAtRef, Table) {
  struct Case {
    const char* git_stderr;
    bool absent;
  };
  // Wording that says a path is missing at the revision counts as absent. A bad revision or a
  // missing repository is a real failure and must not be taken as 'no manifest', which would mark
  // every id changed. Matching is case-sensitive, and empty stderr is not absence.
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
  // --end-of-options keeps a revision beginning with '-' from being read as an option. ':./' names
  // the manifest from the current directory, so a run in a subdirectory reads that directory's
  // file.
  EXPECT_EQ(show_manifest_command("/repo", "HEAD~1"),
            (std::vector<std::string>{"git", "-C", "/repo", "show", "--end-of-options",
                                      "HEAD~1:./quillspan.toml"}));
}

// git's batch replies, with links followed: the text of a blob; for a link that leaves the
// tree, dangles, loops or passes through a file, or a name of something other than a blob, no
// manifest; for a name git does not know, or a reply git does not give, nothing it can tell.
TEST(ParseFollowedReply, Table) {
  using Kind = FollowedManifest::Kind;
  const std::string sha1(40, 'a');
  // Object names of both widths, 40 and 64 digits, are accepted. A name one digit short,
  // sha1.substr(1), makes the reply unknown.
  const std::string sha256(64, '0');
  struct Case {
    std::string reply;
    Kind kind;
    std::string text;
  };
  // The declared size decides the text. 'blob 12' takes the twelve bytes after the header, which
  // leaves out the reply's last line feed, and 'blob 3' over 'x\ny\n' gives 'x\ny'. A size larger
  // than the bytes that follow, a size with trailing letters, a truncated header, and a missing or
  // ambiguous name all give unknown, not absent.
  const Case cases[] = {
      {sha1 + " blob 12\n[[a]]\nb = 1\n\n", Kind::text, "[[a]]\nb = 1\n"},
      {sha256 + " blob 0\n\n", Kind::text, ""},
      {sha1 + " blob 3\nx\ny\n", Kind::text, "x\ny"},  // the size decides, not line feeds
      {sha1 + " tree 34\n" + std::string(34, 't') + "\n", Kind::absent, ""},
      {sha1 + " commit 200\n", Kind::absent, ""},
      {"symlink 13\n/etc/hostname\n", Kind::absent, ""},
      {"symlink 9\n../x.toml\n", Kind::absent, ""},
      {"dangling 20\n" + sha1.substr(0, 6) + ":quillspan.toml\n", Kind::absent, ""},
      {"loop 20\nHEAD:quillspan.toml\n", Kind::absent, ""},
      {"notdir 20\nHEAD:quillspan.toml\n", Kind::absent, ""},
      {sha1 + ":quillspan.toml missing\n", Kind::unknown, ""},
      {"abc:quillspan.toml ambiguous\n", Kind::unknown, ""},
      {sha1 + " blob 99\nshort\n", Kind::unknown, ""},
      {sha1 + " blob 1x\nx\n", Kind::unknown, ""},
      {sha1.substr(1) + " blob 1\nx\n", Kind::unknown, ""},
      {"symlink\n", Kind::unknown, ""},
      {"symlink 13", Kind::unknown, ""},
      {"", Kind::unknown, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // kind and text are checked together, and every non-text outcome carries empty text.
    const FollowedManifest followed = parse_followed_reply(c.reply);
    EXPECT_EQ(followed.kind, c.kind);
    EXPECT_EQ(followed.text, c.text);
  }
}

TEST(ReadRequirementTitles, AbsentTitleIsEmptyAndALaterIdWins) {
  // A repeated id takes its later title, kept untrimmed as ' Second '. An id without a title maps
  // to the empty string, and tables such as [scan] do not stop the read.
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
  // The expected text is built from the reader's own rendered report, so the message follows the
  // reader's wording behind a 'parse manifest at ref: ' lead.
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
  // The list keeps manifest order, D before B, whatever the set's order. REQ-X is in the set but
  // not in the list and adds nothing.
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
  // REQ-MOVED only moves, REQ-GONE is removed, and REQ-TO-EMPTY goes from no title to an empty
  // one, which reads the same. None of the three count. REQ-SPACES counts because a doubled blank
  // makes a different title, and REQ-NEW counts as new.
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
  // Identical manifests give an empty set, not an error.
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
  // HEAD~1 has no manifest, so every current id counts as changed, titled or not.
  const auto ids = changed_requirement_ids_since(repo.root(), "HEAD~1");
  ASSERT_TRUE(ids) << ids.error();
  EXPECT_EQ(sorted(*ids), (std::set<std::string>{"REQ-A", "REQ-B"}));
}

TEST_F(ChangedRequirementIds, ManifestUnparsableAtRevisionMakesEveryIdChanged) {
  repo.write("quillspan.toml", "[[requirements]\nthis is not TOML\n");
  repo.commit_all("broken");
  repo.write("quillspan.toml", "[[requirements]]\nid = \"REQ-A\"\ntitle = \"Alpha\"\n");
  // The committed manifest does not parse at the revision, so every current id is treated as
  // changed and the call does not fail.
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
  // Run in sub, the old side is HEAD's sub/quillspan.toml. REQ-ROOT existed there only in the root
  // manifest, so here it counts as new.
  const auto ids = changed_requirement_ids_since(repo.path("sub"), "HEAD");
  ASSERT_TRUE(ids) << ids.error();
  EXPECT_EQ(sorted(*ids), (std::set<std::string>{"REQ-ROOT"}));
}

TEST_F(ChangedRequirementIds, CurrentManifestErrors) {
  repo.commit_all("empty");
  const auto missing = changed_requirement_ids_since(repo.root(), "HEAD");
  ASSERT_FALSE(missing);
  // A missing current manifest is an error, not an empty set; the message wraps the OS error.
  EXPECT_EQ(missing.error(), "read current manifest: No such file or directory (os error 2)");

  repo.write("quillspan.toml", "title = \"\xFF\"\n");
  const auto invalid = changed_requirement_ids_since(repo.root(), "HEAD");
  ASSERT_FALSE(invalid);
  // A byte that is not valid UTF-8 fails the read itself, before any parse.
  EXPECT_EQ(invalid.error(), "read current manifest: stream did not contain valid UTF-8");

  // The read is the manifest loader's: a FIFO is refused at once, a link out is not followed.
  repo.remove("quillspan.toml");
  ASSERT_EQ(::mkfifo(repo.path("quillspan.toml").c_str(), 0644), 0);
  const auto fifo = changed_requirement_ids_since(repo.root(), "HEAD");
  ASSERT_FALSE(fifo);
  EXPECT_EQ(fifo.error(), "read current manifest: not a regular file");
  repo.remove("quillspan.toml");
  // The link points outside the repository, so it is refused by where it leads and not read.
  std::filesystem::create_symlink("/proc/self/environ", repo.path("quillspan.toml"));
  const auto outside = changed_requirement_ids_since(repo.root(), "HEAD");
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error(),
            "read current manifest: a symbolic link to a file outside the repository is not "
            "followed");
  repo.remove("quillspan.toml");

  // A single [requirements] table where an array of tables is expected is a reader error. For the
  // current manifest it is reported under the same 'parse manifest at ref: ' lead.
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
  // The link into config/ is followed. The current side has REQ-A and REQ-B while HEAD had only
  // REQ-A, so REQ-B is the one change.
  const auto ids = changed_requirement_ids_since(repo.root(), "HEAD");
  ASSERT_TRUE(ids) << ids.error();
  EXPECT_EQ(sorted(*ids), (std::set<std::string>{"REQ-B"}));
}

// The manifest at the revision is a link: followed within the tree of the current directory
// at the revision, through chains and linked directories; a link that leaves that tree (even
// into the rest of the git repository), dangles, loops, passes through a file or leads to a
// directory counts as no manifest there. Every target holds the current manifest's titles,
// and so does the file outside the repository: read, it would hide the change.
TEST(ChangedRequirementIdsSince, ManifestThatIsALinkAtTheRevision) {
  const std::string manifest =
      "[[requirements]]\nid = \"REQ-A\"\ntitle = \"Alpha\"\n"
      "[[requirements]]\nid = \"REQ-B\"\ntitle = \"Beta\"\n";
  const GitRepo outside;
  outside.write("quillspan.toml", manifest);
  // Both repositories are made in the same temporary directory.
  const std::string outside_relative =
      "../" + std::filesystem::path(outside.root()).filename().string() + "/quillspan.toml";
  struct Link {
    std::string path;
    std::string target;
  };
  struct Case {
    std::string name;
    std::string run_in;  // the current directory, below the repository
    std::vector<Link> links;
    std::set<std::string> changed;
  };
  const std::set<std::string> none;
  const std::set<std::string> every = {"REQ-A", "REQ-B"};
  // none means the revision's manifest was reached through the links and matched. every means it
  // counted as absent, so both current ids changed.
  const std::vector<Case> cases = {
      {"to a file", "", {{"quillspan.toml", "config/q.toml"}}, none},
      {"chain", "", {{"quillspan.toml", "one.toml"}, {"one.toml", "config/q.toml"}}, none},
      {"through a linked directory",
       "",
       {{"quillspan.toml", "cfg/q.toml"}, {"cfg", "config"}},
       none},
      {"from a subdirectory, inside it", "sub", {{"sub/quillspan.toml", "inner/q.toml"}}, none},
      {"from a subdirectory, out of it",
       "sub",
       {{"sub/quillspan.toml", "../config/q.toml"}},
       every},
      {"absolute, out of the repository",
       "",
       {{"quillspan.toml", outside.path("quillspan.toml")}},
       every},
      {"relative, out of the repository", "", {{"quillspan.toml", outside_relative}}, every},
      {"dangling", "", {{"quillspan.toml", "config/none.toml"}}, every},
      {"loop", "", {{"quillspan.toml", "one.toml"}, {"one.toml", "quillspan.toml"}}, every},
      {"through a file", "", {{"quillspan.toml", "config/q.toml/x"}}, every},
      {"to a directory", "", {{"quillspan.toml", "config"}}, every},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GitRepo repo;
    // Both real targets hold the same manifest, so any link that resolves inside the tree finds
    // titles equal to the current ones.
    repo.write("config/q.toml", manifest);
    repo.write("sub/inner/q.toml", manifest);
    for (const Link& link : c.links) {
      std::filesystem::create_symlink(link.target, repo.path(link.path));
    }
    repo.commit_all("linked");
    const std::string cwd = c.run_in.empty() ? repo.root() : repo.path(c.run_in);
    const std::string current = cwd + "/quillspan.toml";
    // The committed link is removed from the working tree and replaced by a plain file with the
    // same text, so only the revision's side goes through links.
    std::filesystem::remove(current);
    std::ofstream(current) << manifest;
    const auto ids = changed_requirement_ids_since(cwd, "HEAD");
    ASSERT_TRUE(ids) << ids.error();
    EXPECT_EQ(sorted(*ids), c.changed);
  }
}

TEST_F(ChangedRequirementIds, UnknownRevisionReportsGitsErrorUntrimmed) {
  repo.write("quillspan.toml", "[[requirements]]\nid = \"REQ-A\"\n");
  repo.commit_all("base");
  const auto ids = changed_requirement_ids_since(repo.root(), "no-such-revision");
  ASSERT_FALSE(ids);
  // git's stderr is passed on whole, trailing newline kept, after 'git show
  // <rev>:./quillspan.toml: '.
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
  // Neither the named path nor that path with ':./quillspan.toml' appended exists, so git never
  // treated the revision as --output.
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
  // The message names the git show command and carries the OS error, not anything from git.
  EXPECT_EQ(ids.error(), "git show HEAD:./quillspan.toml: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quillspan
