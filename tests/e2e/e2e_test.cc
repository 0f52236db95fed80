// Runs each end-to-end case: copies the shared fixture named by the case's fixture file,
// then the case's own repo/ tree, into a fresh temporary directory; runs the case's
// setup.sh there when it has one (to build git history); runs the quillspan binary there
// with the arguments of its cmd file (and its fake git first on PATH, when it has one); and
// compares standard output, standard error and the exit status with the case's expected
// files, byte for byte.
//
// With QUILLSPAN_E2E_UPDATE=1 in the environment the expected files are rewritten from the
// actual run instead (review the diff before committing).
//
// Beside the cases, tables run what a case directory cannot say: two spellings of one command
// line in the same repository, where what matters is that both print the same thing, one
// command line with git, without git and with a git that is killed, command lines started
// from a shell and from a parent that ignores SIGCHLD, and arguments that hold a line break.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "util/process.h"

namespace quillspan {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The arguments of a cmd file: one per line; the final line feed ends the last argument.
std::vector<std::string> read_arguments(const fs::path& path) {
  std::vector<std::string> args;
  std::string text = read_file(path);
  if (text.empty()) return args;
  if (text.back() == '\n') text.pop_back();
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    args.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return args;
    start = end + 1;
  }
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(QUILLSPAN_E2E_CASES)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A temporary directory removed at the end of the test.
class TempDir {
 public:
  explicit TempDir(const std::string& name) {
    const fs::path base = fs::temp_directory_path() / "quillspan-e2e";
    fs::create_directories(base);
    std::string pattern = (base / (name + "-XXXXXX")).string();
    const char* made = mkdtemp(pattern.data());
    if (made == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    m_path = made;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return m_path; }

 private:
  fs::path m_path;
};

// Fixed identity and dates keep the history a setup script builds the same on every run.
const EnvOverrides k_env = {{"GIT_AUTHOR_NAME", "e2e"},
                            {"GIT_AUTHOR_EMAIL", "e2e@example.test"},
                            {"GIT_COMMITTER_NAME", "e2e"},
                            {"GIT_COMMITTER_EMAIL", "e2e@example.test"},
                            {"GIT_AUTHOR_DATE", "2024-01-01T00:00:00Z"},
                            {"GIT_COMMITTER_DATE", "2024-01-01T00:00:00Z"},
                            {"GIT_CONFIG_GLOBAL", "/dev/null"},
                            {"GIT_CONFIG_NOSYSTEM", "1"},
                            {"NO_COLOR", "1"}};

void copy_fixture(const std::string& fixture, const fs::path& repo) {
  fs::copy(fs::path(QUILLSPAN_E2E_FIXTURES) / fixture, repo, fs::copy_options::recursive);
}

// Runs `bash -euo pipefail` with `script` (a file or `-c` and a text) in `repo`.
void run_setup(const fs::path& repo, const std::vector<std::string>& script) {
  std::vector<std::string> argv = {"env", "-C", repo.string(), "bash", "-euo", "pipefail"};
  argv.insert(argv.end(), script.begin(), script.end());
  const auto setup = run_process(argv, k_env);
  ASSERT_TRUE(setup) << setup.error().message;
  ASSERT_EQ(setup->exit_code, 0) << "setup failed:\n" << setup->stderr_bytes;
}

Result<ProcessOutput, ProcessError> run_quillspan(const fs::path& repo,
                                                  const std::vector<std::string>& args,
                                                  const EnvOverrides& env = k_env,
                                                  const std::string& binary = QUILLSPAN_BINARY) {
  std::vector<std::string> argv = {"env", "-C", repo.string(), binary};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, env);
}

// The binary a case runs: quillspan, or quillspan-report when the case's program file names
// it.
std::string case_binary(const fs::path& case_dir) {
  if (!fs::exists(case_dir / "program")) return QUILLSPAN_BINARY;
  std::string program = read_file(case_dir / "program");
  while (!program.empty() && (program.back() == '\n' || program.back() == ' ')) program.pop_back();
  if (program == "quillspan-report") return QUILLSPAN_REPORT_BINARY;
  ADD_FAILURE() << "unknown program '" << program << "'";
  return QUILLSPAN_BINARY;
}

// Writes `script` as an executable `git` into a directory of its own below `work`, and
// returns a PATH with that directory first and the test's own PATH after it.
std::string fake_git_path(const fs::path& work, const std::string& script) {
  const fs::path bin = work / "fake-git-bin";
  fs::create_directories(bin);
  write_file(bin / "git", script);
  fs::permissions(bin / "git", fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  const char* path = std::getenv("PATH");
  return bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
}

class EndToEnd : public ::testing::TestWithParam<std::string> {};

// [int->REQ-CHECK]
// [int->REQ-RUN-MANIFEST]
// [int->REQ-RUN-ERROR]
// [int->REQ-SCAN-GIT]
// [int->REQ-LINT-TITLES]
// [int->REQ-LINT-CHANGED]
// [int->REQ-REVIEW-PROMPT]
// [int->REQ-REVIEW-CHANGED]
// [int->REQ-CHANGE-COMPILE]
// [int->REQ-REPORT-RUN]
TEST_P(EndToEnd, MatchesExpectedOutput) {
  const fs::path case_dir = fs::path(QUILLSPAN_E2E_CASES) / GetParam();
  TempDir work(GetParam());
  const fs::path repo = work.path() / "repo";
  fs::create_directories(repo);
  if (fs::exists(case_dir / "fixture")) {
    std::string fixture = read_file(case_dir / "fixture");
    while (!fixture.empty() && (fixture.back() == '\n' || fixture.back() == ' '))
      fixture.pop_back();
    copy_fixture(fixture, repo);
  }
  if (fs::exists(case_dir / "repo")) {
    fs::copy(case_dir / "repo", repo,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }

  if (fs::exists(case_dir / "setup.sh")) {
    run_setup(repo, {(case_dir / "setup.sh").string()});
    if (HasFatalFailure()) return;
  }

  // A case's fake git runs in place of git for the binary only, first on PATH.
  EnvOverrides env = k_env;
  if (fs::exists(case_dir / "fake-git")) {
    env.emplace_back("PATH", fake_git_path(work.path(), read_file(case_dir / "fake-git")));
  }

  const auto run =
      run_quillspan(repo, read_arguments(case_dir / "cmd"), env, case_binary(case_dir));
  ASSERT_TRUE(run) << run.error().message;
  ASSERT_TRUE(run->exited_normally) << "quillspan was killed:\n" << run->stderr_bytes;
  const std::string status = std::to_string(run->exit_code) + "\n";

  const char* update = std::getenv("QUILLSPAN_E2E_UPDATE");
  if (update != nullptr && std::string(update) == "1") {
    write_file(case_dir / "stdout", run->stdout_bytes);
    write_file(case_dir / "stderr", run->stderr_bytes);
    write_file(case_dir / "status", status);
    return;
  }
  EXPECT_EQ(run->stdout_bytes, read_file(case_dir / "stdout")) << "standard output differs";
  EXPECT_EQ(run->stderr_bytes, read_file(case_dir / "stderr")) << "standard error differs";
  EXPECT_EQ(status, read_file(case_dir / "status")) << "exit status differs";
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(case_names()), test_name);

// [int->REQ-CLI-USAGE]
// `--option=` gives the option the empty text, as `--option ''` does: the run step sees the
// same value and prints the same thing. The two spellings run side by side in one committed
// copy of the basic fixture (a git repository, for --changed-since).
TEST(EmptyOptionValue, EqualsSignSpellingMatchesSeparateEmptyArgument) {
  struct Row {
    std::vector<std::string> with_equals;
    std::vector<std::string> separate;
  };
  const std::vector<Row> rows = {
      {{"list", "--missing="}, {"list", "--missing", ""}},
      {{"list", "--type="}, {"list", "--type", ""}},
      {{"list", "--group="}, {"list", "--group", ""}},
      {{"list", "--ids="}, {"list", "--ids", ""}},
      {{"list", "--missing=", "--json"}, {"list", "--missing", "", "--json"}},
      {{"check", "--type="}, {"check", "--type", ""}},
      {{"check", "--group="}, {"check", "--group", ""}},
      {{"check", "--ids="}, {"check", "--ids", ""}},
      {{"check", "--fail-on="}, {"check", "--fail-on", ""}},
      {{"check", "--fail-on=", "--json"}, {"check", "--fail-on", "", "--json"}},
      {{"lint", "--changed-since="}, {"lint", "--changed-since", ""}},
      {{"lint", "--changed-since=", "--json"}, {"lint", "--changed-since", "", "--json"}},
      {{"review", "--changed-since="}, {"review", "--changed-since", ""}},
      {{"review", "--json", "--changed-since="}, {"review", "--json", "--changed-since", ""}},
  };
  TempDir work("empty-option-value");
  const fs::path repo = work.path() / "repo";
  fs::create_directories(repo);
  copy_fixture("basic", repo);
  run_setup(repo, {"-c", "git init -q && git add -A && git commit -qm init"});
  if (HasFatalFailure()) return;

  for (const Row& row : rows) {
    std::string line;
    for (const std::string& arg : row.with_equals) line += arg + " ";
    SCOPED_TRACE(line);
    const auto with_equals = run_quillspan(repo, row.with_equals);
    const auto separate = run_quillspan(repo, row.separate);
    ASSERT_TRUE(with_equals) << with_equals.error().message;
    ASSERT_TRUE(separate) << separate.error().message;
    EXPECT_EQ(with_equals->stdout_bytes, separate->stdout_bytes);
    EXPECT_EQ(with_equals->stderr_bytes, separate->stderr_bytes);
    EXPECT_EQ(with_equals->exit_code, separate->exit_code);
    EXPECT_TRUE(with_equals->exited_normally);
    // The value reached the run step: the argument parser did not refuse the command line.
    EXPECT_EQ(with_equals->stderr_bytes.find("Usage: quillspan"), std::string::npos)
        << with_equals->stderr_bytes;
  }
}

// [int->REQ-LINT-CHANGED]
// [int->REQ-REVIEW-CHANGED]
// An empty --changed-since value is refused before any git step: with git on PATH in a
// committed repository (where `lint` used to compare with git's index and pass), with no git
// on PATH at all, and with a git that is killed as it starts, where any git step, the listing
// of the files included, would end the command with its own failure instead (the last row
// shows that it does).
TEST(EmptyChangedSince, RefusedBeforeAnyGitStep) {
  const std::string refusal = "invalid argument: --changed-since expects a git revision (got '')\n";
  struct Row {
    std::vector<std::string> args;
    std::string with_git;         // standard error with git on PATH
    std::string without_git;      // standard error with no git on PATH
    std::string with_killed_git;  // standard error with a git that is killed
  };
  const std::vector<Row> rows = {
      {{"lint", "--changed-since="}, refusal, refusal, refusal},
      {{"lint", "--changed-since", ""}, refusal, refusal, refusal},
      {{"lint", "--json", "--changed-since", ""}, refusal, refusal, refusal},
      {{"review", "--changed-since="}, refusal, refusal, refusal},
      {{"review", "--changed-since", "", "--json"}, refusal, refusal, refusal},
      {{"lint", "--changed-since", "HEAD"},
       "",
       "git show HEAD:./quillspan.toml: " + os_error_text(ENOENT) + "\n",
       "git ls-files: killed by SIGKILL (signal 9)\n"},
  };
  TempDir work("empty-changed-since");
  const fs::path repo = work.path() / "repo";
  const fs::path no_git_bin = work.path() / "bin";
  fs::create_directories(repo);
  fs::create_directories(no_git_bin);
  copy_fixture("basic", repo);
  run_setup(repo, {"-c", "git init -q && git add -A && git commit -qm init"});
  if (HasFatalFailure()) return;
  EnvOverrides no_git_env = k_env;
  no_git_env.emplace_back("PATH", no_git_bin.string());
  EnvOverrides killed_git_env = k_env;
  killed_git_env.emplace_back("PATH", fake_git_path(work.path(), "#!/bin/sh\nkill -KILL $$\n"));

  for (const Row& row : rows) {
    std::string line;
    for (const std::string& arg : row.args) line += "'" + arg + "' ";
    SCOPED_TRACE(line);
    const auto with_git = run_quillspan(repo, row.args);
    ASSERT_TRUE(with_git) << with_git.error().message;
    EXPECT_EQ(with_git->stderr_bytes, row.with_git);
    if (!row.with_git.empty()) {
      EXPECT_EQ(with_git->stdout_bytes, "");
      EXPECT_EQ(with_git->exit_code, 2);
    }
    for (const auto& [env, expected] : {std::pair{&no_git_env, &row.without_git},
                                        std::pair{&killed_git_env, &row.with_killed_git}}) {
      const auto failing_git = run_quillspan(repo, row.args, *env);
      ASSERT_TRUE(failing_git) << failing_git.error().message;
      EXPECT_EQ(failing_git->stdout_bytes, "");
      EXPECT_EQ(failing_git->stderr_bytes, *expected);
      EXPECT_EQ(failing_git->exit_code, 2);
    }
  }
}

// Runs the binary as run_quillspan does, but as the child of a parent that ignores SIGCHLD
// (some supervisors and scripts do): the disposition is set in the forked child before exec
// and survives the exec of env and of the binary. Standard output and standard error go to
// files below `work`.
ProcessOutput run_with_child_signal_ignored(const fs::path& work, const fs::path& repo,
                                            const std::vector<std::string>& args,
                                            const std::string& binary) {
  std::vector<std::string> argv = {"env", "-C", repo.string()};
  for (const auto& [name, value] : k_env) argv.push_back(name + "=" + value);
  argv.push_back(binary);
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);

  const fs::path out_path = work / "ignoring-parent.out";
  const fs::path err_path = work / "ignoring-parent.err";
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out < 0 || err < 0 || in < 0) throw std::runtime_error("cannot open the output files");
  const pid_t pid = ::fork();
  if (pid == 0) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    if (::sigaction(SIGCHLD, &ignore, nullptr) != 0) ::_exit(126);
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    ::execvp("env", pointers.data());
    ::_exit(127);
  }
  ::close(out);
  ::close(err);
  ::close(in);
  ProcessOutput result;
  int status = 0;
  while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exited_normally = pid > 0 && WIFEXITED(status);
  result.exit_code = result.exited_normally ? WEXITSTATUS(status) : -1;
  result.stdout_bytes = read_file(out_path);
  result.stderr_bytes = read_file(err_path);
  return result;
}

