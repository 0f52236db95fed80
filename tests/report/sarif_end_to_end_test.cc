// End-to-end runs of quillspan-report sarif beside quillspan on a repository built at test
// time: every finding code, the manifest in a subdirectory of the git work tree, and file
// names with a space, '#', '%' and a non-ASCII letter. The SARIF results must match the
// findings of `check --json` (or `list --json` for the scope options that only list takes)
// and `lint --json` one for one on code, level, URI and line, and two runs must give the same
// bytes. Outside git the URIs are relative to the current directory. Every result carries a
// fingerprint of its own, distinct from every other result's and unchanged when lines move,
// and the log records the arguments it was made with. Files whose tags were not judged for
// placement are notifications of the invocation, and leave the results as they were.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "util/process.h"

namespace quillspan {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A tag built here, so that this file's own text never holds one.
std::string tag(const std::string& stage, const std::string& id) {
  return "[" + stage + "->" + id + "]";
}

// The manifest, line by line, so that the lines of ids and titles can be looked up.
const std::vector<std::string> k_manifest = {
    "[policy]",
    "required_stages = [\"impl\"]",
    "",
    "[types.SECURITY]",
    "",
    "[[requirements]]",
    "id = \"REQ-AUTH-1\"",
    "title = \"Lock an account after five failed sign-in attempts\"",
    "type = \"SECURITY\"",
    "required_stages = [\"doc\", \"impl\", \"unit\", \"int\"]",
    "priority = \"must\"",
    "",
    "[[requirements]]",
    "id = \"REQ-AUTH-2\"",
    "title = \"Sign in and sign out\"",
    "required_stages = [\"impl\", \"doc\"]",
    "priority = \"should\"",
    "",
    "# The title comes before the id here, so the two lines differ in order too.",
    "[[requirements]]",
    "title = \"Export\"",
    "id = \"REQ-EXPORT-1\"",
    "required_stages = [\"impl\", \"unit\"]",
    "priority = \"could\"",
    "",
    "[[groups]]",
    "name = \"auth\"",
    "requirements = [\"REQ-AUTH-1\", \"REQ-AUTH-2\"]",
};

// The 1-based line of the manifest that reads exactly `text`.
std::uint64_t manifest_line(const std::string& text) {
  const auto it = std::find(k_manifest.begin(), k_manifest.end(), text);
  if (it == k_manifest.end()) throw std::logic_error("no manifest line " + text);
  return static_cast<std::uint64_t>(it - k_manifest.begin()) + 1;
}

// The line of the key that starts with `key` in the manifest entry of requirement `id`: the
// entry runs from its [[requirements]] line to the next blank line.
std::uint64_t entry_line(const std::string& id, const std::string& key) {
  std::uint64_t header = manifest_line("id = \"" + id + "\"");
  while (header > 1 && k_manifest[header - 1] != "[[requirements]]") --header;
  for (std::uint64_t at = header; at < k_manifest.size() && !k_manifest[at].empty(); ++at) {
    if (k_manifest[at].rfind(key, 0) == 0) return at + 1;
  }
  return 0;
}

// Each file of the fixture (relative to the manifest's directory) and the URI that a code
// host must be given for it, before the prefix of the directory.
struct FixtureFile {
  std::string path;
  std::string uri;
  std::string content;
};

std::vector<FixtureFile> fixture_files() {
  return {
      {"quillspan.toml", "quillspan.toml", ""},
      {"src/auth.rs", "src/auth.rs",
       "// " + tag("impl", "REQ-AUTH-1") + "\npub fn lock_account() {}\n\n// " +
           tag("impl", "REQ-GHOST-9") + " names no declared requirement\npub fn ghost() {}\n"},
      // An impl tag after the last item attaches to nothing.
      {"src/my file.rs", "src/my%20file.rs",
       "pub fn sign_in() {}\n\n// " + tag("impl", "REQ-AUTH-2") + "\n"},
      {"src/issue#7.py", "src/issue%237.py",
       "# " + tag("unit", "REQ-AUTH-1") + "\ndef test_lock():\n    pass\n\n# " +
           tag("impl", "REQ-lower") + "\n"},
      {"src/100%.rs", "src/100%25.rs",
       "// " + tag("impl", "REQ-NOPE-1") + "\npub fn hundred() {}\n"},
      // A unit tag may not attach to a value declaration.
      {"src/caf\xC3\xA9.rs", "src/caf%C3%A9.rs",
       "// " + tag("unit", "REQ-EXPORT-1") + "\nconst LIMIT: u32 = 5;\n"},
      // Not UTF-8: the file cannot be read as text.
      {"src/latin1.rs", "src/latin1.rs", "// caf\xE9\npub fn f() {}\n"},
      {"docs/guide.md", "docs/guide.md",
       "# Guide\n\nAccounts lock after five failures. " + tag("doc", "REQ-AUTH-1") + "\n"},
  };
}

void write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// One result as the comparison sees it: code, level, URI and line.
using Key = std::tuple<std::string, std::string, std::string, std::uint64_t>;

std::string level_of(const std::string& severity) {
  if (severity == "must") return "error";
  if (severity == "should") return "warning";
  if (severity == "could") return "note";
  ADD_FAILURE() << "unknown severity " << severity;
  return "";
}

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

class SarifEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quillspan-sarif-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_top = pattern;
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_top, ignored);
  }

  // Writes the fixture below `directory`, the manifest directory's path from the top.
  void write_fixture(const std::string& directory) {
    m_directory = directory;
    m_work = m_top / "repo" / directory;
    std::string manifest;
    for (const std::string& line : k_manifest) manifest += line + "\n";
    for (const FixtureFile& file : fixture_files()) {
      write_file(m_work / file.path, file.path == "quillspan.toml" ? manifest : file.content);
    }
    write_file(m_top / "repo" / "README.md", "Outside the manifest's directory.\n");
  }

  void git(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"git", "-C", (m_top / "repo").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto result = run_process(argv, environment());
    ASSERT_TRUE(result) << result.error().message;
    ASSERT_EQ(result->exit_code, 0) << result->stderr_bytes;
  }

  void commit_fixture() {
    git({"init", "-q", "."});
    git({"add", "-A"});
    git({"-c", "user.name=Dev", "-c", "user.email=dev@example.com", "-c", "commit.gpgsign=false",
         "commit", "-q", "-m", "fixture"});
  }

  EnvOverrides environment() const {
    // No configuration of this machine, and no git repository found above the temporary
    // directory.
    return {{"GIT_CONFIG_GLOBAL", "/dev/null"},
            {"GIT_CONFIG_NOSYSTEM", "1"},
            {"GIT_CEILING_DIRECTORIES", m_top.string()}};
  }

  ProgramRun run(const char* binary, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"env", "-C", m_work.string(), binary};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto result = run_process(argv, environment());
    ProgramRun outcome;
    EXPECT_TRUE(result) << (result ? "" : result.error().message);
    if (!result) return outcome;
    EXPECT_TRUE(result->exited_normally) << result->stderr_bytes;
    outcome.status = result->exit_code;
    outcome.out = result->stdout_bytes;
    outcome.err = result->stderr_bytes;
    return outcome;
  }

  // The SARIF log of quillspan-report with `args`; the run must succeed.
  json sarif(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"sarif"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProgramRun report = run(QUILLSPAN_REPORT_BINARY, argv);
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(report.err, "");
    return json::parse(report.out);
  }

  json quillspan_json(const std::vector<std::string>& args, int expected_status) {
    const ProgramRun result = run(QUILLSPAN_BINARY, args);
    EXPECT_EQ(result.status, expected_status) << result.err;
    return json::parse(result.out);
  }

  // The URI of a path relative to the manifest's directory, from the literal table of the
  // fixture; `prefix` is the directory's path from the top of the work tree.
  std::string uri_of(const std::string& path, const std::string& prefix) const {
    for (const FixtureFile& file : fixture_files()) {
      if (file.path == path) return prefix + file.uri;
    }
    ADD_FAILURE() << "a finding names a path outside the fixture: " << path;
    return "";
  }

  // The results that the findings of a quillspan report and of lint (only those of
  // `shown_ids`) should give: a finding with a path at its line (line 1 without one), a
  // requirement finding at its entry in the manifest.
  std::vector<Key> expected_keys(const json& report, const json& lint,
                                 const std::set<std::string>& shown_ids,
                                 const std::string& prefix) const {
    std::vector<Key> keys;
    const auto add = [&](const json& finding) {
      const std::string code = finding.at("code");
      const std::string level = level_of(finding.at("severity"));
      if (finding.contains("path")) {
        keys.emplace_back(code, level, uri_of(finding["path"], prefix),
                          finding.value("line", std::uint64_t{1}));
        return;
      }
      const std::string id = finding.at("requirementId");
      const std::uint64_t line =
          entry_line(id, code == "requirement_quality" ? "title = " : "id = ");
      EXPECT_NE(line, 0U) << id;
      keys.emplace_back(code, level, prefix + "quillspan.toml", line);
    };
    for (const json& finding : report.at("findings")) add(finding);
    for (const json& finding : lint.at("findings")) {
      if (shown_ids.count(finding.at("requirementId")) != 0) add(finding);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  static std::vector<Key> result_keys(const json& log) {
    std::vector<Key> keys;
    for (const json& result : log.at("runs").at(0).at("results")) {
      const json& physical = result.at("locations").at(0).at("physicalLocation");
      EXPECT_EQ(physical.at("artifactLocation").at("uriBaseId"), "%SRCROOT%");
      keys.emplace_back(result.at("ruleId"), result.at("level"),
                        physical.at("artifactLocation").at("uri"),
                        physical.at("region").at("startLine"));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  static std::set<std::string> row_ids(const json& report) {
    std::set<std::string> ids;
    for (const json& row : report.at("requirements")) ids.insert(row.at("id").get<std::string>());
    return ids;
  }

  // Every rule the results use is described once; no rule goes unused.
  static void expect_rules_match_results(const json& log) {
    std::set<std::string> used;
    for (const json& result : log["runs"][0]["results"]) used.insert(result["ruleId"]);
    std::set<std::string> described;
    for (const json& rule : log["runs"][0]["tool"]["driver"]["rules"]) {
      EXPECT_TRUE(described.insert(rule["id"]).second) << rule["id"];
    }
    EXPECT_EQ(described, used);
  }

  fs::path m_top;
  fs::path m_work;
  std::string m_directory;
};

std::string describe(const std::vector<Key>& keys) {
  std::string text;
  for (const auto& [code, level, uri, line] : keys) {
    text += code + " " + level + " " + uri + ":" + std::to_string(line) + "\n";
  }
  return text;
}

// [int->REQ-REPORT-SARIF]
TEST_F(SarifEndToEnd, ResultsMatchCheckAndLintInSubdirectoryOfWorkTree) {
  write_fixture("svc");
  commit_fixture();
  const json check = quillspan_json({"check", "--json"}, 1);
  const json lint = quillspan_json({"lint", "--json"}, 1);
  const json log = sarif({});

  const std::vector<Key> expected = expected_keys(check, lint, row_ids(check), "svc/");
  const std::vector<Key> actual = result_keys(log);
  EXPECT_EQ(describe(actual), describe(expected));
  expect_rules_match_results(log);

  // The fixture reaches every code and every level, and the awkward names reach the URIs.
  std::set<std::string> codes;
  std::set<std::string> levels;
  std::set<std::string> uris;
  for (const auto& [code, level, uri, line] : actual) {
    codes.insert(code);
    levels.insert(level);
    uris.insert(uri);
  }
  EXPECT_EQ(codes, (std::set<std::string>{"misplaced_tag", "missing_stage", "parse_error",
                                          "requirement_quality", "scan_error", "undeclared_id"}));
  EXPECT_EQ(levels, (std::set<std::string>{"error", "warning", "note"}));
  for (const char* uri : {"svc/src/my%20file.rs", "svc/src/issue%237.py", "svc/src/100%25.rs",
                          "svc/src/caf%C3%A9.rs", "svc/quillspan.toml"}) {
    EXPECT_EQ(uris.count(uri), 1U) << uri;
  }
  EXPECT_EQ(log["version"], "2.1.0");
  EXPECT_EQ(log["runs"].size(), 1U);
}

TEST_F(SarifEndToEnd, TwoRunsGiveTheSameBytes) {
  write_fixture("svc");
  commit_fixture();
  const ProgramRun first = run(QUILLSPAN_REPORT_BINARY, {"sarif"});
  const ProgramRun second = run(QUILLSPAN_REPORT_BINARY, {"sarif"});
  EXPECT_EQ(first.status, 0);
  EXPECT_FALSE(first.out.empty());
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(first.out.find(m_top.string()), std::string::npos) << "an absolute path";
}

// The scope options select the rows as `list` does; the SARIF log then holds the findings that
// `list` shows with them and the title findings of the shown rows.
// [int->REQ-REPORT-RUN]
TEST_F(SarifEndToEnd, ScopeOptionsSelectAsList) {
  write_fixture("svc");
  commit_fixture();
  const json lint = quillspan_json({"lint", "--json"}, 1);
  const std::vector<std::vector<std::string>> scopes = {
      {"--ids", "REQ-AUTH-1"}, {"--ids", "REQ-AUTH-2,REQ-EXPORT-1"},
      {"--group", "auth"},     {"--type", "SECURITY"},
      {"--missing", "int"},    {"--missing", "doc", "--missing", "impl"},
  };
  for (const std::vector<std::string>& scope : scopes) {
    std::string name;
    for (const std::string& word : scope) name += word + " ";
    SCOPED_TRACE(name);
    std::vector<std::string> list_args = {"list", "--json"};
    list_args.insert(list_args.end(), scope.begin(), scope.end());
    const json list = quillspan_json(list_args, 0);
    const std::vector<Key> expected = expected_keys(list, lint, row_ids(list), "svc/");
    const json log = sarif(scope);
    EXPECT_EQ(describe(result_keys(log)), describe(expected));
    expect_rules_match_results(log);
    // The log says how it was scoped.
    std::vector<std::string> arguments = {"sarif"};
    arguments.insert(arguments.end(), scope.begin(), scope.end());
    const json& invocations = log["runs"][0]["invocations"];
    ASSERT_EQ(invocations.size(), 1U);
    EXPECT_EQ(invocations[0]["arguments"], arguments);
    EXPECT_EQ(invocations[0]["executionSuccessful"], true);
    std::string command_line = "quillspan-report";
    for (const std::string& argument : arguments) command_line += " " + argument;
    EXPECT_EQ(invocations[0]["commandLine"], command_line);
  }
}

// --ids keeps the findings of the named requirement and those shown whatever the scope, and
// drops the requirement findings of the others.
TEST_F(SarifEndToEnd, IdsNarrowTheResults) {
  write_fixture("svc");
  commit_fixture();
  const json all = sarif({});
  const json narrowed = sarif({"--ids", "REQ-AUTH-1"});
  const auto messages = [](const json& log) {
    std::set<std::string> texts;
    for (const json& result : log["runs"][0]["results"]) texts.insert(result["message"]["text"]);
    return texts;
  };
  const std::set<std::string> before = messages(all);
  const std::set<std::string> after = messages(narrowed);
  EXPECT_LT(after.size(), before.size());
  EXPECT_TRUE(std::includes(before.begin(), before.end(), after.begin(), after.end()));
  EXPECT_EQ(after.count("REQ-AUTH-1: Requirement is missing integration test evidence"), 1U);
  EXPECT_EQ(after.count("REQ-AUTH-2: Requirement is missing documentation evidence"), 0U);
  EXPECT_EQ(before.count("REQ-AUTH-2: Requirement is missing documentation evidence"), 1U);
  EXPECT_EQ(after.count("REQ-AUTH-2: title contains ' and ' \u2014 may smuggle multiple "
                        "capabilities"),
            0U);
  // A misplaced tag of another requirement and an undeclared id stay.
  EXPECT_EQ(after.count("REQ-NOPE-1: Tag references an ID not declared in the manifest"), 1U);
  std::size_t misplaced = 0;
  for (const json& result : narrowed["runs"][0]["results"]) {
    if (result["ruleId"] == "misplaced_tag") ++misplaced;
  }
  EXPECT_EQ(misplaced, 2U);
}

// A scope option that list refuses is refused with list's message and status, and nothing is
// written on standard output.
TEST_F(SarifEndToEnd, ScopeRefusalsAreThoseOfList) {
  write_fixture("svc");
  commit_fixture();
  const std::vector<std::vector<std::string>> scopes = {
      {"--ids", "REQ-UNKNOWN-1"}, {"--ids="},         {"--group", "nobody"},
      {"--type", "OTHER"},        {"--missing", "x"},
  };
  for (const std::vector<std::string>& scope : scopes) {
    SCOPED_TRACE(scope.front() + " " + scope.back());
    std::vector<std::string> list_args = {"list"};
    list_args.insert(list_args.end(), scope.begin(), scope.end());
    const ProgramRun list = run(QUILLSPAN_BINARY, list_args);
    ASSERT_EQ(list.status, 2) << "list accepts this scope";
    std::vector<std::string> report_args = {"sarif"};
    report_args.insert(report_args.end(), scope.begin(), scope.end());
    const ProgramRun report = run(QUILLSPAN_REPORT_BINARY, report_args);
    EXPECT_EQ(report.status, 2);
    EXPECT_EQ(report.out, "");
    // The usage line names the program; the message before it is list's.
    EXPECT_EQ(report.err.substr(0, report.err.find('\n')), list.err.substr(0, list.err.find('\n')));
  }
}

// Outside git the URIs are relative to the current directory, here the manifest's own.
TEST_F(SarifEndToEnd, OutsideGitUrisAreRelativeToCurrentDirectory) {
  write_fixture("svc");
  const json check = quillspan_json({"check", "--json"}, 1);
  const json lint = quillspan_json({"lint", "--json"}, 1);
  const json log = sarif({});
  EXPECT_EQ(describe(result_keys(log)), describe(expected_keys(check, lint, row_ids(check), "")));
  EXPECT_FALSE(result_keys(log).empty());
}

// Tagged files that placement cannot judge, one for each reason a file can give (no grammar, a
// syntax error, error recovery past the parse's limits), each carrying only a tag for a stage
// that already has its evidence: the log gains one note per file, in path order, at the URI a
// result would give the file, and its results, fingerprints and rules stay byte for byte as
// they were. quillspan's own note counts the same files.
// [int->REQ-REPORT-SARIF]
TEST_F(SarifEndToEnd, UnjudgedFilesAreNotesBesideUnchangedResults) {
  write_fixture("svc");
  commit_fixture();
  const json before = sarif({});
  EXPECT_FALSE(before["runs"][0]["invocations"][0].contains("toolExecutionNotifications"));

  const std::string impl_tag = tag("impl", "REQ-AUTH-1");
  std::string huge = "// " + impl_tag + "\nfunction f() {}\n";
  for (int i = 0; huge.size() < 20000; ++i) {
    huge += "function g" + std::to_string(i) + "() { return " + std::to_string(i) + "; }\n";
  }
  for (int i = 0; i < 1000; ++i) huge += "x=]>";
  write_file(m_work / "web/huge.js", huge);
  write_file(m_work / "src/broken.py", "# " + impl_tag + "\ndef broken(:\n    pass\n");
  write_file(m_work / "spec/lock.tla", "\\* " + impl_tag + "\n---- MODULE lock ----\n====\n");
  git({"add", "-A"});
  git({"-c", "user.name=Dev", "-c", "user.email=dev@example.com", "-c", "commit.gpgsign=false",
       "commit", "-q", "-m", "unjudged files"});
  const json after = sarif({});

  EXPECT_EQ(after["runs"][0]["results"], before["runs"][0]["results"]);
  EXPECT_EQ(after["runs"][0]["tool"], before["runs"][0]["tool"]);
  const auto note = [](const std::string& reason, const std::string& uri) {
    return json{
        {"level", "note"},
        {"message", {{"text", "The tags of this file were not placement-judged: " + reason + "."}}},
        {"locations",
         {{{"physicalLocation",
            {{"artifactLocation", {{"uri", uri}, {"uriBaseId", "%SRCROOT%"}}}}}}}}};
  };
  const json expected = {note("no grammar for its language", "svc/spec/lock.tla"),
                         note("the parse recovered from errors", "svc/src/broken.py"),
                         note("the parse went past its limits", "svc/web/huge.js")};
  EXPECT_EQ(after["runs"][0]["invocations"][0]["toolExecutionNotifications"], expected);

  const ProgramRun check = run(QUILLSPAN_BINARY, {"check"});
  EXPECT_NE(check.out.find("\nnote: 3 tag-carrying file(s) not placement-judged"),
            std::string::npos)
      << check.out;
}

// One result as the fingerprint tests see it: code, URI, message and fingerprint.
using Identified = std::tuple<std::string, std::string, std::string, std::string>;

std::vector<Identified> identified_results(const json& log) {
  std::vector<Identified> results;
  for (const json& result : log.at("runs").at(0).at("results")) {
    EXPECT_EQ(result.at("partialFingerprints").size(), 1U);
    results.emplace_back(
        result.at("ruleId"),
        result.at("locations").at(0).at("physicalLocation").at("artifactLocation").at("uri"),
        result.at("message").at("text"), result.at("partialFingerprints").at("quillspan/v1"));
  }
  return results;
}

std::vector<std::uint64_t> start_lines(const json& log) {
  std::vector<std::uint64_t> lines;
  for (const json& result : log.at("runs").at(0).at("results")) {
    lines.push_back(
        result.at("locations").at(0).at("physicalLocation").at("region").at("startLine"));
  }
  return lines;
}

// Findings that a code host would otherwise take for one (three missing stages and two title
// findings of one requirement on the same manifest lines, two tags of one stage and id that
// attach to nothing in one file, two undeclared tags of one id in one file) get distinct
// fingerprints; lines inserted above every tag and requirement change no fingerprint; a
// scoped log gives its results the fingerprints of the whole log.
// [int->REQ-REPORT-SARIF]
TEST_F(SarifEndToEnd, FingerprintsAreDistinctAndUnmovedByLines) {
  m_work = m_top / "repo";
  const std::string manifest =
      "[[requirements]]\n"
      "id = \"REQ-A\"\n"
      "title = \"TBD\"\n"
      "required_stages = [\"doc\", \"impl\", \"unit\"]\n"
      "\n"
      "[[requirements]]\n"
      "id = \"REQ-B\"\n"
      "title = \"Export the audit log as comma separated values\"\n"
      "required_stages = [\"impl\"]\n";
  const std::string source = "// " + tag("impl", "REQ-B") + "\npub fn export() {}\n\n// " +
                             tag("impl", "REQ-GHOST-1") + "\npub fn a() {}\n// " +
                             tag("impl", "REQ-GHOST-1") + "\npub fn b() {}\n\n// " +
                             tag("unit", "REQ-B") + "\n\n// " + tag("unit", "REQ-B") + "\n";
  const auto write_repository = [&](bool moved) {
    write_file(m_work / "quillspan.toml", (moved ? "# moved\n# down\n\n" : "") + manifest);
    write_file(m_work / "src" / "export.rs", (moved ? "// moved\n// down\n\n" : "") + source);
  };
  write_repository(false);
  const json before = sarif({});
  write_repository(true);
  const json after = sarif({});

  const std::vector<Identified> first = identified_results(before);
  std::map<std::string, std::size_t> per_code;
  std::set<std::string> fingerprints;
  for (const auto& [code, uri, message, fingerprint] : first) {
    ++per_code[code];
    EXPECT_TRUE(fingerprints.insert(fingerprint).second) << code << " " << message;
  }
  EXPECT_EQ(per_code, (std::map<std::string, std::size_t>{{"misplaced_tag", 2},
                                                          {"missing_stage", 3},
                                                          {"requirement_quality", 2},
                                                          {"undeclared_id", 2}}));
  EXPECT_EQ(identified_results(after), first);
  const std::vector<std::uint64_t> lines_before = start_lines(before);
  const std::vector<std::uint64_t> lines_after = start_lines(after);
  ASSERT_EQ(lines_after.size(), lines_before.size());
  for (std::size_t i = 0; i < lines_before.size(); ++i) {
    EXPECT_EQ(lines_after[i], lines_before[i] + 3) << i;
  }

  // REQ-B has no finding of its own: the scoped log holds the four findings about tags, which
  // every scope shows, each with the fingerprint it has in the whole log.
  const json scoped = sarif({"--ids", "REQ-B"});
  const std::vector<Identified> scoped_results = identified_results(scoped);
  EXPECT_EQ(scoped_results.size(), 4U);
  for (const Identified& result : scoped_results) {
    EXPECT_NE(std::find(first.begin(), first.end(), result), first.end()) << std::get<2>(result);
  }
}

}  // namespace
}  // namespace quillspan
