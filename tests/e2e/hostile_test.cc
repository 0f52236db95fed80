// End-to-end runs of the quillspan binary on hostile repositories, built at test time in a
// temporary directory: binary and huge files, endless lines and comments, masses of tags,
// definitions nested fifty thousand deep, an unreadable directory, link loops and links out
// of the repository, a FIFO and a socket, file names that are not text, a huge manifest and
// revisions that look like options.
//
// Every run must end by itself within a bounded time (the binary is killed after
// k_run_timeout_seconds), with the findings, skips and messages the scanner and the commands
// promise, and must write nothing: the tree is made read-only before the run, and a listing
// of the whole temporary directory (names, kinds, sizes, modes and modification times) taken
// before the run must equal the one taken after it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "util/process.h"

namespace quillspan {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int k_run_timeout_seconds = 90;

// An environment variable's value that no run may print.
constexpr const char* k_secret = "env-secret-4f1d9";

// A tag as the scanner reads it, built here so that this file's own comments and strings
// never hold one.
std::string tag(const std::string& stage, const std::string& id) {
  return "[" + stage + "->" + id + "]";
}

void write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Calls `visit` on `path` and, when it is a directory (not a link), on everything below it,
// depth first. Links are never followed; unreadable directories are passed over.
template <typename Visit>
void visit_tree(const fs::path& path, const Visit& visit) {
  visit(path);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
  std::error_code error;
  std::vector<fs::path> children;
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    children.push_back(it->path());
  }
  for (const fs::path& child : children) visit_tree(child, visit);
}

// One line per entry below `root` (the root itself included): relative path, mode bits, kind,
// size for a regular file, link target for a link, and modification time.
std::string listing(const fs::path& root) {
  std::map<std::string, std::string> entries;
  visit_tree(root, [&](const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return;
    std::ostringstream line;
    line << std::oct << (info.st_mode & 07777) << std::dec << " ";
    if (S_ISREG(info.st_mode)) {
      line << "file " << info.st_size;
    } else if (S_ISDIR(info.st_mode)) {
      line << "dir";
    } else if (S_ISLNK(info.st_mode)) {
      std::error_code error;
      line << "link " << fs::read_symlink(path, error).string();
    } else {
      line << "other " << (info.st_mode & S_IFMT);
    }
    line << " " << info.st_mtim.tv_sec << "." << info.st_mtim.tv_nsec;
    entries[path.lexically_relative(root).string()] = line.str();
  });
  std::string text;
  for (const auto& [path, line] : entries) text += path + " " + line + "\n";
  return text;
}

// Sets or clears the write bits of everything below `root` (links untouched). Entries that a
// test made unreadable keep their mode.
void set_writable(const fs::path& root, bool writable) {
  visit_tree(root, [&](const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return;
    if ((info.st_mode & 0444) == 0) return;
    const mode_t mode = writable ? (info.st_mode | S_IWUSR) : (info.st_mode & ~mode_t{0222});
    ::chmod(path.c_str(), mode & 07777);
  });
}

// True when the binary can be started as the user nobody (setpriv exists and the binary and
// the directories above it are open to other users).
bool can_run_as_nobody() {
  const auto probe = run_process({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                  QUILLSPAN_BINARY, "--version"});
  return probe.has_value() && probe->exited_normally && probe->exit_code == 0;
}

struct RunOutcome {
  int status = -1;
  std::string out;
  std::string err;
  double seconds = 0;
};

// The findings of a JSON report as "code path:line message" lines (absent parts left out).
std::vector<std::string> finding_lines(const json& report) {
  std::vector<std::string> lines;
  for (const json& finding : report.at("findings")) {
    std::string line = finding.at("code").get<std::string>();
    if (finding.contains("requirementId"))
      line += " " + finding["requirementId"].get<std::string>();
    if (finding.contains("path")) line += " " + finding["path"].get<std::string>();
    if (finding.contains("line"))
      line += ":" + std::to_string(finding["line"].get<std::uint64_t>());
    line += " " + finding.at("message").get<std::string>();
    lines.push_back(line);
  }
  return lines;
}

// The file evidence of one requirement at one stage as "path:line".
std::vector<std::string> evidence(const json& report, const std::string& id,
                                  const std::string& stage) {
  std::vector<std::string> found;
  for (const json& row : report.at("requirements")) {
    if (row.at("id") != id) continue;
    for (const json& item : row.at("stages").at(stage).at("evidence")) {
      if (item.contains("path")) {
        found.push_back(item["path"].get<std::string>() + ":" +
                        std::to_string(item["line"].get<std::uint64_t>()));
      }
    }
  }
  return found;
}