// [int->REQ-RUN-ERROR]
// [int->REQ-SCAN-GIT]
// A parent that ignores SIGCHLD hands that on to the binary, and then the kernel reaps git
// unseen: every run that waits for git would fail. Started so, every command prints what it
// prints from a plain shell, inside a repository (git lists the files, and the changed-since
// steps and the report's prefix ask git too) and outside one (git refuses, and the roots are
// walked).
TEST(IgnoringParent, RunsAsFromAPlainShell) {
  struct Row {
    bool in_repository;
    std::vector<std::string> args;
    std::string binary = QUILLSPAN_BINARY;
  };
  const std::vector<Row> rows = {
      {true, {"check"}},
      {false, {"check", "--json"}},
      {true, {"review", "--changed-since", "HEAD"}},
      {true, {"lint", "--changed-since", "HEAD"}},
      {true, {"sarif"}, QUILLSPAN_REPORT_BINARY},
  };
  TempDir work("ignoring-parent");
  const fs::path repo = work.path() / "repo";
  const fs::path plain_dir = work.path() / "plain";
  copy_fixture("basic", repo);
  copy_fixture("basic", plain_dir);
  run_setup(repo, {"-c", "git init -q && git add -A && git commit -qm init"});
  if (HasFatalFailure()) return;

  for (const Row& row : rows) {
    std::string line = row.in_repository ? "in a repository:" : "outside a repository:";
    for (const std::string& arg : row.args) line += " " + arg;
    SCOPED_TRACE(line);
    const fs::path& dir = row.in_repository ? repo : plain_dir;
    const auto plain = run_quillspan(dir, row.args, k_env, row.binary);
    ASSERT_TRUE(plain) << plain.error().message;
    EXPECT_EQ(plain->stderr_bytes, "");
    EXPECT_NE(plain->stdout_bytes, "");
    const ProcessOutput ignoring =
        run_with_child_signal_ignored(work.path(), dir, row.args, row.binary);
    EXPECT_TRUE(ignoring.exited_normally);
    EXPECT_EQ(ignoring.stdout_bytes, plain->stdout_bytes);
    EXPECT_EQ(ignoring.stderr_bytes, plain->stderr_bytes);
    EXPECT_EQ(ignoring.exit_code, plain->exit_code);
  }
}

