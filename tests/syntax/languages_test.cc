// One realistic source file per language, indexed and compared whole: items with their
// names, kinds, spans and definition flags, the comment and blank lines and the first code
// line.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "index_text.h"
#include "syntax/syntax_index.h"

namespace quillspan {
namespace {

// `expected` starts with a line break so that it can open on its own line.
void expect_index(std::string_view source, Language language, std::string_view expected) {
  // index_source gives no value when it yields no index at all; the assertion then ends the test
  // before the dereference below.
  const std::optional<SyntaxIndex> index = index_source(source, language);
  ASSERT_TRUE(index.has_value());
  // Drops the line break that opens every raw expectation below, so the first compared line is the
  // "first code line" one.
  EXPECT_EQ(format_index(*index), expected.substr(1));
}

// Attributes and doc comments count as comment lines; a doc comment takes its line break, so
// the line after it is a comment line too. Implementation blocks qualify their methods,
// modules and traits do not.
TEST(LanguageIndex, Rust) {
  const std::string source = R"src(#![allow(dead_code)]
//! Widgets and their drawing.

use std::fmt;
pub use crate::canvas::Canvas;

/// How wide a widget may grow.
pub const MAX_WIDTH: u32 = 640;
static mut COUNTER: u64 = 0;
type Pixels = u32;

macro_rules! log_draw {
    ($name:expr) => { println!("draw {}", $name) };
}

#[derive(Debug)]
pub struct Widget {
    width: Pixels,
}

pub trait Draw {
    fn draw(&self, canvas: &mut Canvas);
}

impl Draw for Widget {
    fn draw(&self, canvas: &mut Canvas) {
        log_draw!("widget");
        canvas.fill(self.width);
    }
}

mod shapes {
    pub enum Shape { Circle, Square }

    fn area() -> u32 { 0 }
}

extern "C" {
    fn abs(x: i32) -> i32;
}

fn outer() {
    fn inner() {}
    inner();
}

thread_local!(static DEPTH: u32 = 0);
)src";
  expect_index(source, Language::rust, R"(
first code line: 4
blank lines: 3 6 11 15 20 24 31 34 37 41 46
comment lines: 1 2 3 7 8 16
has error: no
item value declaration 5-5 pub use crate::canvas::Canvas;
item value declaration 8-8 MAX_WIDTH
item value declaration 9-9 COUNTER
item value declaration 10-10 Pixels
item function 12-14 log_draw
item type, module, or block 17-19 Widget
item type, module, or block 21-23 Draw
def type, module, or block 25-30 impl Widget
def function 26-29 Widget::draw
item type, module, or block 32-36 shapes
item type, module, or block 33-33 Shape
def function 35-35 area
item type, module, or block 38-40 extern "C" {
def function 42-45 outer
def function 43-43 outer::inner
item statement 47-47 thread_local!(static DEPTH: u32 = 0)
)");
}

// Decorated definitions start on their decorator; only top-level statements are items.
TEST(LanguageIndex, Python) {
  const std::string source = R"src("""Shipping boxes."""
import logging

# Largest size we ship.
LIMIT = 40
log = logging.getLogger(__name__)


class Box:
    """A box."""

    def __init__(self, width):
        self.width = width

    @property
    def size(self):
        return self.width * 2

    class Lid:
        def close(self):
            pass


@cache
def build(n):
    def helper():
        return n
    return Box(helper())


if __name__ == "__main__":
    print(build(3).size)
for item in range(2):
    print(item)
logging.basicConfig(level=logging.INFO, format="%(asctime)s %(message)s")
)src";
  expect_index(source, Language::python, R"(
first code line: 1
blank lines: 3 7 8 11 14 18 22 23 29 30
comment lines: 4
has error: no
item value declaration 5-5 LIMIT
item value declaration 6-6 log
def type, module, or block 9-21 Box
def function 12-13 Box.__init__
def function 15-17 Box.size
def type, module, or block 19-21 Box.Lid
def function 20-21 Box.Lid.close
def function 24-28 build
def function 26-27 build.helper
item statement 31-32 if __name__ == "__main__":
item statement 33-34 for item in range(2):
item statement 35-35 logging.basicConfig(level=logging.INFO, …
)");
}

// A template starts on its template head, forward declarations and declarations in
// function bodies record nothing, out-of-class definitions keep their qualified declarator,
// and a function returning a reference is a definition like any other.
TEST(LanguageIndex, Cpp) {
  const std::string source = R"src(// Widgets drawn on a canvas.
#include <string>

#define MAX_WIDTH 640
#define SQUARE(x) ((x) * (x))

namespace ui {

struct Canvas;

/* A drawable widget. */
template <typename T>
class Widget {
 public:
  void draw();
  int width() const { return m_width; }

 private:
  int m_width = 0;
};

enum class Color { red, green };
using Pixels = int;
typedef unsigned long Count;
static int g_widgets = 0;

void Widget::draw() {
  int local = SQUARE(m_width);
  (void)local;
}

std::string& label_for(int id) {
  static std::string label;
  return label;
}

}  // namespace ui

extern "C" {
int ui_count(void);
}

int main() { return ui::g_widgets; }
)src";
  // Each #define span ends on the next line, as the directive takes its line break (4-5, 5-6).
  // Only definitions carry enclosing names here: ui::Widget and ui::label_for do, while the enum,
  // alias and variables inside ui do not. Declarations without a taken name are labelled by their
  // text.
  expect_index(source, Language::cpp, R"(
first code line: 2
blank lines: 3 6 8 10 17 21 26 31 36 38 42
comment lines: 1 11 37
has error: no
item value declaration 4-5 MAX_WIDTH
item value declaration 5-6 SQUARE
def type, module, or block 7-37 ui
def type, module, or block 12-20 ui::Widget
def function 16-16 ui::Widget::width
item type, module, or block 22-22 Color
item value declaration 23-23 Pixels
item value declaration 24-24 typedef unsigned long Count;
item value declaration 25-25 static int g_widgets = 0;
def function 27-30 ui::Widget::draw
def function 32-35 ui::label_for
item type, module, or block 39-41 extern "C" {
item value declaration 40-40 int ui_count(void);
def function 43-43 main
)");
}

// Function values make definitions spanning the declaration; plain variables count only at
// the top level; expression statements count at any depth.
TEST(LanguageIndex, JavaScript) {
  const std::string source = R"src(// Widget helpers.
import { draw } from "./canvas.js";

export const LIMIT = 40;
let counter = 0;

const scale = (x) => x * 2;
var later = function () {
  let hidden = 1;
  return hidden;
};

function* ids() {
  yield 1;
}

class Widget {
  @logged
  draw() {
    counter += 1;
  }
}

export function render(w) {
  const size = scale(w);
  w.draw(size);
}

render(new Widget());
)src";
  // Expression statements appear at every depth: yield 1 inside ids and counter += 1 inside the
  // class method follow their enclosing definitions in walk order.
  expect_index(source, Language::javascript, R"(
first code line: 2
blank lines: 3 6 12 16 23 28
comment lines: 1 18
has error: no
item value declaration 4-4 LIMIT
item value declaration 5-5 counter
def function 7-7 scale
def function 8-11 later
def function 13-15 ids
item statement 14-14 yield 1;
def type, module, or block 17-22 Widget
def function 18-21 Widget.draw
item statement 20-20 counter += 1;
def function 24-27 render
item statement 26-26 w.draw(size);
item statement 29-29 render(new Widget());
)");
}

// Abstract classes are plain items and do not qualify their members; a namespace is both an
// expression statement and a module item.
TEST(LanguageIndex, TypeScript) {
  const std::string source = R"src(/** Shapes. */
interface Shape {
  area(): number;
}

type Pixels = number;
enum Color { Red, Green }
declare const VERSION: string;

namespace geometry {
  export const ORIGIN = 0;
}

abstract class Base {
  abstract size(): number;
  describe() {
    return "base";
  }
}

export class Square extends Base implements Shape {
  constructor(private side: number) {
    super();
  }
  size() { return this.side; }
  area(): number { return this.side ** 2; }
}
)src";
  // The interface Shape is a definition, Base is a plain item so describe keeps its bare name, and
  // Square qualifies its constructor and methods. The namespace gives two items on the same span,
  // statement first, and the enum Color is a value declaration here, unlike in C++.
  expect_index(source, Language::typescript, R"(
first code line: 2
blank lines: 5 9 13 20
comment lines: 1
has error: no
def type, module, or block 2-4 Shape
item value declaration 6-6 Pixels
item value declaration 7-7 Color
item value declaration 8-8 declare const VERSION: string;
item statement 10-12 namespace geometry {
item type, module, or block 10-12 geometry
item type, module, or block 14-19 Base
def function 16-18 describe
def type, module, or block 21-27 Square
def function 22-24 Square.constructor
item statement 23-23 super();
def function 25-25 Square.size
def function 26-26 Square.area
)");
}

// JSX expressions are ordinary expressions of the TSX grammar.
TEST(LanguageIndex, Tsx) {
  const std::string source = R"src(// A label component.
import React from "react";

type Props = { text: string };

export const Label = ({ text }: Props) => <span className="label">{text}</span>;

export function Panel(props: Props) {
  const inner = <Label text={props.text} />;
  return <div>{inner}</div>;
}

console.log(<Panel text="hi" />);
)src";
  expect_index(source, Language::tsx, R"(
first code line: 2
blank lines: 3 5 7 12
comment lines: 1
has error: no
item value declaration 4-4 Props
def function 6-6 Label
def function 8-11 Panel
item statement 13-13 console.log(<Panel text="hi" />);
)");
}

// Commands count at any depth, so a pipeline gives an item for itself and each command.
TEST(LanguageIndex, Bash) {
  const std::string source = R"src(#!/usr/bin/env bash
# Build and package the tool.
set -euo pipefail

BUILD_DIR="${1:-build}"
export PREFIX=/usr/local

log() {
  echo "[build] $*" >&2
}

for target in lib app; do
  log "building $target"
done

if [ -d "$BUILD_DIR" ]; then
  rm -rf "$BUILD_DIR"
fi
ls "$PREFIX" | wc -l > count.txt
)src";
  expect_index(source, Language::bash, R"(
first code line: 3
blank lines: 4 7 11 15
comment lines: 1 2
has error: no
item statement 3-3 set -euo pipefail
item value declaration 5-5 BUILD_DIR
item value declaration 6-6 PREFIX
def function 8-10 log
item statement 9-9 echo "[build] $*" >&2
item statement 9-9 echo "[build] $*"
item statement 12-14 for target in lib app; do
item statement 13-13 log "building $target"
item statement 16-18 if [ -d "$BUILD_DIR" ]; then
item statement 17-17 rm -rf "$BUILD_DIR"
item statement 19-19 ls "$PREFIX" | wc -l > count.txt
item statement 19-19 ls "$PREFIX" | wc -l
item statement 19-19 ls "$PREFIX"
item statement 19-19 wc -l
)");
}

// Pipelines count directly in statement lists, control statements at any depth.
TEST(LanguageIndex, PowerShell) {
  const std::string source = R"src(# Deploy helpers.
param([string]$Target = "dev")

function Get-Config {
    param($Name)
    Get-Content "$Name.json" | ConvertFrom-Json
}

class Deployer {
    [string]$Name

    [void] Run([int]$Count) {
        foreach ($i in 1..$Count) {
            Write-Host "run $i"
        }
    }
}

$config = Get-Config -Name $Target
if ($config.enabled) {
    [Deployer]::new().Run(2)
}
try { Stop-Service Foo } catch { Write-Warning "no" }
)src";
  expect_index(source, Language::powershell, R"(
first code line: 2
blank lines: 3 8 11 18
comment lines: 1
has error: no
def function 4-7 Get-Config
item statement 6-6 Get-Content "$Name.json" | ConvertFrom-J…
def type, module, or block 9-17 Deployer
def function 12-16 Deployer.Run
item statement 13-15 foreach ($i in 1..$Count) {
item statement 14-14 Write-Host "run $i"
item statement 19-19 $config = Get-Config -Name $Target
item statement 20-22 if ($config.enabled) {
item statement 21-21 [Deployer]::new().Run(2)
item statement 23-23 try { Stop-Service Foo } catch { Write-W…
item statement 23-23 Stop-Service Foo
item statement 23-23 Write-Warning "no"
)");
}

// Every key of a block mapping is a definition qualified by the keys above it.
TEST(LanguageIndex, Yaml) {
  const std::string source = R"src(# Service settings.
server:
  host: localhost
  port: 8080

  tls:
    enabled: true
clients:
  - name: web
    timeout: 30
"quoted key": {inline: 1}
)src";
  expect_index(source, Language::yaml, R"(
first code line: 2
blank lines: 5
comment lines: 1
has error: no
def type, module, or block 2-7 server
def type, module, or block 3-3 server.host
def type, module, or block 4-4 server.port
def type, module, or block 6-7 server.tls
def type, module, or block 7-7 server.tls.enabled
def type, module, or block 8-10 clients
def type, module, or block 9-9 clients.name
def type, module, or block 10-10 clients.timeout
def type, module, or block 11-11 "quoted key"
)");
}

// Commands count at any depth except those that open, continue or close a block;
// function and macro names are their first argument as written.
TEST(LanguageIndex, Cmake) {
  const std::string source = R"src(# Top-level build of the tool.
cmake_minimum_required(VERSION 3.25)
project(demo LANGUAGES CXX)

#[[ Adds a library with the project's warnings.
    Used by every module. ]]
function(demo_add_library name)
  add_library(${name} STATIC ${ARGN})
  if(DEMO_WERROR)
    target_compile_options(${name} PRIVATE -Werror) # strict
  else()
    message(STATUS "no -Werror for ${name}")
  endif()
  macro(demo_note text)
    message(STATUS "[demo] ${text}")
  endmacro()
endfunction()

set(SOURCES
  main.cc   # entry
  util.cc
)
foreach(src IN LISTS SOURCES)
  demo_add_library(lib_${src} ${src})
endforeach()
MACRO("quoted name")
ENDMACRO()
message([=[a ) bracket
argument]=] "with \"escapes\" and ) inside")
)src";
  // if, else, endif, endmacro, endfunction, foreach and endforeach give no items, and the macro
  // inside the function is qualified as demo_add_library.demo_note. The upper-case MACRO is named
  // by its quoted argument. The ) inside the bracket argument and the escaped string does not end
  // message, which spans 28-29.
  expect_index(source, Language::cmake, R"(
first code line: 2
blank lines: 4 18
comment lines: 1 5 6 10 20
has error: no
item statement 2-2 cmake_minimum_required(VERSION 3.25)
item statement 3-3 project(demo LANGUAGES CXX)
def function 7-17 demo_add_library
item statement 8-8 add_library(${name} STATIC ${ARGN})
item statement 10-10 target_compile_options(${name} PRIVATE -…
item statement 12-12 message(STATUS "no -Werror for ${name}")
def function 14-16 demo_add_library.demo_note
item statement 15-15 message(STATUS "[demo] ${text}")
item statement 19-22 set(SOURCES
item statement 24-24 demo_add_library(lib_${src} ${src})
def function 26-27 "quoted name"
item statement 28-29 message([=[a ) bracket
)");
}

// Conditions of single rows that the files above do not reach.
TEST(LanguageIndex, RowConditions) {
  // Each case compares only the item lines, since the line sets say nothing about these rows.
  struct Case {
    std::string name;
    Language language;
    std::string source;
    std::string expected;
  };
  // The explicit specialisation on the fifth line of the first case records no item. In the Rust
  // case the macro call's label drops its semicolon while the use keeps it, and the generic
  // implementation drops its parameter bounds, naming its method Scene<T>::render.
  const Case cases[] = {
      {"C++ declarator chains: reference, pointer, operator, destructor; an explicit "
       "specialisation's template name ends the chain",
       Language::cpp,
       "std::string& label_for(int id) { return labels[id]; }\n"
       "const char* name() { return \"w\"; }\n"
       "bool operator==(const W& a, const W& b) { return true; }\n"
       "Widget::~Widget() {}\n"
       "template <> void convert<int>(int value) {}\n",
       "def function 1-1 label_for\n"
       "def function 2-2 name\n"
       "def function 3-3 operator==\n"
       "def function 4-4 Widget::~Widget\n"},
      {"C++ unnamed struct and namespace are labelled items; an enum without body records "
       "nothing",
       Language::cpp, "struct { int a; } value;\nnamespace {\nenum class Mode;\n}\n",
       "item value declaration 1-1 struct { int a; } value;\n"
       "item type, module, or block 1-1 struct { int a; }\n"
       "item type, module, or block 2-4 namespace {\n"},
      {"Rust macro and public use in a module body; a generic implementation block", Language::rust,
       "mod shapes {\n    register!(Circle);\n    pub(crate) use super::Canvas;\n}\n"
       "impl<T: Draw> Scene<T> {\n    fn render() {}\n}\n",
       "item type, module, or block 1-4 shapes\n"
       "item statement 2-2 register!(Circle)\n"
       "item value declaration 3-3 pub(crate) use super::Canvas;\n"
       "def type, module, or block 5-7 impl Scene<T>\n"
       "def function 6-6 Scene<T>::render\n"},
      {"JavaScript loop variables are not top level; generator values are functions; "
       "patterns are names",
       Language::javascript,
       "for (let i = 0; i < 2; i++) {}\nconst gen = function* () {};\n"
       "const { a, b } = load();\n",
       "def function 2-2 gen\n"
       "item value declaration 3-3 { a, b }\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<SyntaxIndex> index = index_source(c.source, c.language);
    // ASSERT_TRUE returns from the whole test body, so a case with no index also skips the cases
    // after it.
    ASSERT_TRUE(index.has_value());
    // Each row must also parse without syntax errors, so the expected items come from a tree built
    // without error recovery.
    EXPECT_FALSE(index->has_error);
    EXPECT_EQ(format_items(*index), c.expected);
  }
}

}  // namespace
}  // namespace quillspan