class HostileRepository : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path base = fs::temp_directory_path() / "quillspan-hostile";
    fs::create_directories(base);
    ::chmod(base.c_str(), 0755);
    std::string pattern = (base / "case-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    ASSERT_NE(made, nullptr);
    m_top = made;
    ::chmod(m_top.c_str(), 0755);
    m_repo = m_top / "repo";
    fs::create_directories(m_repo);
  }

  void TearDown() override {
    // Give every directory back its permissions, so that the whole tree can be removed.
    const auto restore = [](const fs::path& path) {
      struct stat info {};
      if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) ::chmod(path.c_str(), 0755);
    };
    restore(m_top);
    visit_tree(m_top, restore);
    std::error_code error;
    fs::remove_all(m_top, error);
  }

  const fs::path& repo() const { return m_repo; }

  // Runs the binary of every later run() with at most `bytes` of address space. Sanitizer
  // builds reserve terabytes of address space for their shadow memory, so there the runs keep
  // only their time limit.
  void limit_address_space(std::uint64_t bytes) {
#if !defined(__SANITIZE_ADDRESS__)
    m_address_space_limit = bytes;
#else
    (void)bytes;
#endif
  }
  const fs::path& top() const { return m_top; }

  // The PATH of every later run(), where the programs of the run and the binary's git are
  // looked up.
  void set_path(const std::string& path) { m_path = path; }

  // Runs the binary of every later run() with at most `count` processes of its user.
  void limit_processes(std::uint64_t count) { m_process_limit = count; }

  // Gives the user nobody the repository (so that git, run as nobody, accepts it).
  void give_repository_to_nobody() {
    ::lchown(m_repo.c_str(), 65534, 65534);
    visit_tree(m_repo, [](const fs::path& path) { ::lchown(path.c_str(), 65534, 65534); });
  }

  void write(const std::string& relative, const std::string& content) {
    write_file(m_repo / relative, content);
  }

  // A manifest in walk mode declaring `ids`, each requiring only impl.
  void walk_manifest(const std::vector<std::string>& ids) {
    std::string text = "[scan]\ngit = \"off\"\n\n[policy]\nrequired_stages = [\"impl\"]\n";
    for (const std::string& id : ids) text += "\n[[requirements]]\nid = \"" + id + "\"\n";
    write("quillspan.toml", text);
  }

  // Runs quillspan with `args` in the repository, made read-only for the run, and checks
  // that the run ended by itself and changed nothing under the temporary directory. With
  // `as_nobody` (only when running as root) the binary runs as the unprivileged user nobody,
  // for whom permissions are enforced.
  RunOutcome run(const std::vector<std::string>& args, bool as_nobody = false) {
    set_writable(m_top, false);
    const std::string before = listing(m_top);

    std::vector<std::string> argv = {"env",
                                     "-C",
                                     m_repo.string(),
                                     "timeout",
                                     "-s",
                                     "KILL",
                                     std::to_string(k_run_timeout_seconds)};
    if (as_nobody) {
      for (const char* word : {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}) {
        argv.emplace_back(word);
      }
    }
    if (m_process_limit) {
      for (const std::string& word :
           {std::string("prlimit"), "--nproc=" + std::to_string(*m_process_limit),
            std::string("--")}) {
        argv.push_back(word);
      }
    }
    if (m_address_space_limit) {
      for (const std::string& word :
           {std::string("prlimit"), "--as=" + std::to_string(*m_address_space_limit),
            std::string("--")}) {
        argv.push_back(word);
      }
    }
    argv.emplace_back(QUILLSPAN_BINARY);
    argv.insert(argv.end(), args.begin(), args.end());
    EnvOverrides env = {{"GIT_CONFIG_GLOBAL", "/dev/null"},
                        {"GIT_CONFIG_NOSYSTEM", "1"},
                        {"NO_COLOR", "1"},
                        {"QUILLSPAN_HOSTILE_SECRET", k_secret}};
    if (m_path) env.emplace_back("PATH", *m_path);
    const auto start = std::chrono::steady_clock::now();
    const auto result = run_process(argv, env);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    RunOutcome outcome;
    outcome.seconds = elapsed.count();
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message);
    if (!result) return outcome;
    EXPECT_TRUE(result->exited_normally) << "quillspan was killed:\n" << result->stderr_bytes;
    // timeout(1) exits 137 when it had to kill the program, and 128 + N when the program
    // died of signal N (a sanitizer report aborts it).
    EXPECT_NE(result->exit_code, 137) << "quillspan did not end within the time limit";
    EXPECT_LT(result->exit_code, 128) << "quillspan died of a signal:\n" << result->stderr_bytes;
    EXPECT_EQ(result->stderr_bytes.find("Sanitizer"), std::string::npos) << result->stderr_bytes;
    EXPECT_EQ(result->stderr_bytes.find("runtime error:"), std::string::npos)
        << result->stderr_bytes;
    outcome.status = result->exit_code;
    outcome.out = result->stdout_bytes;
    outcome.err = result->stderr_bytes;
    EXPECT_EQ(listing(m_top), before) << "the run changed the tree";
    set_writable(m_top, true);
    return outcome;
  }

  // Runs `list --json` and parses its report; the command ends with status 0 when it completes.
  json list_json(bool as_nobody = false) {
    const RunOutcome listed = run({"list", "--json"}, as_nobody);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.err, "");
    try {
      return json::parse(listed.out);
    } catch (const std::exception& error) {
      ADD_FAILURE() << "not JSON: " << error.what();
      return json{{"findings", json::array()}, {"requirements", json::array()}};
    }
  }

  // Makes the repository a git repository with everything in it committed.
  void commit_all() {
    const EnvOverrides env = {
        {"GIT_AUTHOR_NAME", "t"},           {"GIT_AUTHOR_EMAIL", "t@t.test"},
        {"GIT_COMMITTER_NAME", "t"},        {"GIT_COMMITTER_EMAIL", "t@t.test"},
        {"GIT_CONFIG_GLOBAL", "/dev/null"}, {"GIT_CONFIG_NOSYSTEM", "1"}};
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"git", "-C", m_repo.string(), "init", "-q"},
          std::vector<std::string>{"git", "-C", m_repo.string(), "add", "-A"},
          std::vector<std::string>{"git", "-C", m_repo.string(), "commit", "-qm", "init"}}) {
      const auto result = run_process(command, env);
      ASSERT_TRUE(result.has_value());
      ASSERT_EQ(result->exit_code, 0) << result->stderr_bytes;
    }
  }

 private:
  fs::path m_top;
  fs::path m_repo;
  std::optional<std::uint64_t> m_address_space_limit;
  std::optional<std::uint64_t> m_process_limit;
  std::optional<std::string> m_path;
};

// A file with a source extension that holds binary data is either not UTF-8 (a scan_error
// with the reader's message, no tags taken from it) or, when its bytes happen to be valid
// UTF-8 such as NULs, scanned like any text: its tag counts.
TEST_F(HostileRepository, BinaryFileWithSourceExtension) {
  walk_manifest({"REQ-A"});
  std::string elf(
      "\x7f"
      "ELF\x02\x01\x01\x00\x00\x00\xff\xfe\x80\x81",
      14);
  write("src/blob.rs", elf + "\n// " + tag("impl", "REQ-A") + "\n" + std::string(4096, '\xff'));
  write("src/zeros.c", std::string(64, '\0') + "\n// " + tag("impl", "REQ-A") + "\n" +
                           std::string(64, '\0') + "int x;\n");

  const json report = list_json();
  EXPECT_EQ(finding_lines(report),
            std::vector<std::string>{"scan_error src/blob.rs stream did not contain valid UTF-8"});
  EXPECT_EQ(evidence(report, "REQ-A", "impl"), std::vector<std::string>{"src/zeros.c:2"});
}

// A 100 MB source file (a block comment of a million lines, then a tagged function) is read
// and scanned whole: its tag is found on its last lines.
TEST_F(HostileRepository, HundredMegabyteSourceFile) {
  walk_manifest({"REQ-A"});
  constexpr std::size_t k_lines = 1024 * 1024;
  std::string text;
  text.reserve(k_lines * 100 + 64);
  text += "/*\n";
  const std::string filler = std::string(99, 'x') + "\n";
  for (std::size_t i = 0; i < k_lines; ++i) text += filler;
  text += "*/\n// " + tag("impl", "REQ-A") + "\nfn a() {}\n";
  ASSERT_GE(text.size(), std::size_t{100} * 1024 * 1024);
  write("src/huge.rs", text);
  text.clear();
  text.shrink_to_fit();

  const json report = list_json();
  EXPECT_EQ(finding_lines(report), std::vector<std::string>{});
  EXPECT_EQ(evidence(report, "REQ-A", "impl"),
            std::vector<std::string>{"src/huge.rs:" + std::to_string(k_lines + 3)});
}

// Lines of 10 MB: a tag after ten million "[" (the innermost "[" before a "]" wins), a
// malformed tag-shaped token that opens with 2.5 million "[x->", and a source line of 10 MB
// below a tagged comment. Each line is examined once, so the run stays fast.
TEST_F(HostileRepository, LinesOfTenMegabytes) {
  walk_manifest({"REQ-A", "REQ-B"});
  constexpr std::size_t k_size = 10 * 1024 * 1024;
  std::string markdown =
      "Long lines follow.\n" + std::string(k_size, '[') + tag("doc", "REQ-A") + "\n";
  for (std::size_t i = 0; i < k_size / 4; ++i) markdown += "[x->";
  markdown += "]\n";
  write("docs/long.md", markdown);
  write("src/long.rs", "// " + tag("impl", "REQ-B") + "\nfn main() { let s = \"" +
                           std::string(k_size, 'y') + "\"; }\n");

  const json report = list_json();
  EXPECT_EQ(finding_lines(report),
            (std::vector<std::string>{
                "missing_stage REQ-A Requirement is missing implementation evidence",
                "parse_error docs/long.md:3 Tag-shaped token does not match [stage->REQ-ID]"}));
  EXPECT_EQ(evidence(report, "REQ-A", "doc"), std::vector<std::string>{"docs/long.md:2"});
  EXPECT_EQ(evidence(report, "REQ-B", "impl"), std::vector<std::string>{"src/long.rs:1"});
}

