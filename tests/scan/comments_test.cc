// Comment syntaxes and tag rules, checked through scan_text: each case is a file text and
// the tags and parse errors it must yield, in record order.
#include "scan/comments.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "reference_segments.h"
#include "scan/scan_file.h"

namespace quillspan {
namespace {

const StageSet& stages() {
  static const StageSet set{"doc", "impl", "unit", "int", "review"};
  return set;
}

// "tags: L:stage->id ...; errors: L ..." for the records of `result`.
std::string describe(const ScanResult& result) {
  std::string out = "tags:";
  for (const Tag& tag : result.tags) {
    out += " " + std::to_string(tag.line) + ":" + tag.stage + "->" + tag.id;
  }
  out += "; errors:";
  for (const TagParseError& error : result.parse_errors) out += " " + std::to_string(error.line);
  return out;
}

struct Case {
  const char* name;
  CommentSyntax syntax;
  std::string text;
  std::string expected;
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanResult result;
    const std::string path = "dir/file";
    scan_text(c.text, c.syntax, path, stages(), result);
    EXPECT_EQ(describe(result), c.expected);
    for (const Tag& tag : result.tags) EXPECT_EQ(tag.path, path);
    for (const TagParseError& error : result.parse_errors) EXPECT_EQ(error.path, path);
  }
}

// [unit->REQ-SCAN-COMMENTS]
TEST(CommentSyntaxTest, CLike) {
  const auto c = CommentSyntax::c_like;
  run_cases({
      {"line comment", c, "fn a() {} // [impl->REQ-CORE-1]", "tags: 1:impl->REQ-CORE-1; errors:"},
      {"no comment", c, "let a = [impl->REQ-A];", "tags:; errors:"},
      {"// inside a string", c, "let s = \"// [impl->REQ-A]\";", "tags:; errors:"},
      {"quote between single quotes", c, "let c = '\"'; // [impl->REQ-A]", "tags:; errors:"},
      {"block over three lines", c,
       "fn a() {}\nlet x = 1;\n/* [doc->REQ-A]\n   [impl->REQ-A]\n   [unit->REQ-A] */ let y = "
       "[int->REQ-B]; // [int->REQ-A]\n[doc->REQ-C]",
       "tags: 3:doc->REQ-A 4:impl->REQ-A 5:unit->REQ-A 5:int->REQ-A; errors:"},
      {"two blocks on a line, code between", c,
       "/* [doc->REQ-A] */ x [unit->REQ-C] /* [impl->REQ-B] */",
       "tags: 1:doc->REQ-A 1:impl->REQ-B; errors:"},
      {"/*/ does not close", c, "/*/ [impl->REQ-A]\nx */ [doc->REQ-B] // [unit->REQ-C]",
       "tags: 1:impl->REQ-A 2:unit->REQ-C; errors:"},
      {"block comments do not nest", c, "/* /* */ [doc->REQ-B] // [impl->REQ-A]",
       "tags: 1:impl->REQ-A; errors:"},
      {"a tag split by the block end", c, "/* [impl->REQ- */ A]", "tags:; errors:"},
      {"escaped quote keeps the string open", c, "\"a \\\" // [impl->REQ-A]\"", "tags:; errors:"},
      {"escaped backslash ends before the quote", c, "\"a\\\\\" // [impl->REQ-A]",
       "tags: 1:impl->REQ-A; errors:"},
      {"backslash at the end of a line", c, "\"a\\\n// [impl->REQ-A]",
       "tags: 2:impl->REQ-A; errors:"},
      {"open string does not carry over", c, "x = \"open\n// [impl->REQ-A]",
       "tags: 2:impl->REQ-A; errors:"},
      {"/* inside a string", c, "s = \"/*\"; // [impl->REQ-A]\n[doc->REQ-B]",
       "tags: 1:impl->REQ-A; errors:"},
      {"backquotes mean nothing", c, "`x // [impl->REQ-A]`", "tags: 1:impl->REQ-A; errors:"},
      {"unterminated block runs to the end", c, "/*\n[doc->REQ-A]\n\n[impl->REQ-B]",
       "tags: 2:doc->REQ-A 4:impl->REQ-B; errors:"},
      {"block end then string then comment", c,
       "/* a\n*/ s = \"//\"; /* [doc->REQ-A] */ // [impl->REQ-B]",
       "tags: 2:doc->REQ-A 2:impl->REQ-B; errors:"},
  });
}

// [unit->REQ-SCAN-COMMENTS]
TEST(CommentSyntaxTest, Python) {
  const auto p = CommentSyntax::python;
  run_cases({
      {"one-line docstring", p, "def f():\n    \"\"\"[doc->REQ-A]\"\"\"\n",
       "tags: 2:doc->REQ-A; errors:"},
      {"three-line docstring", p, "\"\"\"\nSee [impl->REQ-A].\n\"\"\" x = [unit->REQ-B]",
       "tags: 2:impl->REQ-A; errors:"},
      {"closing line keeps its own text", p, "'''\n[impl->REQ-A] ''' [doc->REQ-B] # [unit->REQ-C]",
       "tags: 2:impl->REQ-A 2:unit->REQ-C; errors:"},
      {"hash comment", p, "x = 1  # [impl->REQ-A]", "tags: 1:impl->REQ-A; errors:"},
      {"hash inside an ordinary string", p, "s = \"# [impl->REQ-A]\"",
       "tags: 1:impl->REQ-A; errors:"},
      {"ordinary strings are code", p, "s = \"[impl->REQ-A]\"", "tags:; errors:"},
      {"other quote does not close", p,
       "\"\"\"x''' [doc->REQ-A]\n'''[impl->REQ-A]\"\"\" [unit->REQ-A]",
       "tags: 1:doc->REQ-A 2:impl->REQ-A; errors:"},
      {"second triple quote on a line", p, "a = \"\"\"x\"\"\" + '''[doc->REQ-A]\n[impl->REQ-B]'''",
       "tags: 1:doc->REQ-A 2:impl->REQ-B; errors:"},
      {"hash before a triple quote", p, "# [impl->REQ-A] \"\"\"\n[doc->REQ-B]",
       "tags: 1:impl->REQ-A; errors:"},
      {"triple quote before a hash", p, "\"\"\" # \"\"\" [doc->REQ-B]", "tags:; errors:"},
      {"four quotes open and stay open", p, "\"\"\"\"\n[impl->REQ-A]",
       "tags: 2:impl->REQ-A; errors:"},
  });
}

// [unit->REQ-SCAN-COMMENTS]
TEST(CommentSyntaxTest, HashTlaAndMarkdown) {
  run_cases({
      {"yaml hash in quotes", CommentSyntax::hash, "name: \"# [impl->REQ-A]\"",
       "tags: 1:impl->REQ-A; errors:"},
      {"no hash", CommentSyntax::hash, "key: [impl->REQ-A]", "tags:; errors:"},
      {"first hash starts the comment", CommentSyntax::hash, "x # a # [unit->REQ-A]",
       "tags: 1:unit->REQ-A; errors:"},
      {"tla line comment", CommentSyntax::tla, "Init == x = 0 \\* [impl->REQ-A]",
       "tags: 1:impl->REQ-A; errors:"},
      {"tla block comment is not searched", CommentSyntax::tla, "(* [impl->REQ-A] *)",
       "tags:; errors:"},
      {"tla lone backslash", CommentSyntax::tla, "x \\ y \\* [doc->REQ-A]",
       "tags: 1:doc->REQ-A; errors:"},
      {"markdown anywhere, fences too", CommentSyntax::markdown,
       "Text [doc->REQ-A] here.\n```rust\nfn x() {} [impl->REQ-A]\n```",
       "tags: 1:doc->REQ-A 3:impl->REQ-A; errors:"},
      {"crlf line endings", CommentSyntax::c_like,
       "// [impl->REQ-A]\r\n/*\r\n[doc->REQ-B]\r\n*/ x\r\n// [unit->REQ-C]\r\n",
       "tags: 1:impl->REQ-A 3:doc->REQ-B 5:unit->REQ-C; errors:"},
      {"empty text", CommentSyntax::markdown, "", "tags:; errors:"},
  });
}

// The one-pass scanner must cut the same segments as the rules applied line by line; texts
// are built from the pieces that the rules react to.
TEST(CommentSyntaxTest, OnePassScannerAgreesWithTheLineRules) {
  using Segments = std::vector<std::pair<std::uint64_t, std::string>>;
  class Collector final : public SegmentSink {
   public:
    void segment(std::uint64_t line, std::string_view segment) override {
      if (segment.find('[') != std::string_view::npos) found.emplace_back(line, segment);
    }
    Segments found;
  };
  const std::vector<std::string> pieces = {"/",          "*",      "\"",   "\\", "'",
                                           "#",          "\n",     "\r\n", "\r", "[",
                                           "]",          "a",      " ",    "`",  "[impl->REQ-A]",
                                           "[x->REQ-B]", "\"\"\"", "'''",  "//", "/*",
                                           "*/",         "\\*",    "(*",   "*)"};
  const CommentSyntax syntaxes[] = {CommentSyntax::c_like, CommentSyntax::python,
                                    CommentSyntax::hash, CommentSyntax::tla,
                                    CommentSyntax::markdown};
  std::mt19937 random(20240601);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const std::size_t count = random() % 40;
    for (std::size_t i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    for (const CommentSyntax syntax : syntaxes) {
      Collector fast;
      for_each_comment_segment(text, syntax, fast);
      Segments expected;
      for (const auto& [line, segment] : testing::reference_segments(text, syntax)) {
        if (segment.find('[') != std::string_view::npos) expected.emplace_back(line, segment);
      }
      ASSERT_EQ(fast.found, expected) << "syntax " << static_cast<int>(syntax) << " text:\n"
                                      << text;
    }
  }
}

// [unit->REQ-SCAN-MALFORMED]
TEST(TagRulesTest, CandidatesShapesAndValidity) {
  const auto md = CommentSyntax::markdown;
  run_cases({
      {"white space around the arrow", md, "[impl -> REQ-A]", "tags:; errors: 1"},
      {"lower-case id", md, "[impl->req-a]", "tags:; errors: 1"},
      {"empty group at the end", md, "[impl->REQ-]", "tags:; errors: 1"},
      {"double hyphen", md, "[impl->REQ--A]", "tags:; errors: 1"},
      {"second arrow", md, "[impl->REQ-A->B]", "tags:; errors: 1"},
      {"unknown stage", md, "[nostage->REQ-A]", "tags:; errors: 1"},
      {"no REQ- prefix", md, "[impl->REQX]", "tags:; errors: 1"},
      {"underscore in the id", md, "[impl->REQ-A_B]", "tags:; errors: 1"},
      {"blank before the stage", md, "[ impl->REQ-A]", "tags:; errors: 1"},
      {"no-break space before the stage", md, "[\xC2\xA0impl->REQ-A]", "tags:; errors: 1"},
      {"em space after the id", md, "[impl->REQ-A\xE2\x80\x83]", "tags:; errors: 1"},
      {"custom stage", md, "[review->REQ-A]", "tags: 1:review->REQ-A; errors:"},
      {"several groups", md, "[impl->REQ-A1-B2-3]", "tags: 1:impl->REQ-A1-B2-3; errors:"},
      {"one parse error per line, valid tag kept", md,
       "[impl->REQ-] [impl->REQ--A] [doc->REQ-A]\n[x->REQ-A]", "tags: 1:doc->REQ-A; errors: 1 2"},
      {"innermost [ wins", md, "[see [impl->REQ-A]]", "tags: 1:impl->REQ-A; errors:"},
      {"[[ before a tag", md, "[[impl->REQ-A]", "tags: 1:impl->REQ-A; errors:"},
      {"not tag-shaped", md,
       "[REQ-A] [a] [Impl->REQ-A] [x] [REQ-1->impl] [->REQ-1] [] [link](http://x->y) "
       "[_a->REQ-A] [1a->REQ-A] [a\xC2\xA0x->REQ-A]",
       "tags:; errors:"},
      {"no closing bracket", md, "[impl->REQ-A", "tags:; errors:"},
      {"closing bracket first", md, "] [impl->REQ-A]", "tags: 1:impl->REQ-A; errors:"},
      {"same tag twice on a line", md, "[impl->REQ-A] [unit->REQ-A] [impl->REQ-A]",
       "tags: 1:impl->REQ-A 1:unit->REQ-A; errors:"},
      {"same tag on two lines", md, "[impl->REQ-A]\n[impl->REQ-A]",
       "tags: 1:impl->REQ-A 2:impl->REQ-A; errors:"},
      {"once per line across segments", CommentSyntax::c_like,
       "/* [doc->REQ-A] [x->REQ-A] */ // [doc->REQ-A] [impl->REQ-] [impl->REQ-B]",
       "tags: 1:doc->REQ-A 1:impl->REQ-B; errors: 1"},
  });
}

// A line of many distinct tags (past the point where the line's tags are hashed), each
// repeated, records each once in first-seen order; the next lines start afresh. Found by the
// hostile-repository runs: a line of ten thousand tags took quadratic time.
TEST(TagRulesTest, ManyDistinctTagsOnOneLineAreEachRecordedOnce) {
  constexpr int k_count = 20000;
  std::string line;
  std::string once;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < k_count; ++i) {
      const std::string id = "REQ-T-" + std::to_string(i);
      line += "[impl->" + id + "] [doc->" + id + "] ";
      if (round == 0) once += " L:impl->" + id + " L:doc->" + id;
    }
  }
  ScanResult result;
  scan_text(line + "\n" + line + "\n[impl->REQ-T-0] [impl->REQ-T-0]", CommentSyntax::markdown,
            "dir/file", stages(), result);
  std::string expected = "tags:";
  for (const char* number : {"1", "2"}) {
    std::string numbered = once;
    for (std::size_t at = numbered.find('L'); at != std::string::npos;
         at = numbered.find('L', at + 1)) {
      if (numbered[at + 1] == ':') numbered.replace(at, 1, number);
    }
    expected += numbered;
  }
  expected += " 3:impl->REQ-T-0; errors:";
  EXPECT_EQ(describe(result), expected);
}

TEST(TagRulesTest, TagShapeAndIdPredicates) {
  EXPECT_TRUE(is_tag_shaped("a->"));
  EXPECT_TRUE(is_tag_shaped("\t a-b_9 ->x"));
  EXPECT_FALSE(is_tag_shaped("a-b"));
  EXPECT_FALSE(is_tag_shaped(" ->REQ-A"));
  for (const char* id : {"REQ-A", "REQ-1", "REQ-AB-12-C"}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(is_requirement_id(id));
  }
  for (const char* id : {"REQ-", "REQ", "REQ-A-", "REQ--A", "REQ-a", "req-A", "REQ-A B", ""}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(is_requirement_id(id));
  }
}

}  // namespace
}  // namespace quillspan
