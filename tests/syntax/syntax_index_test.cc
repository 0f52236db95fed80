// The syntax index around the language rules: grammar choice by path, line counting and
// blank lines, syntax errors and the placement variant, statement labels, texts that are
// not valid UTF-8, and trees nested far deeper than a recursive walk could follow.
#include "syntax/syntax_index.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "index_text.h"
#include "syntax/syntax_nodes.h"

#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#define QUILLSPAN_HAS_PTHREAD 1
#endif

namespace quillspan {
namespace {

std::string indexed(std::string_view source, Language language) {
  const std::optional<SyntaxIndex> index = index_source(source, language);
  return index ? format_index(*index) : "no index";
}

TEST(LanguageForPath, ByFileNameAndExtension) {
  struct Case {
    std::string path;
    std::optional<Language> language;
  };
  const Case cases[] = {
      {"src/main.rs", Language::rust},
      {"src/LIB.RS", Language::rust},
      {"tools/gen.py", Language::python},
      {"a.c", Language::cpp},
      {"a.h", Language::cpp},
      {"a.cc", Language::cpp},
      {"a.hh", Language::cpp},
      {"a.cpp", Language::cpp},
      {"a.cxx", Language::cpp},
      {"a.c++", Language::cpp},
      {"a.hpp", Language::cpp},
      {"a.hxx", Language::cpp},
      {"a.h++", Language::cpp},
      {"web/app.js", Language::javascript},
      {"web/app.jsx", Language::javascript},
      {"web/app.mjs", Language::javascript},
      {"web/app.cjs", Language::javascript},
      {"web/app.ts", Language::typescript},
      {"web/app.mts", Language::typescript},
      {"web/app.cts", Language::typescript},
      {"web/app.tsx", Language::tsx},
      {"web/app.d.ts", Language::typescript},
      {"ci/run.sh", Language::bash},
      {"ci/run.bash", Language::bash},
      {"ci/Deploy.PS1", Language::powershell},
      {"ci/mod.psm1", Language::powershell},
      {"ci/mod.psd1", Language::powershell},
      {"conf/app.yml", Language::yaml},
      {"conf/app.yaml", Language::yaml},
      {".github/.config.yaml", Language::yaml},
      {"CMakeLists.txt", Language::cmake},
      {"sub/dir/CMakeLists.txt", Language::cmake},
      {"cmake/warnings.cmake", Language::cmake},
      {"cmake/WARNINGS.CMAKE", Language::cmake},
      {"cmakelists.txt", std::nullopt},
      {"CMAKELISTS.TXT", std::nullopt},
      {"notes.txt", std::nullopt},
      {"README.md", std::nullopt},
      {"guide.markdown", std::nullopt},
      {"spec/model.tla", std::nullopt},
      {".bashrc", std::nullopt},
      {"dir.rs/Makefile", std::nullopt},
      {"trailing.", std::nullopt},
      {"odd.\xFF", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(language_for_path(c.path), c.language);
  }
}

TEST(SyntaxIndexLines, CountsLinesAndFindsBlankOnes) {
  struct Case {
    std::string name;
    std::string source;
    std::string expected;
  };
  const Case cases[] = {
      {"empty text has no lines", "",
       "first code line: none\nblank lines:\ncomment lines:\nhas error: no\n"},
      {"line breaks only", "\n\n",
       "first code line: none\nblank lines: 1 2\ncomment lines:\nhas error: no\n"},
      {"comments and blanks only", "# one\n\n# two\n",
       "first code line: none\nblank lines: 2\ncomment lines: 1 3\nhas error: no\n"},
      {"CRLF lines", "a = 1\r\nb = 2",
       "first code line: 1\nblank lines:\ncomment lines:\nhas error: no\n"
       "item value declaration 1-1 a\nitem value declaration 2-2 b\n"},
      {"last line of spaces and a carriage return", "a = 1\r\n  \r",
       "first code line: 1\nblank lines: 2\ncomment lines:\nhas error: no\n"
       "item value declaration 1-1 a\n"},
      // The grammar itself takes U+3000 for an error.
      {"Unicode white space is blank", "\xE3\x80\x80\t\n# note\n",
       "first code line: none\nblank lines: 1\ncomment lines: 2\nhas error: yes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(indexed(c.source, Language::python), c.expected);
  }
}

TEST(SyntaxIndexLines, EmptyTextInEveryLanguage) {
  for (int code = 0; code <= static_cast<int>(Language::cmake); ++code) {
    const auto language = static_cast<Language>(code);
    SCOPED_TRACE(code);
    // The PowerShell grammar wants at least one statement.
    const std::string error = language == Language::powershell ? "yes" : "no";
    EXPECT_EQ(indexed("", language),
              "first code line: none\nblank lines:\ncomment lines:\nhas error: " + error + "\n");
  }
}

// A broken file still gives an index, flagged, for symbol resolution; placement gets none, for
// the parse's errors, while a clean file of the same language gives placement the same index.
TEST(SyntaxIndexErrors, BrokenFilesAreFlaggedAndRefusedForPlacement) {
  struct Case {
    std::string path;
    std::string broken;
    std::string clean;
  };
  const Case cases[] = {
      {"src/lib.rs", "fn draw( {\n", "fn draw() {}\n"},
      {"tool.py", "def size(:\n    pass\n", "def size():\n    pass\n"},
      {"widget.cc", "int f( {\n", "int f() { return 0; }\n"},
      {"app.js", "function (\n", "function f() {}\n"},
      {"app.ts", "let x: = 1;\n", "let x: number = 1;\n"},
      {"app.tsx", "const a = <div>;\n", "const a = <div />;\n"},
      {"run.sh", "if then fi\n", "if true; then :; fi\n"},
      {"run.ps1", "function {\n", "function Get-X { 1 }\n"},
      {"app.yaml", "a: [1, 2\n", "a: [1, 2]\n"},
      {"CMakeLists.txt", "project(demo\n", "project(demo)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<Language> language = language_for_path(c.path);
    ASSERT_TRUE(language.has_value());

    const std::optional<SyntaxIndex> broken = index_source(c.broken, *language);
    ASSERT_TRUE(broken.has_value());
    EXPECT_TRUE(broken->has_error);
    const PlacementIndex refused = index_for_placement(c.path, c.broken);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), NoIndexReason::parse_errors);

    const std::optional<SyntaxIndex> clean = index_source(c.clean, *language);
    ASSERT_TRUE(clean.has_value());
    EXPECT_FALSE(clean->has_error);
    const PlacementIndex placed = index_for_placement(c.path, c.clean);
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(format_index(*placed), format_index(*clean));
  }
}

// Some malformed texts drive the parser's error recovery into work far beyond their size
// (found by fuzzing: a few KiB of "/&" pairs took seconds, and the time grows much faster than
// the text). Such a parse is cancelled, so the file gives no index; ordinary code of the same
// size is indexed as usual.
TEST(SyntaxIndexErrors, ParseWorkIsBoundedByTheTextSize) {
  std::string pathological;
  for (int i = 0; i < 600; ++i) pathological += "/&";
  for (int i = 0; i < 600; ++i) pathological += "*]";
  EXPECT_FALSE(index_source(pathological, Language::rust).has_value());

  std::string ordinary;
  while (ordinary.size() < pathological.size()) ordinary += "fn f(a: u32) -> u32 { a + 1 }\n";
  const std::optional<SyntaxIndex> index = index_source(ordinary, Language::rust);
  ASSERT_TRUE(index.has_value());
  EXPECT_FALSE(index->has_error);
}

// Few parse operations, but each one rebuilds a growing error node: without a bound on the
// parser's allocations, 16 KiB of this take half a second and 64 KiB fifteen.
TEST(SyntaxIndexErrors, ErrorRecoveryWorkIsBoundedByTheTextSize) {
  const std::string unit("\0n f?){tt}", 10);
  std::string garbage = "function f() {}\n";
  while (garbage.size() < 16 * 1024) garbage += unit;
  EXPECT_FALSE(index_source(garbage, Language::typescript).has_value());

  // A file as large with an ordinary syntax error is still indexed whole.
  const std::string function = "function f(a: number): number { return a + 1; }\n";
  std::string ordinary;
  std::size_t functions = 0;
  for (; ordinary.size() < garbage.size(); ++functions) ordinary += function;
  ordinary += "const broken = ;\n";
  const std::optional<SyntaxIndex> index = index_source(ordinary, Language::typescript);
  ASSERT_TRUE(index.has_value());
  EXPECT_TRUE(index->has_error);
  const auto is_function = [](const CodeItem& item) { return item.kind == ItemKind::function; };
  EXPECT_EQ(std::count_if(index->items.begin(), index->items.end(), is_function), functions);
}

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One step of the parser's error recovery can allocate without bound, with no progress report
// in between (every path of the parse stack is popped and its subtrees copied): 20 KB of this
// text took 4 s and 330 MB to index. The parse is abandoned inside the allocation that passes
// its budget, for the whole-file index and the placement index alike (placement is told that
// the parse went past its limits, not that it met errors); nothing of it stays allocated, and
// the next file is indexed as usual.
TEST(SyntaxIndexErrors, ErrorRecoveryWithinOneParserStepIsBounded) {
  std::string text = "function f() {}\n";
  for (int i = 0; text.size() < 20000; ++i) {
    text += "function g" + std::to_string(i) + "() { return " + std::to_string(i) + "; }\n";
  }
  for (int i = 0; i < 1000; ++i) text += "x=]>";

  const long peak_before = peak_rss_kib();
  const std::size_t in_use_before = mallinfo2().uordblks;
  for (const std::string path : {"a.js", "a.ts", "a.tsx"}) {
    SCOPED_TRACE(path);
    const std::optional<Language> language = language_for_path(path);
    ASSERT_TRUE(language.has_value());
    // Twice: whatever an abandoned parse left behind would add up.
    for (int i = 0; i < 2; ++i) {
      EXPECT_FALSE(index_source(text, *language).has_value());
      const PlacementIndex placed = index_for_placement(path, text);
      ASSERT_FALSE(placed.has_value());
      EXPECT_EQ(placed.error(), NoIndexReason::past_limits);
    }
    EXPECT_TRUE(index_for_placement(path, "function f() {}\n").has_value());
  }
  // The sanitizer's allocator holds freed memory back for a while and keeps no count of
  // what is in use, so there the leak checker stands in for these two.
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(peak_rss_kib() - peak_before, 100 * 1024);
  EXPECT_LT(mallinfo2().uordblks, in_use_before + 1024 * 1024);
#else
  (void)peak_before;
  (void)in_use_before;
#endif
}

// The bash grammar's scanner reads ahead to the end of the text at every NUL byte: 16 KiB of
// them took a second to parse, and the time grows with the square of the size, with next to
// no allocation. The lexer's reading is bounded too, inside the scanner's own loop (a limit,
// for placement); a shell script of the same size is indexed as usual.
TEST(SyntaxIndexErrors, ScannerReadingWithinOneParserStepIsBounded) {
  const std::string nuls(16 * 1024, '\0');
  EXPECT_FALSE(index_source(nuls, Language::bash).has_value());
  const PlacementIndex placed = index_for_placement("run.sh", nuls);
  ASSERT_FALSE(placed.has_value());
  EXPECT_EQ(placed.error(), NoIndexReason::past_limits);

  std::string script;
  while (script.size() < nuls.size()) script += "f() {\n  echo \"$1\" | grep -q x\n}\n";
  const PlacementIndex index = index_for_placement("run.sh", script);
  ASSERT_TRUE(index.has_value());
  EXPECT_FALSE(index->items.empty());
}

// Markdown, TLA+ and an extension that only the manifest maps to a comment syntax.
TEST(SyntaxIndexErrors, PathWithoutGrammarGivesNoIndex) {
  for (const PlacementIndex& index : {index_for_placement("README.md", "# Title\n"),
                                      index_for_placement("spec/model.tla", "---- MODULE m ----\n"),
                                      index_for_placement("deploy.conf", "key = value\n")}) {
    ASSERT_FALSE(index.has_value());
    EXPECT_EQ(index.error(), NoIndexReason::no_grammar);
  }
}

TEST(StatementLabel, FirstLineTrimmedAndCutAfterFortyCharacters) {
  struct Case {
    std::string name;
    std::string text;
    std::string label;
  };
  const std::string forty(40, 'x');
  std::string forty_euros;
  for (int i = 0; i < 40; ++i) forty_euros += "\u20AC";
  const Case cases[] = {
      {"empty", "", ""},
      {"first line only, trimmed", "  \u3000call(a,\n    b)\n", "call(a,"},
      {"carriage return before the break", "x = 1\r\ny = 2", "x = 1"},
      {"exactly forty", forty, forty},
      {"forty-one", forty + "y", forty + "\u2026"},
      {"forty-one after trimming leading blanks", "\t " + forty + "yz", forty + "\u2026"},
      {"forty three-byte characters", forty_euros, forty_euros},
      {"forty-one multi-byte characters", forty_euros + "\xC3\xA9", forty_euros + "\u2026"},
      {"four-byte characters", std::string("\xF0\x9F\x98\x80") + forty,
       "\xF0\x9F\x98\x80" + forty.substr(0, 39) + "\u2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(statement_label(c.text).text(), c.label);
  }
}

TEST(StatementLabel, LabelsItemsInAnIndex) {
  std::string accents;
  for (int i = 0; i < 40; ++i) accents += "\xC3\xA9";
  const std::string cut = accents.substr(0, std::size_t{2} * 33);
  EXPECT_EQ(indexed("print('" + accents + "')\nprint('short')\n", Language::python),
            "first code line: 1\nblank lines:\ncomment lines:\nhas error: no\n"
            "item statement 1-1 print('" +
                cut +
                "\u2026\n"
                "item statement 2-2 print('short')\n");

  // A statement whose line goes on past 40 characters after white space is cut; one whose
  // text ends before anything but white space follows is trimmed.
  const std::string pad(60, ' ');
  EXPECT_EQ(format_items(*index_source("a" + pad + "> f\nd" + pad + "\n", Language::bash)),
            "item statement 1-1 a" + std::string(39, ' ') + "\u2026\n" +
                "item statement 1-1 a\n"
                "item statement 2-2 d\n");
}

// Labels of nodes that start together read the white space after their first 40 characters
// once; the memo of that stretch must give each label the answer its own text gives.
TEST(StatementLabel, RememberedWhiteSpaceGivesEachTextItsOwnLabel) {
  const std::string source = std::string(40, 'x') + std::string(20, ' ') + "y\nz";
  const std::string_view text = source;
  const std::string forty(40, 'x');
  WhiteSpaceMemo memo;
  struct Case {
    const char* what;
    std::string_view text;
    std::string label;
  };
  const Case cases[] = {
      {"the whole line: more follows the white space", text, forty + "\u2026"},
      {"the same start, ending inside the white space", text.substr(0, 50), forty},
      {"the same start, ending at the character after it", text.substr(0, 61), forty + "\u2026"},
      {"one character later, the cut inside the white space", text.substr(1),
       std::string(39, 'x') + " \u2026"},
      {"ending inside it again", text.substr(1, 45), std::string(39, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(statement_label(c.text, &memo).text(), c.label);
    EXPECT_EQ(statement_label(c.text).text(), c.label);
  }
}

// A node whose text is not valid UTF-8 gets the empty name; the rest of the file is named
// as usual.
TEST(SyntaxIndexText, InvalidUtf8GivesEmptyNamesOnlyWhereItLies) {
  EXPECT_EQ(indexed("x = 1\nprint('\xFF')\ny = 2\n", Language::python),
            "first code line: 1\nblank lines:\ncomment lines:\nhas error: no\n"
            "item value declaration 1-1 x\n"
            "item statement 2-2 \n"
            "item value declaration 3-3 y\n");
  EXPECT_EQ(indexed("set(A 1)\nmessage(\"\xC3\")\n", Language::cmake),
            "first code line: 1\nblank lines:\ncomment lines:\nhas error: no\n"
            "item statement 1-1 set(A 1)\n"
            "item statement 2-2 \n");
}

// Runs `body` on a thread with a small stack where threads can be given one, so that a
// walk that recursed once per level would overflow it.
template <typename Body>
void run_on_small_stack(Body body) {
#ifdef QUILLSPAN_HAS_PTHREAD
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, std::size_t{1} << 20), 0);
  pthread_t thread;
  auto trampoline = [](void* argument) -> void* {
    (*static_cast<Body*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, trampoline, &body), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);
#else
  body();
#endif
}

TEST(SyntaxIndexDepth, DeeplyNestedTreesAreWalkedWithoutRecursion) {
  constexpr std::size_t k_depth = 20000;
  const std::string javascript = "function outer() {\n" + std::string(k_depth, '{') + "inner();" +
                                 std::string(k_depth, '}') + "\n}\n";
  std::string cmake = "function(deep)\n";
  for (std::size_t i = 0; i < k_depth; ++i) cmake += "if(A)\n";
  cmake += "message(" + std::string(k_depth, '(') + "x" + std::string(k_depth, ')') + ")\n";
  for (std::size_t i = 0; i < k_depth; ++i) cmake += "endif()\n";
  cmake += "endfunction()\n";

  std::string javascript_index;
  std::string cmake_index;
  run_on_small_stack([&] {
    javascript_index = indexed(javascript, Language::javascript);
    cmake_index = indexed(cmake, Language::cmake);
  });
  EXPECT_EQ(javascript_index,
            "first code line: 1\nblank lines:\ncomment lines:\nhas error: no\n"
            "def function 1-3 outer\n"
            "item statement 2-2 inner();\n");
  const std::string last_line = std::to_string(2 * k_depth + 3);
  EXPECT_EQ(cmake_index,
            "first code line: 1\nblank lines:\ncomment lines:\nhas error: no\n"
            "def function 1-" +
                last_line + " deep\n" + "item statement " + std::to_string(k_depth + 2) + "-" +
                std::to_string(k_depth + 2) + " message" + std::string(33, '(') + "\u2026\n");
}

// Every definition's name is qualified by all that enclose it; held whole, the names of
// 20,000 nested definitions would take the square of that in bytes (gigabytes). The index
// holds each name once, as a view into the text, and builds the whole name on request.
TEST(SyntaxIndexDepth, NamesOfDeeplyNestedDefinitionsGrowWithTheText) {
  constexpr std::size_t k_depth = 20000;
  struct Case {
    const char* what;
    Language language;
    std::string open;
    std::string close;
    std::string innermost;  // the name of the innermost definition
  };
  std::string script_name = "f";
  std::string cpp_name = "a";
  for (std::size_t i = 1; i < k_depth; ++i) {
    script_name += ".f";
    cpp_name += "::a";
  }
  const Case cases[] = {
      {"JavaScript functions", Language::javascript, "function f() {\n", "}\n", script_name},
      {"C++ namespaces", Language::cpp, "namespace a {\n", "}\n", cpp_name},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    for (std::size_t i = 0; i < k_depth; ++i) text += c.open;
    for (std::size_t i = 0; i < k_depth; ++i) text += c.close;
    std::optional<SyntaxIndex> index;
    run_on_small_stack([&] { index = index_source(text, c.language); });
    ASSERT_TRUE(index.has_value());
    ASSERT_EQ(index->items.size(), k_depth);
    std::size_t name_bytes = 0;
    for (const CodeItem& item : index->items) {
      name_bytes += item.name.size();
      // Each name is a view into the text, not a copy.
      EXPECT_TRUE(item.name.data() >= text.data() &&
                  item.name.data() + item.name.size() <= text.data() + text.size());
    }
    EXPECT_EQ(name_bytes, k_depth);
    EXPECT_EQ(qualified_name(*index, index->items.back()), c.innermost);
  }
}

// The YAML scanner keeps one record per indentation level in the parser's fixed-size state
// buffer; past 253 levels its last record used to overrun that buffer and corrupt the parser,
// which crashed on a file of a few hundred nested "- " items.
TEST(SyntaxIndexDepth, DeepYamlIndentationKeepsTheScannerStateInItsBuffer) {
  for (const std::size_t depth :
       {std::size_t{253}, std::size_t{254}, std::size_t{300}, std::size_t{2000}}) {
    SCOPED_TRACE(depth);
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "- ";
    text += "x\n";
    const std::optional<SyntaxIndex> index = index_source(text, Language::yaml);
    ASSERT_TRUE(index.has_value());
    if (depth == 253) {
      EXPECT_FALSE(index->has_error);
    }
  }
}

}  // namespace
}  // namespace quillspan