// A block comment (C-like) and a triple-quoted text (Python) that never close run to the end
// of their files: every tag below the opening counts, and nothing hangs.
TEST_F(HostileRepository, CommentBlockThatNeverCloses) {
  walk_manifest({"REQ-A", "REQ-B"});
  write("src/open.c", "int a;\n/* " + tag("impl", "REQ-A") + "\n * " + tag("unit", "REQ-A") +
                          "\nint b; // " + tag("doc", "REQ-A") + "\n");
  write("src/open.py",
        "x = 1\n\"\"\" " + tag("impl", "REQ-B") + "\nstill " + tag("unit", "REQ-B") + "\n'''\n");

  const json report = list_json();
  EXPECT_EQ(finding_lines(report), std::vector<std::string>{});
  EXPECT_EQ(evidence(report, "REQ-A", "impl"), std::vector<std::string>{"src/open.c:2"});
  EXPECT_EQ(evidence(report, "REQ-A", "unit"), std::vector<std::string>{"src/open.c:3"});
  EXPECT_EQ(evidence(report, "REQ-A", "doc"), std::vector<std::string>{"src/open.c:4"});
  EXPECT_EQ(evidence(report, "REQ-B", "impl"), std::vector<std::string>{"src/open.py:2"});
  EXPECT_EQ(evidence(report, "REQ-B", "unit"), std::vector<std::string>{"src/open.py:3"});
}

// Ten thousand tags on one line: ten thousand undeclared ids give as many findings; the same
// declared tag ten thousand times gives one evidence; ten thousand malformed tags one
// parse_error.
// A megabyte of text on which tree-sitter's error recovery rebuilds an ever larger error node
// (the work grows with the square of the text: hours for this file). Placement stops at the
// first error and symbol resolution gives up past its work budget, so both commands end fast:
// the tag counts, and the file is left without a resolution.
TEST_F(HostileRepository, TextWhoseErrorRecoveryIsQuadratic) {
  walk_manifest({"REQ-A"});
  std::string text = "// " + tag("impl", "REQ-A") + "\nfunction f() {}\n";
  const std::string unit("\0n f?){tt}", 10);
  while (text.size() < std::size_t{1024} * 1024) text += unit;
  write("src/slow.ts", text);

  const json report = list_json();
  EXPECT_EQ(evidence(report, "REQ-A", "impl"), std::vector<std::string>{"src/slow.ts:1"});

  const RunOutcome compiled = run({"change", "compile", "REQ-A", "--json"});
  EXPECT_EQ(compiled.status, 0) << compiled.err;
  const json contract = json::parse(compiled.out, nullptr, false);
  ASSERT_FALSE(contract.is_discarded()) << compiled.out;
  ASSERT_EQ(contract["contextFiles"].size(), 1U);
  EXPECT_EQ(contract["contextFiles"][0]["path"], "src/slow.ts");
  EXPECT_FALSE(contract["contextFiles"][0].contains("resolution"));
}

