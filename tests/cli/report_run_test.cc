// The run of quillspan-report on a repository built in a temporary directory: the --source-url
// templates it refuses and when, and the scope and arguments that the document records.
#include "cli/report_run.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quillspan {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

ReportCli parse_ok(const Args& args) {
  auto parsed = parse_report_command_line(args);
  if (auto* exit = std::get_if<ParserExit>(&parsed)) {
    ADD_FAILURE() << "parser ended the run: " << exit->err;
    return ReportCli{};
  }
  return std::get<ReportCli>(parsed);
}

class ReportRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quillspan-report-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
  }

  void write_manifest(const std::string& text) const {
    std::ofstream out(m_dir / "quillspan.toml", std::ios::binary);
    out << text;
  }

  std::string dir() const { return m_dir.string(); }

  fs::path m_dir;
};

// A template must be an http: or https: URL, the scheme in any case, that holds "{path}". It
// is judged before the manifest is read: here the manifest does not parse, so a template that
// passes meets the manifest's error instead.
// [unit->REQ-REPORT-RUN]
TEST_F(ReportRun, SourceUrlTemplatesRefusedBeforeTheManifest) {
  write_manifest("[[requirements]]\nid = 3\n");
  const std::string rule =
      "invalid argument: --source-url expects an http: or https: URL with {path} (got ";
  struct Case {
    std::string value;
    std::string shown;  // the value as the message shows it; empty when the template passes
  };
  const Case cases[] = {
      {"", "''"},
      {"javascript:alert(1)//{path}", "'javascript:alert(1)//{path}'"},
      {"file:///srv/repo/{path}", "'file:///srv/repo/{path}'"},
      {"https://git.example.com/o/r/blob/c/{PATH}#L{line}",
       "'https://git.example.com/o/r/blob/c/{PATH}#L{line}'"},
      {"ftp://example.com/{path}", "'ftp://example.com/{path}'"},
      {"src/{path}", "'src/{path}'"},
      {"https://git.example.com/o/r/blob/c/", "'https://git.example.com/o/r/blob/c/'"},
      // Control and bidirectional characters are escaped: the message stays one line.
      {"https://x/\n{pa\u202Eth}\t\x1b[2J", "'https://x/\\n{pa\\u{202e}th}\\t\\u{1b}[2J'"},
      {"https://git.example.com/o/r/blob/c/{path}#L{line}", ""},
      {"HTTP://git.example.com/{path}", ""},
      {"hTtPs://git.example.com/{path}?line={line}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const Result<std::string> report =
        run_report(parse_ok({"html", "--source-url", c.value}), dir());
    ASSERT_FALSE(report);
    if (c.shown.empty()) {
      EXPECT_TRUE(report.error().starts_with("manifest_error: ")) << report.error();
    } else {
      EXPECT_EQ(report.error(), rule + c.shown + ")");
    }
  }
  // The empty value given as --source-url= is refused like any other.
  const Result<std::string> empty = run_report(parse_ok({"html", "--source-url="}), dir());
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), rule + "'')");
}

// The document records the scope options as given (ids split at commas), the size of the whole
// manifest, and the arguments; without options the scope is empty.
TEST_F(ReportRun, DocumentRecordsItsScopeAndArguments) {
  write_manifest(
      "[types.FEATURE]\n"
      "\n"
      "[[requirements]]\n"
      "id = \"REQ-A\"\n"
      "title = \"Lock the account after five failures\"\n"
      "type = \"FEATURE\"\n"
      "required_stages = [\"impl\"]\n"
      "\n"
      "[[requirements]]\n"
      "id = \"REQ-B\"\n"
      "required_stages = [\"impl\"]\n"
      "\n"
      "[[requirements]]\n"
      "id = \"REQ-C\"\n"
      "\n"
      "[[groups]]\n"
      "name = \"core\"\n"
      "requirements = [\"REQ-A\"]\n");
  const Args args = {"sarif",   "--missing", "impl",  "--type",      "FEATURE",
                     "--group", "core",      "--ids", "REQ-A,REQ-B", "--ids=REQ-C"};
  const Result<ReportDocument> scoped = build_report(parse_ok(args), dir());
  ASSERT_TRUE(scoped) << scoped.error();
  EXPECT_EQ(scoped->scope.missing, (Args{"impl"}));
  EXPECT_EQ(scoped->scope.types, (Args{"FEATURE"}));
  EXPECT_EQ(scoped->scope.groups, (Args{"core"}));
  EXPECT_EQ(scoped->scope.ids, (Args{"REQ-A", "REQ-B", "REQ-C"}));
  EXPECT_EQ(scoped->scope.manifest_requirements, 3u);
  EXPECT_EQ(scoped->arguments, args);
  ASSERT_EQ(scoped->requirements.size(), 1u);
  EXPECT_EQ(scoped->requirements[0].id, "REQ-A");
  // The lines come from the loaded text.
  EXPECT_EQ(scoped->requirements[0].id_line, 4u);
  EXPECT_EQ(scoped->requirements[0].title_line, 5u);

  const Result<ReportDocument> whole = build_report(parse_ok({"html"}), dir());
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_TRUE(whole->scope.missing.empty());
  EXPECT_TRUE(whole->scope.types.empty());
  EXPECT_TRUE(whole->scope.groups.empty());
  EXPECT_TRUE(whole->scope.ids.empty());
  EXPECT_EQ(whole->scope.manifest_requirements, 3u);
  EXPECT_EQ(whole->arguments, (Args{"html"}));
  EXPECT_EQ(whole->requirements.size(), 3u);
}

}  // namespace
}  // namespace quillspan