// [int->REQ-REPORT-RUN]
// A --source-url value with a line break, which a case's cmd file (one argument per line)
// cannot hold: quillspan-report refuses it with status 2, nothing on standard output and one
// line on standard error that shows each break escaped, whether the value follows the option
// or its '='.
TEST(SourceUrlLineBreak, RefusedOnOneLine) {
  const std::string refusal =
      "invalid argument: --source-url expects a URL without white space or control characters "
      "(got ";
  struct Row {
    std::vector<std::string> args;
    std::string shown;  // the value as the message shows it
  };
  const std::vector<Row> rows = {
      {{"html", "--source-url", "https://git.example.com/{path}\n"},
       "'https://git.example.com/{path}\\n'"},
      {{"html", "--source-url=https://git.example.com/{path}\r\n#L{line}"},
       "'https://git.example.com/{path}\\r\\n#L{line}'"},
      {{"html", "--source-url", "https://git.example.com/\n{path}\n<a href=x>"},
       "'https://git.example.com/\\n{path}\\n<a href=x>'"},
  };
  TempDir work("source-url-line-break");
  const fs::path repo = work.path() / "repo";
  fs::create_directories(repo);
  copy_fixture("basic", repo);

  for (const Row& row : rows) {
    SCOPED_TRACE(row.shown);
    const auto run = run_quillspan(repo, row.args, k_env, QUILLSPAN_REPORT_BINARY);
    ASSERT_TRUE(run) << run.error().message;
    EXPECT_EQ(run->stdout_bytes, "");
    EXPECT_EQ(run->stderr_bytes, refusal + row.shown + ")\n");
    EXPECT_EQ(run->exit_code, 2);
  }
}