// Text that drives one step of the parser's error recovery into gigabytes (every path of the
// parse stack is popped and its subtrees copied, with no progress report in between), after
// 200 KB of ordinary functions, beside a plain file with a misplaced tag. Every command ends
// within seconds and within a 2 GiB address space; the hostile file counts as not judged and
// stays unresolved, the plain file's finding is reported.
TEST_F(HostileRepository, ErrorRecoveryThatAllocatesGigabytesInOneStep) {
  walk_manifest({"REQ-A"});
  std::string text = "// " + tag("impl", "REQ-A") + "\nfunction f() {}\n";
  for (int i = 0; text.size() < 200000; ++i) {
    text += "function g" + std::to_string(i) + "() { return " + std::to_string(i) + "; }\n";
  }
  for (int i = 0; i < 5000; ++i) text += "x=]>";
  write("src/hostile.js", text);
  write("src/plain.rs", "fn f() {}\n// " + tag("impl", "REQ-A") + "\n");
  limit_address_space(std::uint64_t{2} << 30);

  const std::string misplaced =
      "impl tag is not attached to an evidence item: a function, type, or value declaration "
      "must start on this line or directly below it, separated only by blank, comment, or "
      "attribute lines";
  const std::string note =
      "note: 1 tag-carrying file(s) not placement-judged (no grammar for the language, or the "
      "parse recovered from errors)\n";
  const RunOutcome listed = run({"list"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find(
                "[must] misplaced_tag REQ-A criterion=tag-placement stage=impl src/plain.rs:2 — " +
                misplaced),
            std::string::npos)
      << listed.out;
  EXPECT_TRUE(listed.out.ends_with(note)) << listed.out;

  const RunOutcome checked = run({"check"});
  EXPECT_EQ(checked.status, 1) << checked.err;
  EXPECT_TRUE(checked.out.ends_with(note)) << checked.out;

  const RunOutcome reviewed = run({"review"});
  EXPECT_EQ(reviewed.status, 0) << reviewed.err;

  const RunOutcome compiled = run({"change", "compile", "REQ-A", "--json"});
  EXPECT_EQ(compiled.status, 0) << compiled.err;
  const json contract = json::parse(compiled.out, nullptr, false);
  ASSERT_FALSE(contract.is_discarded()) << compiled.out;
  ASSERT_EQ(contract["contextFiles"].size(), 2U);
  EXPECT_EQ(contract["contextFiles"][0]["path"], "src/hostile.js");
  EXPECT_FALSE(contract["contextFiles"][0].contains("resolution"));
  EXPECT_EQ(contract["contextFiles"][1]["path"], "src/plain.rs");
  EXPECT_EQ(contract["contextFiles"][1]["resolution"], "syntactic");

  for (const RunOutcome* outcome : {&listed, &checked, &reviewed, &compiled}) {
    EXPECT_EQ(outcome->err, "");
    EXPECT_LT(outcome->seconds, 20.0);
  }
}

// Definitions nested 50,000 deep, each named by all that enclose it: a JavaScript file of
// functions and a C++ file of namespaces, beside a plain file with a misplaced tag. Every
// command ends within seconds and within a 2 GiB address space (the whole names alone would
// take gigabytes), the deep files are judged and resolved, the plain file's finding is
// reported.
TEST_F(HostileRepository, DefinitionsNestedFiftyThousandDeep) {
  constexpr int k_depth = 50000;
  walk_manifest({"REQ-A"});
  std::string javascript = "// " + tag("impl", "REQ-A") + "\nfunction f() {\n";
  std::string cpp = "// " + tag("impl", "REQ-A") + "\n";
  for (int i = 0; i < k_depth; ++i) {
    javascript += "function g() {\n";
    cpp += "namespace a {\n";
  }
  javascript += "// " + tag("impl", "REQ-A") + "\nfunction h() {}\n";
  for (int i = 0; i <= k_depth; ++i) javascript += "}\n";
  for (int i = 0; i < k_depth; ++i) cpp += "}\n";
  write("src/deep.js", javascript);
  write("src/deep.cpp", cpp);
  write("src/plain.rs", "fn f() {}\n// " + tag("impl", "REQ-A") + "\n");
  limit_address_space(std::uint64_t{2} << 30);

  const std::string misplaced =
      "[must] misplaced_tag REQ-A criterion=tag-placement stage=impl src/plain.rs:2 — impl tag "
      "is not attached to an evidence item";
  const RunOutcome listed = run({"list"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find(misplaced), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("1 findings"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("not placement-judged"), std::string::npos) << listed.out;

  const RunOutcome checked = run({"check"});
  EXPECT_EQ(checked.status, 1) << checked.err;
  EXPECT_NE(checked.out.find(misplaced), std::string::npos) << checked.out;

  const RunOutcome reviewed = run({"review"});
  EXPECT_EQ(reviewed.status, 0) << reviewed.err;

  const RunOutcome compiled = run({"change", "compile", "REQ-A", "--json"});
  EXPECT_EQ(compiled.status, 0) << compiled.err;
  const json contract = json::parse(compiled.out, nullptr, false);
  ASSERT_FALSE(contract.is_discarded()) << compiled.out.substr(0, 2000);
  ASSERT_EQ(contract["contextFiles"].size(), 3U);
  std::string innermost = "f";
  for (int i = 0; i < k_depth; ++i) innermost += ".g";
  const json& cpp_file = contract["contextFiles"][0];
  const json& javascript_file = contract["contextFiles"][1];
  EXPECT_EQ(cpp_file["path"], "src/deep.cpp");
  EXPECT_EQ(cpp_file["resolution"], "syntactic");
  EXPECT_EQ(cpp_file["tags"][0]["enclosingSymbol"], "a");
  EXPECT_EQ(javascript_file["path"], "src/deep.js");
  EXPECT_EQ(javascript_file["resolution"], "syntactic");
  EXPECT_EQ(javascript_file["tags"][0]["enclosingSymbol"], "f");
  EXPECT_EQ(javascript_file["tags"][1]["enclosingSymbol"], innermost + ".h");

  for (const RunOutcome* outcome : {&listed, &checked, &reviewed, &compiled}) {
    EXPECT_EQ(outcome->err, "");
    EXPECT_LT(outcome->seconds, 20.0);
  }
}

TEST_F(HostileRepository, TenThousandTagsOnOneLine) {
  walk_manifest({"REQ-A"});
  constexpr int k_tags = 10000;
  std::string undeclared = "//";
  std::string repeated = "//";
  std::string malformed = "//";
  for (int i = 0; i < k_tags; ++i) {
    undeclared += " " + tag("impl", "REQ-N-" + std::to_string(i));
    repeated += " " + tag("impl", "REQ-A");
    malformed += " " + tag("impl", "req-" + std::to_string(i));
  }
  write("src/many.rs", undeclared + "\n" + repeated + "\n" + malformed + "\nfn f() {}\n");

  const json report = list_json();
  const std::vector<std::string> findings = finding_lines(report);
  ASSERT_EQ(findings.size(), std::size_t{k_tags + 1});
  EXPECT_EQ(findings[0],
            "parse_error src/many.rs:3 Tag-shaped token does not match [stage->REQ-ID]");
  std::set<std::string> expected_undeclared;
  for (int i = 0; i < k_tags; ++i) {
    expected_undeclared.insert("undeclared_id REQ-N-" + std::to_string(i) +
                               " src/many.rs:1 Tag references an ID not declared in the manifest");
  }
  EXPECT_EQ(std::set<std::string>(findings.begin() + 1, findings.end()), expected_undeclared);
  EXPECT_EQ(evidence(report, "REQ-A", "impl"), std::vector<std::string>{"src/many.rs:2"});
}

// A directory and a file that cannot be read: one scan_error each, and the rest of the tree
// is still scanned. Permissions do not stop root, so a root run executes the binary as the
// user nobody.
TEST_F(HostileRepository, UnreadableDirectoryAndFile) {
  const bool as_root = ::geteuid() == 0;
  if (as_root && !can_run_as_nobody()) {
    GTEST_SKIP() << "running as root, and the binary cannot be run as nobody: permissions "
                    "would not block the reads";
  }
  walk_manifest({"REQ-A"});
  write("src/ok.rs", "// " + tag("impl", "REQ-A") + "\nfn f() {}\n");
  write("src/secret/hidden.rs", "// " + tag("impl", "REQ-A") + "\nfn g() {}\n");
  write("src/locked.rs", "// " + tag("impl", "REQ-A") + "\nfn h() {}\n");
  ASSERT_EQ(::chmod((repo() / "src/secret").c_str(), 0), 0);
  ASSERT_EQ(::chmod((repo() / "src/locked.rs").c_str(), 0), 0);

  const json report = list_json(as_root);
  const std::vector<std::string> findings = finding_lines(report);
  ASSERT_EQ(findings.size(), std::size_t{2}) << report.dump(2);
  EXPECT_EQ(findings[0], "scan_error src/locked.rs Permission denied (os error 13)");
  // The walk of the root "." names the directory under the root as written.
  EXPECT_EQ(findings[1], "scan_error src/secret IO error for operation on " +
                             (fs::canonical(repo()) / "./src/secret").string() +
                             ": Permission denied (os error 13)");
  EXPECT_EQ(evidence(report, "REQ-A", "impl"), std::vector<std::string>{"src/ok.rs:1"});
}

// Links are never followed below a root: a link to itself, two links to each other, a link to
// the parent directory and links to a directory and a file outside the repository are all
// passed over without a finding, in walk mode and in listing mode. A root that is a link
// leaving the repository is refused by the manifest.
TEST_F(HostileRepository, SymbolicLinkLoopAndLinksOutOfTheRepository) {
  write_file(top() / "outside/secret.rs", "// " + tag("impl", "REQ-OUT") + "\nfn s() {}\n");
  walk_manifest({"REQ-A", "REQ-OUT"});
  write("src/ok.rs", "// " + tag("impl", "REQ-A") + "\nfn f() {}\n");
  fs::create_symlink("loop.rs", repo() / "src/loop.rs");
  fs::create_symlink("b", repo() / "src/a");
  fs::create_symlink("a", repo() / "src/b");
  fs::create_symlink("..", repo() / "src/up");
  fs::create_symlink(top() / "outside", repo() / "src/out");
  fs::create_symlink("../../outside/secret.rs", repo() / "src/secret.rs");

  {
    SCOPED_TRACE("walk mode");
    const json report = list_json();
    EXPECT_EQ(finding_lines(report),
              std::vector<std::string>{"missing_stage REQ-OUT Requirement is missing "
                                       "implementation evidence"});
    EXPECT_EQ(evidence(report, "REQ-A", "impl"), std::vector<std::string>{"src/ok.rs:1"});
  }
  {
    SCOPED_TRACE("listing mode");
    write("quillspan.toml",
          "[policy]\nrequired_stages = [\"impl\"]\n\n[[requirements]]\n"
          "id = \"REQ-A\"\n\n[[requirements]]\nid = \"REQ-OUT\"\n");
    commit_all();
    const json report = list_json();
    EXPECT_EQ(finding_lines(report),
              std::vector<std::string>{"missing_stage REQ-OUT Requirement is missing "
                                       "implementation evidence"});
    EXPECT_EQ(evidence(report, "REQ-A", "impl"), std::vector<std::string>{"src/ok.rs:1"});
  }
  {
    SCOPED_TRACE("a root that leaves the repository through a link");
    write("quillspan.toml", "[scan]\nroots = [\"src/out\"]\ngit = \"off\"\n");
    const RunOutcome refused = run({"list"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "manifest_error: scan root 'src/out' escapes the repository root\n");
  }
}

// A FIFO and a socket with source extensions are not regular files: the walk passes over
// them. The FIFO holds a tagged line and is kept open for writing by the test, so that a
// scanner that opened it would either block (no end of file ever comes) or take the line
// out of the pipe; neither may happen.
TEST_F(HostileRepository, FifoAndSocketInTheTree) {
  walk_manifest({"REQ-A", "REQ-FIFO"});
  write("src/ok.rs", "// " + tag("impl", "REQ-A") + "\nfn f() {}\n");
  const fs::path fifo = repo() / "src/pipe.rs";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int fifo_fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fifo_fd, 0);
  const std::string pending = "// " + tag("impl", "REQ-FIFO") + "\n";
  ASSERT_EQ(::write(fifo_fd, pending.data(), pending.size()), static_cast<ssize_t>(pending.size()));

  const fs::path socket_path = repo() / "src/sock.rs";
  const int socket_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socket_fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_name = socket_path.string();
  ASSERT_LT(socket_name.size(), sizeof(address.sun_path));
  std::copy(socket_name.begin(), socket_name.end(), address.sun_path);
  ASSERT_EQ(::bind(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ::close(socket_fd);

  for (const bool git : {false, true}) {
    SCOPED_TRACE(git ? "listing mode" : "walk mode");
    if (git) {
      write("quillspan.toml",
            "[policy]\nrequired_stages = [\"impl\"]\n\n[[requirements]]\n"
            "id = \"REQ-A\"\n\n[[requirements]]\nid = \"REQ-FIFO\"\n");
      commit_all();
    }
    const json report = list_json();
    EXPECT_EQ(finding_lines(report),
              std::vector<std::string>{"missing_stage REQ-FIFO Requirement is missing "
                                       "implementation evidence"});
    EXPECT_EQ(evidence(report, "REQ-A", "impl"), std::vector<std::string>{"src/ok.rs:1"});
  }

  std::string drained(pending.size() + 1, '\0');
  EXPECT_EQ(::read(fifo_fd, drained.data(), drained.size()), static_cast<ssize_t>(pending.size()))
      << "something read from the FIFO";
  ::close(fifo_fd);
}

// File names with a line feed and with a byte that is not UTF-8. The walk names the second by
// its text with U+FFFD in place of the bad byte; git's listing gives the same text, under
// which no file exists, so listing mode skips it silently. The line feed survives into the
// JSON report, escaped.
TEST_F(HostileRepository, FileNamesWithNewlinesAndInvalidUtf8) {
  walk_manifest({"REQ-A", "REQ-B"});
  write("src/new\nline.rs", "// " + tag("impl", "REQ-A") + "\nfn f() {}\n");
  write("src/bad\xff.rs", "// " + tag("impl", "REQ-B") + "\nfn g() {}\n");

  {
    SCOPED_TRACE("walk mode");
    const json report = list_json();
    EXPECT_EQ(finding_lines(report), std::vector<std::string>{});
    EXPECT_EQ(evidence(report, "REQ-A", "impl"), std::vector<std::string>{"src/new\nline.rs:1"});
    EXPECT_EQ(evidence(report, "REQ-B", "impl"),
              std::vector<std::string>{"src/bad\xef\xbf\xbd.rs:1"});
    const RunOutcome text = run({"check"});
    EXPECT_EQ(text.status, 0) << text.err;
  }
  {
    SCOPED_TRACE("listing mode");
    write("quillspan.toml",
          "[policy]\nrequired_stages = [\"impl\"]\n\n[[requirements]]\n"
          "id = \"REQ-A\"\n\n[[requirements]]\nid = \"REQ-B\"\n");
    commit_all();
    const json report = list_json();
    EXPECT_EQ(finding_lines(report),
              std::vector<std::string>{
                  "missing_stage REQ-B Requirement is missing implementation evidence"});
    EXPECT_EQ(evidence(report, "REQ-A", "impl"), std::vector<std::string>{"src/new\nline.rs:1"});
  }
}

// A manifest in walk mode of 100,000 requirements REQ-M-0 to REQ-M-99999, each with a title
// and requiring only impl, and one group of them all.
std::string manifest_of_many_requirements() {
  constexpr int k_count = 100000;
  std::string manifest = "[scan]\ngit = \"off\"\n\n[policy]\nrequired_stages = [\"impl\"]\n";
  std::string members;
  for (int i = 0; i < k_count; ++i) {
    const std::string id = "REQ-M-" + std::to_string(i);
    manifest += "\n[[requirements]]\nid = \"" + id + "\"\ntitle = \"Requirement number " +
                std::to_string(i) + " shall hold\"\n";
    members += (i == 0 ? "\"" : ", \"") + id + "\"";
  }
  manifest += "\n[[groups]]\nname = \"all\"\nrequirements = [" + members + "]\n";
  return manifest;
}

// A manifest of 100,000 requirements, one of them with evidence, and a group of all of them:
// it loads, validates (every group member is looked up) and traces the last requirement.
TEST_F(HostileRepository, ManifestOfOneHundredThousandRequirements) {
  write("quillspan.toml", manifest_of_many_requirements());
  write("src/ok.rs", "// " + tag("impl", "REQ-M-99999") + "\nfn f() {}\n");

  const RunOutcome traced = run({"trace", "REQ-M-99999"});
  EXPECT_EQ(traced.status, 0) << traced.err;
  EXPECT_EQ(traced.err, "");
  EXPECT_EQ(traced.out,
            "REQ-M-99999 \u2014 Requirement number 99999 shall hold\n"
            "  required stages: [impl]\n"
            "  [--] doc (not required)\n"
            "  [OK] impl\n"
            "        src/ok.rs:1\n"
            "  [--] unit (not required)\n"
            "  [--] int (not required)\n");
}

// Memory that runs out anywhere in a run (reading the manifest, building the model or a
// report) ends the run with one line on standard error, status 2 and nothing on standard
// output, never with an abort. Each command runs under address-space limits from one where the
// manifest cannot be read to one where some commands complete: every run either ends exactly
// as the unlimited run does or runs out of memory in that way.
TEST_F(HostileRepository, RunningOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "sanitizer builds reserve terabytes of address space and abort when an "
                  "allocation fails";
#endif
  write("quillspan.toml", manifest_of_many_requirements());
  // A file without a grammar: a parse abandoned for want of memory would change the report
  // instead, as a parse abandoned at its budget does.
  write("docs/notes.md", "<!-- " + tag("doc", "REQ-M-99999") + " -->\n");
  const std::vector<std::string> commands[] = {
      {"list"}, {"list", "--json"}, {"lint"}, {"review"}, {"change", "compile", "REQ-M-5"}};
  std::vector<RunOutcome> unlimited;
  for (const std::vector<std::string>& command : commands) {
    unlimited.push_back(run(command));
    EXPECT_EQ(unlimited.back().status, 0) << unlimited.back().err;
  }

  for (const std::uint64_t mib : {96, 160, 224, 288}) {
    limit_address_space(mib << 20);
    for (std::size_t i = 0; i < std::size(commands); ++i) {
      SCOPED_TRACE(commands[i][0] + (commands[i].size() > 1 ? " " + commands[i][1] : "") +
                   " within " + std::to_string(mib) + " MiB");
      const RunOutcome limited = run(commands[i]);
      const bool ran_out =
          limited.status == 2 && limited.err == "out of memory\n" && limited.out.empty();
      const bool completed = limited.status == unlimited[i].status &&
                             limited.out == unlimited[i].out && limited.err == unlimited[i].err;
      EXPECT_TRUE(ran_out || completed) << "status " << limited.status << ", " << limited.out.size()
                                        << " bytes on standard output, standard error:\n"
                                        << limited.err.substr(0, 1000);
      // The smallest limit leaves too little for any command: the test cannot pass by
      // never running out.
      if (mib == 96) {
        EXPECT_TRUE(ran_out);
      }
    }
  }
}

// A manifest in walk mode of 1,000 requirements REQ-A-0 to REQ-A-999, each requiring impl.
std::string manifest_of_a_thousand_requirements() {
  std::string manifest = "[scan]\ngit = \"off\"\n\n[policy]\nrequired_stages = [\"impl\"]\n";
  for (int i = 0; i < 1000; ++i) {
    manifest += "\n[[requirements]]\nid = \"REQ-A-" + std::to_string(i) + "\"\n";
  }
  return manifest;
}

// Memory that runs out while a file is parsed for placement ends the run as it does anywhere
// else; the file is never set aside as not placement-judged for it, which let `check` pass
// with its findings lost. One file of 20,000 tagged lines under a definition, in Rust (every
// tag misplaced: 20,000 findings) and in Python, whose parse needs tens of MB while its
// ceiling is near 190 MB: under address-space limits from one that runs out before the parse
// to one where every command completes, each `check` and `check --json` either ends exactly
// as the unlimited run does or runs out of memory.
TEST_F(HostileRepository, RunningOutOfMemoryWhileParsing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "sanitizer builds reserve terabytes of address space and abort when an "
                  "allocation fails";
#endif
  write("quillspan.toml", manifest_of_a_thousand_requirements());
  struct Case {
    std::string path;
    std::string first_line;
    std::string line_before_tag;
    int status;
  };
  const Case cases[] = {
      {"src/a.rs", "fn f() {}\n", "let _ = N; // ", 1},
      {"src/a.py", "def f(): pass\n", "_ = N  # ", 0},
  };
  const std::vector<std::string> commands[] = {{"check"}, {"check", "--json"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text = c.first_line;
    for (int i = 0; i < 20000; ++i) {
      std::string line = c.line_before_tag;
      line.replace(line.find('N'), 1, std::to_string(i));
      text += line + tag("impl", "REQ-A-" + std::to_string(i % 1000)) + "\n";
    }
    write(c.path, text);

    limit_address_space(std::uint64_t{2} << 30);
    std::vector<RunOutcome> unlimited;
    for (const std::vector<std::string>& command : commands) {
      unlimited.push_back(run(command));
      EXPECT_EQ(unlimited.back().status, c.status) << unlimited.back().err;
      EXPECT_EQ(unlimited.back().out.find("not placement-judged"), std::string::npos);
    }
    if (c.status == 1) {
      EXPECT_NE(unlimited[0].out.find("src/a.rs:20001 \u2014 impl tag is not attached"),
                std::string::npos);
    }

    for (std::uint64_t mib = 60; mib <= 200; mib += 10) {
      limit_address_space(mib << 20);
      for (std::size_t i = 0; i < std::size(commands); ++i) {
        SCOPED_TRACE(commands[i].back() + " within " + std::to_string(mib) + " MiB");
        const RunOutcome limited = run(commands[i]);
        const bool ran_out =
            limited.status == 2 && limited.err == "out of memory\n" && limited.out.empty();
        const bool completed = limited.status == unlimited[i].status &&
                               limited.out == unlimited[i].out && limited.err == unlimited[i].err;
        EXPECT_TRUE(ran_out || completed)
            << "status " << limited.status << ", " << limited.out.size()
            << " bytes on standard output, standard error:\n"
            << limited.err.substr(0, 1000) << "\nend of standard output:\n"
            << limited.out.substr(limited.out.size() -
                                  std::min<std::size_t>(limited.out.size(), 300));
        // The test cannot pass by never running out, nor by always running out.
        if (mib == 60) {
          EXPECT_TRUE(ran_out);
        }
        if (mib == 200) {
          EXPECT_TRUE(completed);
        }
      }
    }
    fs::remove(repo() / c.path);
  }
}

// A manifest that is a link is followed only to a regular file inside the repository, and
// then read like a plain manifest. Any other link is refused without being opened: through
// /proc/self/environ the parse error report would print the environment of the run (the
// secrets of a CI job), /dev/zero would be read forever, and a manifest outside the
// repository would show its text in the report.
TEST_F(HostileRepository, ManifestThatIsALink) {
  const std::string manifest = "[[requirements]]\nid = \"REQ-A\"\n";
  write("src/ok.rs", "// " + tag("impl", "REQ-A") + "\nfn f() {}\n");
  write("config/quillspan.toml", manifest);
  write_file(top() / "outside/quillspan.toml", "OUTSIDE_MANIFEST_TEXT =\n");
  const std::vector<std::string> commands[] = {{"list"}, {"lint"}, {"list", "--json"}};

  write("quillspan.toml", manifest);
  std::vector<RunOutcome> plain;
  for (const std::vector<std::string>& command : commands) plain.push_back(run(command));
  ASSERT_EQ(plain[0].status, 0) << plain[0].err;
  ASSERT_NE(plain[0].out.find("REQ-A"), std::string::npos) << plain[0].out;

  for (const char* target :
       {"config/quillspan.toml", "/proc/self/environ", "/dev/zero", "../outside/quillspan.toml"}) {
    SCOPED_TRACE(target);
    fs::remove(repo() / "quillspan.toml");
    fs::create_symlink(target, repo() / "quillspan.toml");
    const bool inside = std::string(target) == "config/quillspan.toml";
    for (std::size_t i = 0; i < std::size(commands); ++i) {
      SCOPED_TRACE(commands[i].back());
      const RunOutcome outcome = run(commands[i]);
      if (inside) {
        EXPECT_EQ(outcome.status, plain[i].status);
        EXPECT_EQ(outcome.out, plain[i].out);
        EXPECT_EQ(outcome.err, plain[i].err);
        continue;
      }
      EXPECT_EQ(outcome.status, 2);
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(outcome.err,
                "manifest_error: cannot read quillspan.toml (a symbolic link to a file outside "
                "the repository is not followed)\n");
      EXPECT_EQ(outcome.err.find(k_secret), std::string::npos);
      EXPECT_EQ(outcome.err.find("OUTSIDE_MANIFEST_TEXT"), std::string::npos);
    }
  }
}

// A FIFO named quillspan.toml, held open by the test with a manifest waiting in it, is
// refused at once: the command neither blocks on the open nor takes the text out of the pipe.
TEST_F(HostileRepository, ManifestThatIsAFifo) {
  write("src/ok.rs", "// " + tag("impl", "REQ-A") + "\nfn f() {}\n");
  const fs::path fifo = repo() / "quillspan.toml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int fifo_fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fifo_fd, 0);
  const std::string pending = "[[requirements]]\nid = \"REQ-A\"\n";
  ASSERT_EQ(::write(fifo_fd, pending.data(), pending.size()), static_cast<ssize_t>(pending.size()));

  for (const char* command : {"list", "lint"}) {
    SCOPED_TRACE(command);
    const RunOutcome refused = run({command});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "manifest_error: cannot read quillspan.toml (not a regular file)\n");
  }

  std::string drained(pending.size() + 1, '\0');
  EXPECT_EQ(::read(fifo_fd, drained.data(), drained.size()), static_cast<ssize_t>(pending.size()))
      << "something read from the FIFO";
  ::close(fifo_fd);
}

// The scan root src is a link to real/, which the walk follows, but no link below it is
// followed: a link to a tagged file outside the repository and one to a directory outside are
// not scanned. A tagged file's name is not UTF-8, and a link under its U+FFFD text leads
// outside: placement and change compile read files again under the walk's names and must not
// read through that link, or they would judge the outside file's constant and name its
// function as the tags' symbol.
TEST_F(HostileRepository, LinksBelowALinkedScanRoot) {
  write("quillspan.toml",
        "[scan]\nroots = [\"src\"]\ngit = \"off\"\n\n[policy]\nrequired_stages = [\"impl\"]\n\n"
        "[[requirements]]\nid = \"REQ-A\"\n\n[[requirements]]\nid = \"REQ-OUT\"\n");
  write_file(top() / "outside/tagged.rs", "// " + tag("impl", "REQ-OUT") + "\nfn s() {}\n");
  write_file(top() / "outside/secret.rs",
             "fn outside_secret_fn() {\n    let x = 1;\n}\n// x\n"
             "const OUTSIDE_SECRET_NAME: u32 = 1;\n");
  write("real/ok.rs", "// " + tag("impl", "REQ-A") + "\nfn f() {}\n");
  write("real/a\xff.rs", "fn a() {\n    // " + tag("unit", "REQ-A") + "\n}\n// " +
                             tag("unit", "REQ-A") + "\nfn b() {}\n");
  fs::create_directory_symlink("real", repo() / "src");
  fs::create_symlink(top() / "outside/tagged.rs", repo() / "real/tagged.rs");
  fs::create_directory_symlink(top() / "outside", repo() / "real/out");
  fs::create_symlink(top() / "outside/secret.rs", repo() / "real/a\xef\xbf\xbd.rs");

  const json report = list_json();
  EXPECT_EQ(finding_lines(report),
            std::vector<std::string>{"missing_stage REQ-OUT Requirement is missing "
                                     "implementation evidence"});
  EXPECT_EQ(evidence(report, "REQ-A", "impl"), std::vector<std::string>{"src/ok.rs:1"});
  EXPECT_EQ(evidence(report, "REQ-A", "unit"),
            (std::vector<std::string>{"src/a\xef\xbf\xbd.rs:2", "src/a\xef\xbf\xbd.rs:4"}));

  const RunOutcome compiled = run({"change", "compile", "REQ-A"});
  EXPECT_EQ(compiled.status, 0) << compiled.err;
  EXPECT_NE(compiled.out.find("src/ok.rs"), std::string::npos) << compiled.out;
  EXPECT_NE(compiled.out.find(" in f"), std::string::npos) << compiled.out;
  EXPECT_EQ(compiled.out.find("outside_secret_fn"), std::string::npos) << compiled.out;
  EXPECT_EQ(compiled.out.find("OUTSIDE_SECRET_NAME"), std::string::npos) << compiled.out;
}

// A walked file whose name is not UTF-8 is named by its text with U+FFFD, and another entry
// may carry exactly that name: a link to a file outside the repository, to a device that
// never ends, or a FIFO. Placement reads files again by their names, and must read none of
// these: nothing of the outside file appears in the report, and the run ends.
TEST_F(HostileRepository, TaggedFileShadowedUnderItsReplacementName) {
  walk_manifest({"REQ-A"});
  write_file(top() / "outside/secret.rs", "// x\nconst OUTSIDE_SECRET_NAME: u32 = 1;\n");
  write("src/a\xff.rs", "// " + tag("unit", "REQ-A") + "\nfn a() {}\n");
  const fs::path shadow = repo() / "src/a\xef\xbf\xbd.rs";
  for (const std::string kind : {"outside", "zero", "fifo"}) {
    SCOPED_TRACE(kind);
    std::error_code ignored;
    fs::remove(shadow, ignored);
    if (kind == "outside") fs::create_symlink(top() / "outside/secret.rs", shadow);
    if (kind == "zero") fs::create_symlink("/dev/zero", shadow);
    if (kind == "fifo") {
      ASSERT_EQ(::mkfifo(shadow.c_str(), 0644), 0);
    }
    const RunOutcome checked = run({"check"});
    EXPECT_EQ(checked.status, 1) << checked.err;
    EXPECT_EQ(checked.out.find("OUTSIDE_SECRET_NAME"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("missing_stage REQ-A stage=impl"), std::string::npos) << checked.out;
    EXPECT_EQ(checked.out.find("misplaced_tag"), std::string::npos) << checked.out;
  }
}

// A revision that looks like an option reaches git after --end-of-options, so git refuses it
// as a revision: the command fails with git's message, and no option such as --output takes
// effect (no file appears anywhere under the temporary directory).
TEST_F(HostileRepository, RevisionThatLooksLikeAnOption) {
  write("quillspan.toml", "[[requirements]]\nid = \"REQ-A\"\ntitle = \"The tool shall run\"\n");
  write("src/ok.rs", "// " + tag("impl", "REQ-A") + "\nfn f() {}\n");
  commit_all();

  struct Case {
    std::vector<std::string> args;
    std::string error_prefix;
  };
  const std::vector<Case> cases = {
      {{"review", "--changed-since", "--output=written.txt"}, "git diff failed: "},
      {{"review", "--changed-since=--output=../written.txt"}, "git diff failed: "},
      {{"review", "--changed-since", "--no-index"}, "git diff failed: "},
      {{"lint", "--changed-since", "--output=written.txt"}, "git show "},
      {{"lint", "--changed-since=--output=../written.txt"}, "git show "},
      {{"lint", "--changed-since", "--exec-path=."}, "git show "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + (c.args.size() > 2 ? " " + c.args[2] : ""));
    const RunOutcome refused = run(c.args);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err.substr(0, c.error_prefix.size()), c.error_prefix) << refused.err;
  }
  EXPECT_FALSE(fs::exists(repo() / "written.txt"));
  EXPECT_FALSE(fs::exists(top() / "written.txt"));
}

// Git that is killed, or that says it ran out of memory, gives no listing: the run stops with
// one line and status 2 and never walks the roots. Git that cannot be found, or that refuses
// the repository with a failure status of its own, leaves the roots to be walked, as always.
// The only impl evidence of REQ-A lies in a directory that git ignores, so `check` fails on
// git's listing and passes on a walk: a silent fall-back would turn it green. Each git but the
// real one is a shell script first on PATH.
TEST_F(HostileRepository, GitThatIsKilledOrRunsOutOfMemory) {
  write("quillspan.toml",
        "[policy]\nrequired_stages = [\"impl\"]\n\n[[requirements]]\nid = \"REQ-A\"\n");
  write(".gitignore", "generated/\n");
  write("generated/a.rs", "// " + tag("impl", "REQ-A") + "\nfn f() {}\n");
  write("src/b.rs", "fn g() {}\n");
  commit_all();

  // The programs that run() starts, without git.
  const fs::path tools = top() / "tools";
  fs::create_directories(tools);
  for (const char* program : {"timeout", "prlimit", "setpriv"}) {
    for (const char* dir : {"/usr/bin", "/bin"}) {
      if (fs::exists(fs::path(dir) / program) && !fs::exists(tools / program)) {
        fs::create_symlink(fs::path(dir) / program, tools / program);
      }
    }
  }
  const fs::path fake = top() / "fake";
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";

  struct Case {
    const char* name;
    std::string script;  // the fake git's shell commands; empty for no git at all
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"killed", "kill -KILL $$", 2, "git ls-files: killed by SIGKILL (signal 9)\n"},
      {"crashed", "kill -SEGV $$", 2, "git ls-files: killed by SIGSEGV (signal 11)\n"},
      {"out of memory in malloc",
       "echo 'fatal: Out of memory, malloc failed (tried to allocate 51120056 bytes)' >&2\n"
       "exit 128",
       2, "out of memory\n"},
      {"out of memory in mmap",
       "echo 'fatal: .git/index: unable to map index file, check sys.vm.max_map_count and/or "
       "RLIMIT_DATA: Cannot allocate memory' >&2\nexit 128",
       2, "out of memory\n"},
      {"not a repository", "echo 'fatal: not a git repository' >&2\nexit 128", 0, ""},
      {"refused repository whose name reads like running out of memory",
       "echo \"fatal: detected dubious ownership in repository at '/x/Out of memory'\" >&2\n"
       "exit 128",
       0, ""},
      {"not installed", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.script.empty()) {
      set_path(tools.string());
    } else {
      write_file(fake / "git", "#!/bin/sh\n" + c.script + "\n");
      fs::permissions(fake / "git", fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
      set_path(fake.string() + ":" + path);
    }
    const RunOutcome checked = run({"check"});
    EXPECT_EQ(checked.status, c.status) << checked.err;
    EXPECT_EQ(checked.err, c.err);
    if (c.status == 2) {
      EXPECT_EQ(checked.out, "");
    } else {
      EXPECT_NE(checked.out.find("REQ-A  required: [impl]  stages: -doc +impl"), std::string::npos)
          << checked.out;
    }
  }

  // The real git lists the repository: the ignored evidence is not read.
  set_path(path);
  const RunOutcome listed = run({"check"});
  EXPECT_EQ(listed.status, 1) << listed.err;
  EXPECT_NE(listed.out.find("missing_stage REQ-A stage=impl"), std::string::npos) << listed.out;
}

// Git that cannot be started for want of processes (the user may run one process, quillspan
// itself) stops the run with a line naming the cause instead of walking the roots.
TEST_F(HostileRepository, GitThatCannotStartForWantOfProcesses) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the leak checker of sanitizer builds starts a thread at exit, which a limit "
                  "of one process refuses";
#endif
  if (::geteuid() != 0 || !can_run_as_nobody()) {
    GTEST_SKIP() << "needs root to run the binary as nobody, whose processes can be limited";
  }
  write("quillspan.toml", "[[requirements]]\nid = \"REQ-A\"\n");
  write("src/a.rs", "// " + tag("impl", "REQ-A") + "\nfn f() {}\n");
  commit_all();
  give_repository_to_nobody();
  limit_processes(1);
  const RunOutcome checked = run({"check"}, true);
  EXPECT_EQ(checked.status, 2);
  EXPECT_EQ(checked.out, "");
  EXPECT_EQ(checked.err,
            "git ls-files: cannot start git: Resource temporarily unavailable (os error 11)\n");
}

// A file that git lists below a directory that the user may not search cannot be examined:
// it is a scan_error, as the walk reports such a directory, and does not vanish from the
// report. A listed file deleted from the working tree is still passed over silently.
TEST_F(HostileRepository, ListedFileBelowAnUnsearchableDirectory) {
  if (::geteuid() == 0 && !can_run_as_nobody()) {
    GTEST_SKIP() << "running as root, and the binary cannot be run as nobody: permissions "
                    "would not block the reads";
  }
  write("quillspan.toml",
        "[policy]\nrequired_stages = [\"impl\"]\n\n[[requirements]]\nid = \"REQ-A\"\n");
  write("src/ok.rs", "// " + tag("impl", "REQ-A") + "\nfn f() {}\n");
  write("src/sub/hidden.rs", "// " + tag("impl", "REQ-UNDECLARED") + "\nfn g() {}\n");
  write("src/gone.rs", "// " + tag("impl", "REQ-GONE") + "\nfn h() {}\n");
  commit_all();
  fs::remove(repo() / "src/gone.rs");
  if (::geteuid() == 0) give_repository_to_nobody();
  ASSERT_EQ(::chmod((repo() / "src/sub").c_str(), 0), 0);

  const json report = list_json(::geteuid() == 0);
  EXPECT_EQ(finding_lines(report),
            std::vector<std::string>{"scan_error src/sub/hidden.rs IO error for operation on " +
                                     (fs::canonical(repo()) / "src/sub/hidden.rs").string() +
                                     ": Permission denied (os error 13)"})
      << report.dump(2);
  EXPECT_EQ(evidence(report, "REQ-A", "impl"), std::vector<std::string>{"src/ok.rs:1"});
}

// Memory that runs out before main, while the program's static objects are built (the
// command-line library builds some that allocate), ends the run with the out-of-memory line
// as it does anywhere else, never with an abort. Between the least address space in which the
// loader can start the program and the least in which it prints its version, every limit
// gives either the loader's own failure (status 127) or the out-of-memory line.
TEST_F(HostileRepository, RunningOutOfMemoryBeforeMain) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "sanitizer builds reserve terabytes of address space and abort when an "
                  "allocation fails";
#endif
  write("quillspan.toml", "[[requirements]]\nid = \"REQ-A\"\n");
  const auto version_within = [&](std::uint64_t kib) {
    limit_address_space(kib << 10);
    return run({"--version"});
  };
  // The least limit, in KiB, at which the version is printed.
  std::uint64_t low = 1024;
  std::uint64_t high = 1 << 20;
  ASSERT_EQ(version_within(high).status, 0);
  while (high - low > 1) {
    const std::uint64_t middle = (low + high) / 2;
    (version_within(middle).status == 0 ? high : low) = middle;
  }
  int ran_out = 0;
  for (std::uint64_t kib = high > 512 ? high - 512 : 0; kib < high; kib += 4) {
    SCOPED_TRACE("within " + std::to_string(kib) + " KiB");
    const RunOutcome limited = version_within(kib);
    EXPECT_EQ(limited.out, "");
    if (limited.status == 2) {
      EXPECT_EQ(limited.err, "out of memory\n");
      ++ran_out;
    } else {
      EXPECT_EQ(limited.status, 127) << limited.err;
    }
  }
  // Some limits fall between the loader's needs and the program's: the test cannot pass by
  // never reaching the program's static objects.
  EXPECT_GT(ran_out, 0);
}

}  // namespace
}  // namespace quillspan
