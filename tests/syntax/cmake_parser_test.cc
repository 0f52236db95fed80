// Our CMake parser as the syntax index sees it: the three argument forms and comments
// inside and between commands, block commands that record nothing, definition names as
// written, the syntax errors it flags, and what it still yields from a broken file.
#include "syntax/cmake_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "index_text.h"
#include "syntax/syntax_index.h"

namespace quillspan {
namespace {

std::string indexed(std::string_view source) {
  const std::optional<SyntaxIndex> index = index_source(source, Language::cmake);
  return index ? format_index(*index) : "no index";
}

// Parentheses and "#" inside quoted and bracket arguments belong to the argument; comments
// may stand between arguments.
TEST(CmakeParser, ArgumentFormsAndCommentsInsideCommands) {
  const std::string source = R"src(set(A "quoted ) # not a comment" [[bracket ) # too]] B)
set(B [=[ ]] still inside ]=] -DNAME="a b" -DX=\) x\"y)
message(STATUS # a comment between arguments
  #[[ a bracket
      comment ]] "end") # after the command
set(C (nested (parens)) "\
continued")
#[ not a bracket comment
)src";
  EXPECT_EQ(indexed(source), R"(first code line: 1
blank lines:
comment lines: 3 4 5 8
has error: no
item statement 1-1 set(A "quoted ) # not a comment" [[brack…
item statement 2-2 set(B [=[ ]] still inside ]=] -DNAME="a …
item statement 3-5 message(STATUS # a comment between argum…
item statement 6-7 set(C (nested (parens)) "\
)");
}

// A line comment stops before its line break, so the next line stays a code line.
TEST(CmakeParser, LineCommentsEndAtTheirLine) {
  EXPECT_EQ(indexed("# header\r\n#[==[ multi\n]] ]==]\nproject(p)\n"), R"(first code line: 4
blank lines:
comment lines: 1 2 3
has error: no
item statement 4-4 project(p)
)");
}

// Block commands are matched without regard to case and record nothing themselves;
// the name of a definition is its first argument as written, quotes and brackets included.
TEST(CmakeParser, BlocksAndDefinitionNames) {
  const std::string source = R"src(FUNCTION([[bracketed]] ARGS)
  Foreach(x IN ITEMS a b)
    While(c)
      Block()
        break()
      EndBlock()
    EndWhile()
  EndForeach()
ENDFUNCTION()
macro()
  return()
endmacro()
function ("spaced name")
  function(inner)
  endfunction(inner)
endfunction()
)src";
  EXPECT_EQ(indexed(source), R"(first code line: 1
blank lines:
comment lines:
has error: no
def function 1-9 [[bracketed]]
item statement 5-5 break()
item statement 11-11 return()
def function 13-16 "spaced name"
def function 14-15 "spaced name".inner
)");
}

TEST(CmakeParser, FlagsSyntaxErrors) {
  struct Case {
    std::string name;
    std::string source;
    bool has_error;
  };
  const Case cases[] = {
      {"well formed", "if(A)\n  f(x)\nelseif(B)\nelse()\nendif()\n", false},
      {"space before the parenthesis", "f (x)\nf\t(y)\n", false},
      {"byte order mark",
       "\xEF\xBB\xBF"
       "f(x)\n",
       false},
      {"missing closing parenthesis", "f(x\n", true},
      {"unbalanced nested parenthesis", "f((x)\n", true},
      {"stray closing parenthesis", "f(x))\n", true},
      {"unterminated quoted argument", "f(\"x)\n", true},
      {"unterminated bracket argument", "f([[x)\n", true},
      {"unterminated bracket comment", "#[[ x\nf(y)\n", true},
      {"name without arguments", "f\n", true},
      {"parenthesis on the next line", "f\n(x)\n", true},
      {"text where a command should start", "\"x\"\n", true},
      {"function without its end", "function(f)\n  g()\n", true},
      {"macro closed as a function", "macro(m)\nendfunction()\n", true},
      {"end without its block", "endforeach()\n", true},
      {"blocks crossing", "function(f)\nif(A)\nendfunction()\nendif()\n", true},
      {"else outside an if", "else()\n", true},
      {"if without endif", "if(A)\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_cmake(c.source).has_error, c.has_error);
    EXPECT_EQ(index_source(c.source, Language::cmake)->has_error, c.has_error);
  }
}

// With errors the parser still yields what it read: a definition left open ends with its
// last command, and commands after a stray token are still found.
TEST(CmakeParser, BrokenFilesStillYieldTheirCommands) {
  EXPECT_EQ(indexed("function(open)\n  first()\n) stray\n  second(a)\n\n"),
            R"(first code line: 1
blank lines: 5
comment lines:
has error: yes
def function 1-4 open
item statement 2-2 first()
item statement 4-4 second(a)
)");
  EXPECT_EQ(indexed("f(\"never closed)\ng()\n"), R"(first code line: 1
blank lines:
comment lines:
has error: yes
item statement 1-3 f("never closed)
)");
}

}  // namespace
}  // namespace quillspan