// A tag as the scanner reads it, built here so that this file's own text never holds one.
std::string tag(const std::string& stage, const std::string& id) {
  return "[" + stage + "->" + id + "]";
}

void write_tree_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  write_file(path, text);
}

// A scan root that is a link to a directory inside the repository is walked through the link,
// and placement and change compile read its files again through it too. So the same files
// under a root that is a plain directory, a link to one, or two levels deep below a link give
// the same reports byte for byte: a misplaced tag in code and in Markdown, and the symbols of
// tags in Rust and in a subdirectory. The copies are not git repositories: the roots are
// walked.
TEST(LinkedScanRoot, ReportsAsThroughAPlainDirectory) {
  struct Layout {
    std::string root;        // as the manifest writes it
    std::string plain;       // the directory that holds the files in the plain copy
    std::string link;        // the link in the linked copy ...
    std::string target;      // ... its target, relative to the link's directory
    std::string linked_dir;  // and the directory that holds the files there
  };
  const std::vector<Layout> layouts = {
      {"src", "src", "src", "real", "real"},
      {"./src/", "src", "src", "real", "real"},
      {"code/src", "code/src", "code", "store", "store/src"},
  };
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a.rs", "fn f() {}\n// " + tag("impl", "REQ-A-1") + "\n"},
      {"b.rs", "// " + tag("impl", "REQ-A-1") + "\nfn g() {}\n"},
      {"sub/c.py", "def h():\n    pass  # " + tag("unit", "REQ-A-1") + "\n"},
      {"notes.md", tag("doc", "REQ-A-1") + "\n"},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"list"}, {"list", "--json"}, {"change", "compile", "REQ-A-1"}};

  for (const Layout& layout : layouts) {
    SCOPED_TRACE("root " + layout.root);
    const std::string manifest = "[scan]\nroots = [\"" + layout.root +
                                 "\"]\ngit = \"off\"\n\n[[requirements]]\nid = \"REQ-A-1\"\n"
                                 "title = \"The tool shall trace\"\n";
    TempDir plain("linked-root-plain");
    TempDir linked("linked-root-linked");
    write_file(plain.path() / "quillspan.toml", manifest);
    write_file(linked.path() / "quillspan.toml", manifest);
    for (const auto& [name, text] : files) {
      write_tree_file(plain.path() / layout.plain / name, text);
      write_tree_file(linked.path() / layout.linked_dir / name, text);
    }
    fs::create_directory_symlink(layout.target, linked.path() / layout.link);

    for (const std::vector<std::string>& command : commands) {
      SCOPED_TRACE(command.back());
      const auto through_plain = run_quillspan(plain.path(), command);
      const auto through_link = run_quillspan(linked.path(), command);
      ASSERT_TRUE(through_plain) << through_plain.error().message;
      ASSERT_TRUE(through_link) << through_link.error().message;
      EXPECT_EQ(through_plain->stderr_bytes, "");
      EXPECT_EQ(through_link->stdout_bytes, through_plain->stdout_bytes);
      EXPECT_EQ(through_link->stderr_bytes, through_plain->stderr_bytes);
      EXPECT_EQ(through_link->exit_code, through_plain->exit_code);
      // The plain copy itself judged and resolved the files.
      if (command.front() == "list") {
        EXPECT_NE(through_plain->stdout_bytes.find("misplaced_tag"), std::string::npos);
        EXPECT_NE(through_plain->stdout_bytes.find("notes.md"), std::string::npos);
      } else {
        EXPECT_NE(through_plain->stdout_bytes.find("] in g"), std::string::npos)
            << through_plain->stdout_bytes;
        EXPECT_NE(through_plain->stdout_bytes.find("] in h"), std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace quillspan
