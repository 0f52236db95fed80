/*
 * Checks how tag placement is judged. Stages are sorted into classes, and a tag line is attached
 * to an item of a syntax index using hand-built fixtures. Verdicts then become misplaced_tag
 * findings with exact messages. For Markdown, prose decides doc tags. The PlacementRepo fixture
 * writes real files into a temporary directory, and the tests hand judge_placement a ScanResult
 * whose tags are listed by hand instead of scanned. They then check the findings, the list of
 * unjudged files and, for the symbol-resolving variant, the symbol each tag line resolves to.
 */
#include "trace/placement.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "trace/placement_rules.h"
#include "trace/symbols.h"

namespace quillspan {
namespace {

// Items are definitions unless the caller says otherwise. The fixtures pass false for constants
// and statements, so the definitions-only lookup skips those items.
CodeItem item(std::string_view name, std::uint64_t start, std::uint64_t end, ItemKind kind,
              bool definition = true) {
  return CodeItem{.name = name,
                  .start_line = start,
                  .end_line = end,
                  .is_definition = definition,
                  .kind = kind};
}

// Builds the value that a lookup returns: name, start line and kind.
AttachedItem attached(std::string name, std::uint64_t start, ItemKind kind) {
  return AttachedItem{std::move(name), start, kind};
}

// The index of this Rust file, built by hand:
//
//  1  //! Crate banner
//  2  //! more banner
//  3
//  4  use x;
//  5  // a code line follows
//  6  use y;
//  7  // a blank and an attribute line follow
//  8
//  9  #[inline]
// 10  fn alpha() {
// 11      let a = 1;
// 12      // above a constant in the body
// 13      const K: u8 = 2;
// 14      fn beta() {
// 15      }
// 16  }
// 17  fn gamma() {}
// 18  // above a top-level constant
// 19  const TOP: u8 = 3;
// 20  impl W {
// 21      // above a method
// 22      fn draw() {
// 23      }
// 24
// 25      // after the last method
// 26  }
// 27  // trailing comment
SyntaxIndex rust_fixture() {
  SyntaxIndex index;
  index.first_code_line = 4;
  index.items = {
      item("alpha", 10, 16, ItemKind::function),
      item("K", 13, 13, ItemKind::value_declaration, false),
      item("alpha::beta", 14, 15, ItemKind::function),
      item("gamma", 17, 17, ItemKind::function),
      item("TOP", 19, 19, ItemKind::value_declaration, false),
      item("impl W", 20, 26, ItemKind::type_module_or_block),
      item("W::draw", 22, 23, ItemKind::function),
  };
  index.comment_lines = {1, 2, 5, 7, 9, 12, 18, 21, 25, 27};
  index.blank_lines = {3, 8, 24};
  return index;
}

// Value declarations inside value declarations, and items sharing a start line:
//
//  1  const TABLE = {            TABLE (value declaration, 1-4)
//  2    // inside the table
//  3    inner: 1,                 inner (value declaration, 3-3)
//  4  };
//  5  outer/nested on one line    outer (type, 5-6), nested (function, 5-6)
//  6
//  7  // above two items
//  8  first/second                first (function, 8-9), second (statement, 8-8)
SyntaxIndex nesting_fixture() {
  SyntaxIndex index;
  index.first_code_line = 1;
  index.items = {
      item("TABLE", 1, 4, ItemKind::value_declaration, false),
      item("inner", 3, 3, ItemKind::value_declaration, false),
      item("outer", 5, 6, ItemKind::type_module_or_block),
      item("nested", 5, 6, ItemKind::function),
      item("first", 8, 9, ItemKind::function),
      item("second", 8, 8, ItemKind::statement, false),
  };
  index.comment_lines = {2, 7};
  return index;
}

// Classes depend on exact stage names. "Impl" in a different case and "integration" are not
// recognised, so they fall into documentation, just as the custom stage "review" does.
TEST(Placement, StageClassesAndExpectations) {
  struct Case {
    std::string stage;
    StageClass cls;
  };
  const Case cases[] = {
      {"doc", StageClass::documentation},
      {"impl", StageClass::implementation},
      {"unit", StageClass::test},
      {"int", StageClass::test},
      {"review", StageClass::documentation},
      {"Impl", StageClass::documentation},
      {"integration", StageClass::documentation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    EXPECT_EQ(stage_class(c.stage), c.cls);
  }
  // The finding messages below reuse these texts word for word.
  EXPECT_EQ(expectation_text(StageClass::documentation),
            "a documented item or documentation context");
  EXPECT_EQ(expectation_text(StageClass::implementation), "a function, type, or value declaration");
  EXPECT_EQ(expectation_text(StageClass::test),
            "a function, type, module, or block that can hold a test");
}

// REQ-A appears twice, and the later entry's must wins over the earlier could. An empty list gives
// an empty map.
TEST(Placement, PriorityByIdLaterEntryWins) {
  std::vector<Requirement> requirements(3);
  requirements[0].id = "REQ-A";
  requirements[0].priority = Priority::could;
  requirements[1].id = "REQ-B";
  requirements[1].priority = Priority::should;
  requirements[2].id = "REQ-A";
  requirements[2].priority = Priority::must;
  const PriorityMap map = priority_by_id(requirements);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at("REQ-A"), Priority::must);
  EXPECT_EQ(map.at("REQ-B"), Priority::should);
  EXPECT_TRUE(priority_by_id({}).empty());
}

struct AttachCase {
  const char* what;
  std::uint64_t line;
  // A missing value means the line attaches to no item.
  std::optional<AttachedItem> expected;
};

TEST(Placement, AttachmentAmongAllItems) {
  const SyntaxIndex index = rust_fixture();
  const AttachCase cases[] = {
      {"banner line, code before the first item", 1, std::nullopt},
      {"a code line that starts no item lies between", 5, std::nullopt},
      {"blank and attribute lines lie between", 7, attached("alpha", 10, ItemKind::function)},
      {"attribute line directly above", 9, attached("alpha", 10, ItemKind::function)},
      {"first line of a function", 10, attached("alpha", 10, ItemKind::function)},
      {"code line inside a function", 11, attached("alpha", 10, ItemKind::function)},
      {"constant in a body stays with the function", 12, attached("alpha", 10, ItemKind::function)},
      {"first line of a nested function", 14, attached("alpha::beta", 14, ItemKind::function)},
      {"inside a nested function", 15, attached("alpha::beta", 14, ItemKind::function)},
      {"closing line, next function directly below", 16, attached("alpha", 10, ItemKind::function)},
      {"above a top-level constant", 18, attached("TOP", 19, ItemKind::value_declaration)},
      {"above a method inside an impl block", 21, attached("W::draw", 22, ItemKind::function)},
      {"after the last method", 25, attached("impl W", 20, ItemKind::type_module_or_block)},
      {"after everything", 27, std::nullopt},
  };
  for (const AttachCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(find_attached_item(index, c.line), c.expected);
  }

  const SyntaxIndex nesting = nesting_fixture();
  const AttachCase nesting_cases[] = {
      {"value declaration inside a value declaration", 2,
       attached("inner", 3, ItemKind::value_declaration)},
      {"equal starts enclosing: the later (inner) item", 6,
       attached("nested", 5, ItemKind::function)},
      {"equal starts following: the earlier item", 7, attached("first", 8, ItemKind::function)},
  };
  for (const AttachCase& c : nesting_cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(find_attached_item(nesting, c.line), c.expected);
  }
}

TEST(Placement, AttachmentAmongDefinitionsOnly) {
  const SyntaxIndex index = rust_fixture();
  const AttachCase cases[] = {
      {"blank and attribute lines lie between", 7, attached("alpha", 10, ItemKind::function)},
      {"constant is no definition: the function", 12, attached("alpha", 10, ItemKind::function)},
      {"nested function", 15, attached("alpha::beta", 14, ItemKind::function)},
      {"closing line, next function directly below", 16, attached("alpha", 10, ItemKind::function)},
      {"top-level constant, next definition across a code line", 18, std::nullopt},
      {"above a method", 21, attached("W::draw", 22, ItemKind::function)},
      {"after the last method", 25, attached("impl W", 20, ItemKind::type_module_or_block)},
  };
  for (const AttachCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(find_attached_definition(index, c.line), c.expected);
  }

  // Without the value-declaration rule a following definition inside the enclosing one wins
  // whatever its kind; the rule over all items keeps the enclosing function.
  SyntaxIndex kinds;
  kinds.first_code_line = 1;
  // The item f.v takes the default and counts as a definition, so the definitions-only lookup sees
  // it.
  kinds.items = {item("f", 1, 5, ItemKind::function),
                 item("f.v", 3, 3, ItemKind::value_declaration)};
  EXPECT_EQ(find_attached_definition(kinds, 2), attached("f.v", 3, ItemKind::value_declaration));
  EXPECT_EQ(find_attached_item(kinds, 2), attached("f", 1, ItemKind::function));
}

// [unit->REQ-PLACEMENT-CODE]
TEST(Placement, CodeTagVerdicts) {
  const SyntaxIndex index = rust_fixture();
  SyntaxIndex comments_only;
  comments_only.comment_lines = {1, 2, 3};

  // A missing verdict means the tag is accepted.
  const PlacementVerdict not_attached{PlacementVerdictKind::not_attached, std::nullopt};
  const PlacementVerdict comment_header{PlacementVerdictKind::comment_header, std::nullopt};
  const PlacementVerdict wrong_kind_top{PlacementVerdictKind::wrong_kind,
                                        attached("TOP", 19, ItemKind::value_declaration)};
  struct Case {
    const char* what;
    const SyntaxIndex& index;
    std::string stage;
    std::uint64_t line;
    ModuleBannerPolicy banner;
    std::optional<PlacementVerdict> expected;
  };
  const auto reject = ModuleBannerPolicy::reject;
  const auto accept = ModuleBannerPolicy::accept;
  const Case cases[] = {
      {"impl above a function across blank and attribute", index, "impl", 7, reject, std::nullopt},
      {"impl, a code line between", index, "impl", 5, reject, not_attached},
      {"doc, a code line between", index, "doc", 5, accept, not_attached},
      {"impl after everything", index, "impl", 27, accept, not_attached},
      {"impl in the header, reject", index, "impl", 1, reject, comment_header},
      {"impl in the header, accept", index, "impl", 1, accept, std::nullopt},
      {"unit in the header, reject", index, "unit", 2, reject, comment_header},
      {"int in the header, accept", index, "int", 2, accept, std::nullopt},
      {"doc in the header, reject", index, "doc", 1, reject, std::nullopt},
      {"custom stage in the header, reject", index, "review", 1, reject, std::nullopt},
      {"unit above a top-level constant", index, "unit", 18, reject, wrong_kind_top},
      {"int above a top-level constant", index, "int", 18, accept, wrong_kind_top},
      {"impl above a top-level constant", index, "impl", 18, reject, std::nullopt},
      {"doc above a top-level constant", index, "doc", 18, reject, std::nullopt},
      {"unit above a constant in a function body", index, "unit", 12, reject, std::nullopt},
      {"unit on a function's first line", index, "unit", 10, reject, std::nullopt},
      {"unit above a method", index, "unit", 21, reject, std::nullopt},
      {"unit in an impl block after its methods", index, "unit", 25, reject, std::nullopt},
      {"impl in a comments-only file, last line", comments_only, "impl", 3, reject, comment_header},
      {"doc in a comments-only file", comments_only, "doc", 3, reject, std::nullopt},
      {"unit in a comments-only file, accept", comments_only, "unit", 2, accept, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Tag tag{c.stage, "REQ-A", "src/lib.rs", c.line};
    // Every case uses the lookup over all items, so value declarations inside a function body stay
    // with that function.
    EXPECT_EQ(judge_code_tag(ItemLocator(c.index, ItemLocator::Items::all), tag, c.banner),
              c.expected);
  }
}

// [unit->REQ-PLACEMENT-PROSE]
TEST(Placement, ProseTagVerdicts) {
  const std::vector<std::string> none;
  const std::vector<std::string> some{"Some prose."};
  const PlacementVerdict code_stage{PlacementVerdictKind::markdown_code_stage, std::nullopt};
  const PlacementVerdict no_content{PlacementVerdictKind::markdown_no_content, std::nullopt};
  struct Case {
    std::string stage;
    const std::vector<std::string>& content;
    std::optional<PlacementVerdict> expected;
  };
  const Case cases[] = {
      {"impl", some, code_stage},     {"unit", some, code_stage},   {"int", none, code_stage},
      {"doc", none, no_content},      {"review", none, no_content}, {"doc", some, std::nullopt},
      {"review", some, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage + (c.content.empty() ? " without content" : " with content"));
    const Tag tag{c.stage, "REQ-A", "docs/guide.md", 1};
    EXPECT_EQ(judge_prose_tag(tag, c.content), c.expected);
  }
}

TEST(Placement, MarkdownLineContent) {
  struct Case {
    std::string line;
    std::string content;
  };
  // Bracketed spans are removed, including nested ones, and an unclosed bracket drops the rest of
  // its line. A stray closer stays. Comment markers are removed but their inner text is kept. Ends
  // are trimmed while inner spacing stays. For example, "- [ ] write the words" loses "[ ]" and
  // keeps both spaces around it.
  const Case cases[] = {
      {"[doc->REQ-A]", ""},
      {"Some text [doc->REQ-A]", "Some text"},
      {"[doc->REQ-A] [doc->REQ-B]", ""},
      {"- [ ] write the words", "-  write the words"},
      {"[outer [inner] still outer] after", "after"},
      {"prose [unclosed rest of line", "prose"},
      {"[unclosed [doc->REQ-A]", ""},
      {"] stray closer", "] stray closer"},
      {"a]b[c]d", "a]bd"},
      {"<!-- [doc->REQ-A] -->", ""},
      {"<!-- a remark -->", "a remark"},
      {"<!---->", ""},
      {"<!-->", ">"},
      {"\t [doc->REQ-A] \xE3\x80\x80", ""},
      {"caf\xC3\xA9 [doc->REQ-A]", "caf\xC3\xA9"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(markdown_line_content(c.line), c.content);
  }
}

// [unit->REQ-PLACEMENT-PROSE]
TEST(Placement, MarkdownContentLines) {
  struct Case {
    std::string text;
    std::vector<std::string> content;
  };
  // Text is split on newline or CRLF, lines with no content are dropped, and a last line without a
  // newline still counts.
  const Case cases[] = {
      {"", {}},
      {"[doc->REQ-A]\n", {}},
      {"[doc->REQ-A]\r\n\r\n<!-- [doc->REQ-B] -->\r\n", {}},
      {"[doc->REQ-A]\r\n\r\nProse far below.\r\n", {"Prose far below."}},
      {"# Title [doc->REQ-A]\nlast line without newline", {"# Title", "last line without newline"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(markdown_content_lines(c.text), c.content);
  }
}

TEST(Placement, MarkdownPaths) {
  // The manifest maps extra extensions to Markdown, but only to the Markdown kind. The
  // shell-mapped "conf" is not prose, and the raw-byte entry matches no path.
  const std::map<std::string, FileKind> extensions{
      {"note", FileKind::markdown}, {"conf", FileKind::shell}, {"\xFF", FileKind::markdown}};
  struct Case {
    std::string path;
    bool markdown;
  };
  // Extensions match without regard to case. A name that is only ".md", a directory ending in
  // ".md", an empty extension and "mdx" do not count as Markdown.
  const Case cases[] = {
      {"docs/guide.md", true},    {"README.MD", true},
      {"x.Markdown", true},       {"a.b.md", true},
      {"docs/.hidden.md", true},  {"notes/today.note", true},
      {"notes/TODAY.NOTE", true}, {"deploy.conf", false},
      {"page.mdx", false},        {".md", false},
      {"docs.md/file", false},    {"Makefile", false},
      {"README.", false},         {"odd.\xFF", false},
      {"src/lib.rs", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_markdown_path(c.path, extensions), c.markdown);
  }
}

// [unit->REQ-PLACEMENT-CODE]
TEST(Placement, FindingsCarryExactMessages) {
  const Tag unit_tag{"unit", "REQ-B", "src/lib.rs", 18};
  // The tag supplies the id, stage, path and line, and the severity is the priority passed in. The
  // criterion is always "tag-placement", and no revision is suggested.
  const Finding wrong =
      placement_finding(unit_tag, Priority::should,
                        PlacementVerdict{PlacementVerdictKind::wrong_kind,
                                         attached("TOP", 19, ItemKind::value_declaration)});
  EXPECT_EQ(wrong.code, "misplaced_tag");
  EXPECT_EQ(wrong.severity, Priority::should);
  EXPECT_EQ(wrong.requirement_id, "REQ-B");
  EXPECT_EQ(wrong.stage, "unit");
  EXPECT_EQ(wrong.criterion, "tag-placement");
  EXPECT_EQ(wrong.path, "src/lib.rs");
  EXPECT_EQ(wrong.line, 18u);
  EXPECT_EQ(wrong.suggested_revision, std::nullopt);
  // A wrong_kind message names the item, its start line and its kind, then the expected text for
  // the tag's stage class.
  EXPECT_EQ(wrong.message,
            "unit tag attaches to `TOP` at line 19, which is a value declaration; unit evidence "
            "must be a function, type, module, or block that can hold a test");

  struct Case {
    std::string stage;
    PlacementVerdictKind kind;
    std::string message;
  };
  const Case cases[] = {
      {"doc", PlacementVerdictKind::not_attached,
       "doc tag is not attached to an evidence item: a documented item or documentation "
       "context must start on this line or directly below it, separated only by blank, "
       "comment, or attribute lines"},
      {"impl", PlacementVerdictKind::not_attached,
       "impl tag is not attached to an evidence item: a function, type, or value declaration "
       "must start on this line or directly below it, separated only by blank, comment, or "
       "attribute lines"},
      {"int", PlacementVerdictKind::comment_header,
       "int tag sits in the file's comment header, attached to no item; a module banner is "
       "not int evidence (allow it with [placement].module_banner = \"accept\")"},
      {"impl", PlacementVerdictKind::markdown_code_stage,
       "impl tag is in a Markdown file, which carries no code items; only doc and "
       "custom-stage evidence lives in prose"},
      {"review", PlacementVerdictKind::markdown_no_content,
       "review tag has no documentation content around it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Finding finding = placement_finding(Tag{c.stage, "REQ-A", "a.rs", 3}, Priority::must,
                                              PlacementVerdict{c.kind, std::nullopt});
    EXPECT_EQ(finding.message, c.message);
  }
}

// A temporary repository directory, removed with its contents at the end of the test.
class PlacementRepo : public ::testing::Test {
 protected:
  // mkdtemp fills in the X characters in place and creates the directory, so the buffer then holds
  // the real name. A failed assertion here stops the test before any file is written.
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillspan-placement-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload keeps a cleanup failure from throwing out of TearDown.
    std::filesystem::remove_all(m_dir, ignored);
  }

  // Paths are relative to the repository directory, and missing parent directories are created.
  // Binary mode writes CRLF and raw bytes exactly as given.
  void write(const std::string& path, const std::string& text) {
    const std::filesystem::path full = std::filesystem::path(m_dir) / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << text;
  }

  std::string m_dir;
};

// Each requirement has a different priority, so a finding's severity shows which requirement it
// came from. The .note files count as Markdown, and .conf files count as shell.
Manifest placement_manifest() {
  Manifest manifest;
  manifest.requirements.resize(3);
  manifest.requirements[0].id = "REQ-A";
  manifest.requirements[0].priority = Priority::must;
  manifest.requirements[1].id = "REQ-B";
  manifest.requirements[1].priority = Priority::should;
  manifest.requirements[2].id = "REQ-C";
  manifest.requirements[2].priority = Priority::could;
  manifest.extensions = {{"note", FileKind::markdown}, {"conf", FileKind::shell}};
  return manifest;
}

struct ExpectedFinding {
  std::string id;
  std::string stage;
  std::string path;
  std::uint64_t line;
  Priority severity;
  std::string message;
};

void expect_findings(const std::vector<Finding>& actual,
                     const std::vector<ExpectedFinding>& expected) {
  // Checking the size first with ASSERT stops the index loop before it can read past either list.
  // Order matters because elements are compared pairwise.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].message);
    EXPECT_EQ(actual[i].code, "misplaced_tag");
    EXPECT_EQ(actual[i].requirement_id, expected[i].id);
    EXPECT_EQ(actual[i].stage, expected[i].stage);
    EXPECT_EQ(actual[i].path, expected[i].path);
    EXPECT_EQ(actual[i].line, expected[i].line);
    EXPECT_EQ(actual[i].severity, expected[i].severity);
    EXPECT_EQ(actual[i].criterion, "tag-placement");
    EXPECT_EQ(actual[i].message, expected[i].message);
  }
}

// [unit->REQ-PLACEMENT-UNJUDGED]
TEST_F(PlacementRepo, JudgesEveryKindOfFile) {
  write("src/lib.rs",
        "//! Crate banner [impl->REQ-A]\n"  // 1: comment header
        "\n"                                // 2
        "use std::fmt;\n"                   // 3: first code line
        "\n"                                // 4
        "// [impl->REQ-A]\n"                // 5: above alpha
        "\n"                                // 6
        "#[inline]\n"                       // 7
        "pub fn alpha() -> u32 {\n"         // 8
        "    1\n"                           // 9
        "}\n"                               // 10
        "\n"                                // 11
        "// [unit->REQ-A] [int->REQ-B]\n"   // 12: above a constant
        "const LIMIT: u32 = 3;\n"           // 13
        "// [doc->REQ-C] [doc->REQ-Z]\n");  // 14: after everything
  write("app.py", "def broken(:\n    pass  # [impl->REQ-A]\n");
  write("spec.tla", "\\* [impl->REQ-A]\n---- MODULE spec ----\n====\n");
  write("deploy.conf", "# [impl->REQ-A]\nkey = value\n");
  write("docs/guide.md", "[doc->REQ-A]\n<!-- [impl->REQ-B] -->\n");
  write("README.MD", "# Title\n\n[doc->REQ-A]\n");
  write("notes/today.note", "[doc->REQ-C]\n");
  write("bad.rs", "// [impl->REQ-A]\n\xFF\xFE\n");

  ScanResult scan;
  scan.tags = {
      {"unit", "REQ-A", "src/lib.rs", 12},     {"int", "REQ-B", "src/lib.rs", 12},
      {"doc", "REQ-C", "src/lib.rs", 14},      {"doc", "REQ-Z", "src/lib.rs", 14},
      {"impl", "REQ-A", "src/lib.rs", 1},      {"impl", "REQ-A", "src/lib.rs", 5},
      {"impl", "REQ-A", "app.py", 2},          {"impl", "REQ-A", "spec.tla", 1},
      {"impl", "REQ-A", "deploy.conf", 1},     {"doc", "REQ-A", "docs/guide.md", 1},
      {"impl", "REQ-B", "docs/guide.md", 2},   {"doc", "REQ-A", "README.MD", 3},
      {"doc", "REQ-C", "notes/today.note", 1}, {"impl", "REQ-A", "gone.rs", 4},
      {"impl", "REQ-A", "bad.rs", 1},
  };

  Manifest manifest = placement_manifest();
  const PlacementResult result = judge_placement(m_dir, manifest, scan);
  EXPECT_EQ(result.unjudged_files, 3u);
  // The list is sorted by path. The Python file fails to parse, and the shell and TLA+ files have
  // no grammar.
  EXPECT_EQ(result.unjudged, (std::vector<UnjudgedFile>{{"app.py", NoIndexReason::parse_errors},
                                                        {"deploy.conf", NoIndexReason::no_grammar},
                                                        {"spec.tla", NoIndexReason::no_grammar}}));
  expect_findings(
      result.findings,
      {
          {"REQ-A", "doc", "docs/guide.md", 1, Priority::must,
           "doc tag has no documentation content around it"},
          {"REQ-B", "impl", "docs/guide.md", 2, Priority::should,
           "impl tag is in a Markdown file, which carries no code items; only doc and "
           "custom-stage evidence lives in prose"},
          {"REQ-C", "doc", "notes/today.note", 1, Priority::could,
           "doc tag has no documentation content around it"},
          {"REQ-A", "unit", "src/lib.rs", 12, Priority::must,
           "unit tag attaches to `LIMIT` at line 13, which is a value declaration; unit "
           "evidence must be a function, type, module, or block that can hold a test"},
          {"REQ-B", "int", "src/lib.rs", 12, Priority::should,
           "int tag attaches to `LIMIT` at line 13, which is a value declaration; int "
           "evidence must be a function, type, module, or block that can hold a test"},
          {"REQ-C", "doc", "src/lib.rs", 14, Priority::could,
           "doc tag is not attached to an evidence item: a documented item or documentation "
           "context must start on this line or directly below it, separated only by blank, "
           "comment, or attribute lines"},
          {"REQ-A", "impl", "src/lib.rs", 1, Priority::must,
           "impl tag sits in the file's comment header, attached to no item; a module banner "
           "is not impl evidence (allow it with [placement].module_banner = \"accept\")"},
      });

  // Accepting module banners drops only the header finding.
  manifest.placement.module_banner = ModuleBannerPolicy::accept;
  const PlacementResult accepting = judge_placement(m_dir, manifest, scan);
  EXPECT_EQ(accepting.unjudged_files, 3u);
  EXPECT_EQ(accepting.findings.size(), 6u);

  // Not enforced: nothing is read, judged or counted.
  manifest.placement.enforce = PlacementEnforce::off;
  const PlacementResult off = judge_placement(m_dir, manifest, scan);
  EXPECT_TRUE(off.findings.empty());
  EXPECT_EQ(off.unjudged_files, 0u);
  EXPECT_TRUE(off.unjudged.empty());
}

// Each file left without a judgement is listed once, by path in byte-wise order whatever the
// order of its tags, with why: no grammar, errors (from CMake's own parser too), or a parse
// that went past its limits (error recovery that would allocate far beyond the file's size);
// a file that is judged is not listed. The judgement that resolves symbols lists the same.
TEST_F(PlacementRepo, UnjudgedFilesAreListedByPathWithWhy) {
  // This builds more than 20000 bytes of valid functions, then a long malformed tail, so parsing
  // it goes past the limits. That file also has two tags, and it must still be listed only once.
  std::string huge = "// [impl->REQ-A]\nfunction f() {}\n";
  for (int i = 0; huge.size() < 20000; ++i) {
    huge += "function g" + std::to_string(i) + "() { return " + std::to_string(i) + "; }\n";
  }
  for (int i = 0; i < 1000; ++i) huge += "x=]>";
  write("web/huge.js", huge);
  write("CMakeLists.txt", "# [impl->REQ-A]\nproject(demo\n");
  write("Spec.tla", "\\* [impl->REQ-B]\n");
  write("src/ok.rs", "// [impl->REQ-A]\nfn f() {}\n");

  ScanResult scan;
  scan.tags = {{"impl", "REQ-A", "web/huge.js", 1},
               {"impl", "REQ-B", "Spec.tla", 1},
               {"impl", "REQ-A", "src/ok.rs", 1},
               {"impl", "REQ-A", "CMakeLists.txt", 1},
               {"unit", "REQ-C", "web/huge.js", 1}};
  const Manifest manifest = placement_manifest();
  const std::vector<UnjudgedFile> expected = {{"CMakeLists.txt", NoIndexReason::parse_errors},
                                              {"Spec.tla", NoIndexReason::no_grammar},
                                              {"web/huge.js", NoIndexReason::past_limits}};
  // The one judged file, ok.rs, has its impl tag directly above a function, so it gives no
  // finding.
  const PlacementResult plain = judge_placement(m_dir, manifest, scan);
  EXPECT_TRUE(plain.findings.empty());
  EXPECT_EQ(plain.unjudged_files, 3u);
  EXPECT_EQ(plain.unjudged, expected);
  const PlacementResult with_symbols = judge_placement_with_symbols(m_dir, manifest, scan);
  EXPECT_EQ(with_symbols.unjudged_files, 3u);
  EXPECT_EQ(with_symbols.unjudged, expected);
}

// The judgement that also resolves symbols makes the same findings and counts the same files
// from its one whole-file parse, and each tag's symbol is the one `change compile` resolves
// for it; with placement off the symbols are still resolved, and nothing is judged.
TEST_F(PlacementRepo, SymbolsComeWithTheSameJudgement) {
  write("src/account.rs",
        "pub struct Account;\n"                  // 1
        "impl Account {\n"                       // 2
        "    // [impl->REQ-A]\n"                 // 3: above a method
        "    pub fn record_failure(&self) {\n"   // 4
        "        let n = 1; // [unit->REQ-B]\n"  // 5: inside it
        "    }\n"                                // 6
        "}\n"                                    // 7
        "// [unit->REQ-A]\n"                     // 8: above a constant
        "const LIMIT: u32 = 3;\n");              // 9
  write("app.py",
        "class Box:\n"                         // 1
        "    def size(self):\n"                // 2
        "        return 1  # [impl->REQ-A]\n"  // 3
        "def broken(:\n");                     // 4: a syntax error
  write("docs/guide.md", "Prose. [doc->REQ-A]\n");
  write("spec.tla", "\\* [impl->REQ-A]\n");

  ScanResult scan;
  scan.tags = {
      {"impl", "REQ-A", "src/account.rs", 3}, {"unit", "REQ-B", "src/account.rs", 5},
      {"unit", "REQ-A", "src/account.rs", 8}, {"impl", "REQ-A", "app.py", 3},
      {"doc", "REQ-A", "docs/guide.md", 1},   {"impl", "REQ-A", "spec.tla", 1},
      {"impl", "REQ-Z", "src/account.rs", 3},
  };
  Manifest manifest = placement_manifest();

  const PlacementResult plain = judge_placement(m_dir, manifest, scan);
  // Only the symbol-resolving variant fills in symbols.
  const PlacementResult with_symbols = judge_placement_with_symbols(m_dir, manifest, scan);
  EXPECT_TRUE(plain.symbols.empty());
  EXPECT_EQ(with_symbols.unjudged_files, plain.unjudged_files);
  EXPECT_EQ(with_symbols.unjudged_files, 2u);  // app.py (syntax error), spec.tla (no grammar)
  EXPECT_EQ(with_symbols.unjudged, plain.unjudged);
  ASSERT_EQ(with_symbols.findings.size(), plain.findings.size());
  ASSERT_EQ(plain.findings.size(), 1u);  // the unit tag above LIMIT
  for (std::size_t i = 0; i < plain.findings.size(); ++i) {
    EXPECT_EQ(with_symbols.findings[i].message, plain.findings[i].message);
    EXPECT_EQ(with_symbols.findings[i].line, plain.findings[i].line);
  }

  // The symbols agree with change compile's resolution, errors in the file tolerated.
  ChangeContract contract;
  for (const auto& [path, lines] : std::map<std::string, std::vector<std::uint64_t>>{
           {"app.py", {3}}, {"src/account.rs", {3, 5, 8}}}) {
    ContextFile file;
    file.path = path;
    for (const std::uint64_t line : lines) {
      file.tags.push_back(TagAnnotation{"REQ-A", "impl", std::nullopt, line});
    }
    contract.context_files.push_back(std::move(file));
  }
  resolve_tag_symbols(m_dir, manifest.roots, scan.discovery, contract);
  const TagSymbolMap expected = {
      {"app.py", {{3, "Box.size"}}},
      {"src/account.rs", {{3, "Account::record_failure"}, {5, "Account::record_failure"}}},
  };
  EXPECT_EQ(with_symbols.symbols, expected);
  for (const ContextFile& file : contract.context_files) {
    for (const TagAnnotation& tag : file.tags) {
      SCOPED_TRACE(file.path + ":" + std::to_string(tag.line));
      // A line missing from the map counts as no symbol. It must match what resolve_tag_symbols
      // set for that tag.
      const auto in_file = with_symbols.symbols.find(file.path);
      std::optional<std::string> resolved;
      if (in_file != with_symbols.symbols.end() && in_file->second.contains(tag.line)) {
        resolved = in_file->second.at(tag.line);
      }
      EXPECT_EQ(resolved, tag.enclosing_symbol);
    }
  }

  // Placement off: the symbols without any judgement.
  manifest.placement.enforce = PlacementEnforce::off;
  const PlacementResult off = judge_placement_with_symbols(m_dir, manifest, scan);
  EXPECT_TRUE(off.findings.empty());
  EXPECT_EQ(off.unjudged_files, 0u);
  EXPECT_EQ(off.symbols, expected);
}

// Placement reads only what the scanner reads: a regular file reached without a link below
// the scan root (here the repository itself). A walked file whose name is not UTF-8 is named
// with U+FFFD, and a link may carry exactly that name; through it, placement once judged (and
// named in its messages) the items of a file outside the repository. Links, links among the
// directories above and FIFOs are neither judged nor counted, and a FIFO does not block the
// read.
TEST_F(PlacementRepo, LinksAndSpecialFilesAreNeitherJudgedNorCounted) {
  // The outside directory is a sibling of the repository, so the links point out of the scan root.
  // Another test's TearDown removes only the repository, so this directory is removed by hand.
  const std::filesystem::path outside = std::filesystem::path(m_dir + "-outside");
  std::filesystem::create_directories(outside / "dir");
  std::ofstream(outside / "secret.rs") << "// [unit->REQ-A]\nconst SECRET: u32 = 1;\n";
  std::ofstream(outside / "dir/secret.rs") << "// [unit->REQ-A]\nconst SECRET: u32 = 1;\n";
  write("src/real.rs", "// [unit->REQ-A]\nconst VISIBLE: u32 = 1;\n");
  std::filesystem::create_directories(std::filesystem::path(m_dir) / "src");
  std::filesystem::create_symlink(outside / "secret.rs",
                                  std::filesystem::path(m_dir) / "src/link.rs");
  std::filesystem::create_symlink(outside / "dir", std::filesystem::path(m_dir) / "linked");
  // A FIFO with no writer would block a plain read of it, and the test then hangs rather than
  // failing.
  ASSERT_EQ(::mkfifo((std::filesystem::path(m_dir) / "src/pipe.rs").c_str(), 0644), 0);

  ScanResult scan;
  scan.tags = {{"unit", "REQ-A", "src/link.rs", 1},
               {"unit", "REQ-A", "linked/secret.rs", 1},
               {"unit", "REQ-A", "src/pipe.rs", 1},
               {"unit", "REQ-A", "src/real.rs", 1}};
  const PlacementResult result = judge_placement(m_dir, placement_manifest(), scan);
  std::error_code ignored;
  // It is removed right after judging, before any assertion, so a failing expectation does not
  // leave it behind.
  std::filesystem::remove_all(outside, ignored);
  expect_findings(result.findings,
                  {{"REQ-A", "unit", "src/real.rs", 1, Priority::must,
                    "unit tag attaches to `VISIBLE` at line 2, which is a value declaration; unit "
                    "evidence must be a function, type, module, or block that can hold a test"}});
  // Only real.rs was read, and it was judged, so the links and the FIFO add nothing to the count.
  EXPECT_EQ(result.unjudged_files, 0u);
}

TEST_F(PlacementRepo, ProseAnywhereSatisfiesDocTagsAndUndeclaredTagsAreIgnored) {
  // The prose lies four lines below the tag and still counts as content. In the checkbox line,
  // text remains after the brackets are removed.
  write("docs/far.md", "[doc->REQ-A]\n\n\n\nOne line of prose, far below.\n");
  write("docs/checkbox.markdown", "- [x] done and described [doc->REQ-A]\n");
  // Only an undeclared tag: the file is never judged, so it is not counted either.
  write("broken.py", "def broken(:\n    pass  # [impl->REQ-Z]\n");

  ScanResult scan;
  scan.tags = {{"doc", "REQ-A", "docs/far.md", 1},
               {"doc", "REQ-A", "docs/checkbox.markdown", 1},
               {"impl", "REQ-Z", "broken.py", 2}};
  // The only tag in broken.py names an undeclared id, so the file is never parsed and its syntax
  // error is never counted.
  const PlacementResult result = judge_placement(m_dir, placement_manifest(), scan);
  EXPECT_TRUE(result.findings.empty());
  EXPECT_EQ(result.unjudged_files, 0u);
}

}  // namespace
}  // namespace quillspan
