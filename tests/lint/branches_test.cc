// The lint and review branches run in-process where the end-to-end runner cannot reach: with
// git missing from PATH, and with a revision that looks like a git option (git must read it
// as a revision and write no file).

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cli/run.h"
#include "util/process.h"

namespace quillspan {
namespace {

namespace fs = std::filesystem;

const char* const k_manifest =
    "[[requirements]]\n"
    "id = \"REQ-A\"\n"
    "title = \"Bad\"\n";

// A temporary repository with a manifest and one tagged file, made the current directory
// for the test's lifetime.
class RepoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quillspan-branches-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    std::ofstream(m_dir / "quillspan.toml") << k_manifest;
    fs::create_directory(m_dir / "src");
    std::ofstream(m_dir / "src" / "a.rs") << "// [impl->REQ-A]\nfn a() {}\n";
    m_previous = fs::current_path();
    fs::current_path(m_dir);
  }

  void TearDown() override {
    fs::current_path(m_previous);
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
  }

  // Makes the directory a git repository with everything committed.
  void commit_all() {
    const EnvOverrides env = {
        {"GIT_CONFIG_GLOBAL", "/dev/null"}, {"GIT_CONFIG_NOSYSTEM", "1"},
        {"GIT_AUTHOR_NAME", "t"},           {"GIT_AUTHOR_EMAIL", "t@example.test"},
        {"GIT_COMMITTER_NAME", "t"},        {"GIT_COMMITTER_EMAIL", "t@example.test"}};
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{"git", "init", "-q"},
          std::vector<std::string>{"git", "add", "-A"},
          std::vector<std::string>{"git", "commit", "-qm", "init"}}) {
      const auto run = run_process(argv, env);
      ASSERT_TRUE(run.has_value()) << run.error().message;
      ASSERT_EQ(run->exit_code, 0) << run->stderr_bytes;
    }
  }

  fs::path m_dir;
  fs::path m_previous;
};

// PATH set to an empty directory while alive, so that no git can be found.
class NoGitOnPath {
 public:
  explicit NoGitOnPath(const fs::path& empty_dir) {
    if (const char* path = std::getenv("PATH")) m_saved = path;
    fs::create_directory(empty_dir);
    setenv("PATH", empty_dir.c_str(), 1);
  }
  ~NoGitOnPath() {
    if (m_saved) {
      setenv("PATH", m_saved->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }
  NoGitOnPath(const NoGitOnPath&) = delete;
  NoGitOnPath& operator=(const NoGitOnPath&) = delete;

 private:
  std::optional<std::string> m_saved;
};

TEST_F(RepoTest, ChangedSinceWithoutGitOnPathNamesTheFailedStep) {
  struct Case {
    std::vector<std::string> args;
    std::string expected_prefix;
  };
  const std::vector<Case> cases = {
      {{"lint", "--changed-since", "HEAD~1"}, "git show HEAD~1:./quillspan.toml: "},
      {{"review", "--changed-since", "HEAD~1"}, "git diff: "},
  };
  const NoGitOnPath no_git(m_dir / "empty-bin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ProcessOutcome outcome = cli_main(c.args);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.expected_prefix + os_error_text(ENOENT) + "\n");
    EXPECT_EQ(outcome.status, 2);
  }
}

TEST_F(RepoTest, RevisionThatLooksLikeAnOptionWritesNoFile) {
  commit_all();
  for (const char* command : {"lint", "review"}) {
    SCOPED_TRACE(command);
    const ProcessOutcome outcome = cli_main({command, "--changed-since", "--output=written.txt"});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("--output=written.txt"), std::string::npos) << outcome.err;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_dir)) {
      EXPECT_NE(entry.path().filename().string().rfind("written", 0), 0u) << entry.path();
    }
  }
}

}  // namespace
}  // namespace quillspan
