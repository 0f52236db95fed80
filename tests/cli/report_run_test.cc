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

// A template must start with "http://" or "https://" (the scheme in any case) and a host, and
// hold "{path}" after the host, with no control character or white space anywhere. It is judged
// before the manifest is read: here the manifest does not parse, so a template that passes
// meets the manifest's error instead.
// [unit->REQ-REPORT-RUN]
TEST_F(ReportRun, SourceUrlTemplatesRefusedBeforeTheManifest) {
  write_manifest("[[requirements]]\nid = 3\n");
  const std::string form =
      "invalid argument: --source-url expects an http:// or https:// URL with a host and {path} "
      "after it (got ";
  const std::string characters =
      "invalid argument: --source-url expects a URL without white space or control characters "
      "(got ";
  struct Case {
    std::string value;
    std::string refusal;  // the start of the message; empty when the template passes
    std::string shown;    // the value as the message shows it
  };
  const Case cases[] = {
      // Accepted: a host, then "{path}" in the path, the query or the fragment.
      {"https://git.example.com/o/r/blob/c/{path}#L{line}", "", ""},
      {"HTTP://git.example.com/{path}", "", ""},
      {"hTtPs://git.example.com/{path}?line={line}", "", ""},
      {"http://localhost:8080/{path}", "", ""},
      {"https://user@git.example.com:8443/caf\u00e9/{path}", "", ""},
      {"https://git.example.com?file={path}", "", ""},
      {"https://git.example.com#{path}", "", ""},
      // Not an http(s) URL, or no "{path}".
      {"", form, "''"},
      {"javascript:alert(1)//{path}", form, "'javascript:alert(1)//{path}'"},
      {"file:///srv/repo/{path}", form, "'file:///srv/repo/{path}'"},
      {"ftp://example.com/{path}", form, "'ftp://example.com/{path}'"},
      {"src/{path}", form, "'src/{path}'"},
      {"https://git.example.com/o/r/blob/c/{PATH}#L{line}", form,
       "'https://git.example.com/o/r/blob/c/{PATH}#L{line}'"},
      {"https://git.example.com/o/r/blob/c/", form, "'https://git.example.com/o/r/blob/c/'"},
      // The scheme without "//".
      {"https:{path}#L{line}", form, "'https:{path}#L{line}'"},
      {"https:/git.example.com/{path}", form, "'https:/git.example.com/{path}'"},
      {"https:\\\\git.example.com\\{path}", form, "'https:\\\\\\\\git.example.com\\\\{path}'"},
      // No host: empty, or "{path}" where it starts; "{path}" only inside the host.
      {"http://{path}", form, "'http://{path}'"},
      {"https://{path}#L{line}", form, "'https://{path}#L{line}'"},
      {"https://{path}.example.com/{path}", form, "'https://{path}.example.com/{path}'"},
      {"https:///{path}", form, "'https:///{path}'"},
      {"https://?f={path}", form, "'https://?f={path}'"},
      {"https://git.example.com{path}", form, "'https://git.example.com{path}'"},
      // A line break, another control character or white space, shown escaped so that the
      // message stays one line; this is checked first.
      {"https://git.example.com/{path}\n", characters, "'https://git.example.com/{path}\\n'"},
      {"https://git.example.com/{path}\r#L{line}", characters,
       "'https://git.example.com/{path}\\r#L{line}'"},
      {"https://git.example.com/{path}\x7F", characters, "'https://git.example.com/{path}\\u{7f}'"},
      {"https://git.example.com/\x1B[2J{path}", characters,
       "'https://git.example.com/\\u{1b}[2J{path}'"},
      {"https://git.example.com/{path}\u0085", characters,
       "'https://git.example.com/{path}\\u{85}'"},
      {"https://git.example.com/{path} #L{line}", characters,
       "'https://git.example.com/{path} #L{line}'"},
      {" https://git.example.com/{path}", characters, "' https://git.example.com/{path}'"},
      {"https://git.example.com/{path}\t", characters, "'https://git.example.com/{path}\\t'"},
      {"https://git.example.com/\u00A0{path}", characters,
       "'https://git.example.com/\\u{a0}{path}'"},
      {"https://git.example.com/{path}\u2028", characters,
       "'https://git.example.com/{path}\\u{2028}'"},
      {"ftp://x/\n{pa\u202Eth}\t\x1b[2J", characters, "'ftp://x/\\n{pa\\u{202e}th}\\t\\u{1b}[2J'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const Result<std::string> report =
        run_report(parse_ok({"html", "--source-url", c.value}), dir());
    ASSERT_FALSE(report);
    if (c.refusal.empty()) {
      EXPECT_TRUE(report.error().starts_with("manifest_error: ")) << report.error();
    } else {
      EXPECT_EQ(report.error(), c.refusal + c.shown + ")");
    }
  }
  // The empty value given as --source-url= is refused like any other.
  const Result<std::string> empty = run_report(parse_ok({"html", "--source-url="}), dir());
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), form + "'')");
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
