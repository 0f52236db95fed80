// Placement indexes only the parts of a file that judging its tags reads. These tests compare
// that partial index with the whole one on a realistic file per language: for a tag on any
// line, alone or among others, the attached item and the first code line must be the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "syntax/syntax_index.h"
#include "trace/placement_rules.h"

namespace quillspan {
namespace {

struct Case {
  std::string path;
  std::string source;
};

std::uint64_t line_count(const std::string& text) {
  std::uint64_t count = 0;
  for (const char c : text) count += c == '\n' ? 1 : 0;
  return count + (text.empty() || text.back() == '\n' ? 0 : 1);
}

// Every tag line of `lines` attaches in the partial index as in the whole one.
void expect_same_judgements(const Case& c, const SyntaxIndex& whole,
                            const std::vector<std::uint64_t>& lines) {
  const PlacementIndex part = index_for_placement(c.path, c.source, lines);
  ASSERT_TRUE(part.has_value());
  EXPECT_EQ(part->first_code_line, whole.first_code_line);
  EXPECT_LE(part->items.size(), whole.items.size());
  for (const std::uint64_t line : lines) {
    SCOPED_TRACE("tag line " + std::to_string(line));
    EXPECT_EQ(find_attached_item(*part, line), find_attached_item(whole, line));
  }
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"src/widget.rs", R"src(#![allow(dead_code)]
//! Widgets and their drawing.

use std::fmt;
pub use crate::canvas::Canvas;

/// How wide a widget may grow.
pub const MAX_WIDTH: u32 = 640;
/* a block comment
   over three lines */
static mut COUNTER: u64 = 0;

#[derive(
    Debug,
)]
pub struct Widget {
    width: u32, // trailing
}

impl Widget {
    // above a method

    /// Draws it.
    fn draw(&self) {
        let a = 1;
        // above a constant in the body
        const K: u8 = 2;
        fn inner() {}
        inner();
    }

    // after the last method
}

mod shapes {
    pub enum Shape { Circle, Square }

    fn area() -> u32 { 0 } // same line
}

fn outer() {
    log!("x");
}
// trailing comment
)src"},
      {"tools/report.py", R"src(#!/usr/bin/env python3
"""Module docstring
over two lines."""

import os
LIMIT = 3  # a constant


# two blank lines above
@decorator
@other(
    1,
)
def top(a, b):
    """Docstring."""
    # a comment in the body
    x = a + b

    def nested():
        return x
    return nested


class Box:
    size = 1

    # above a method
    @property
    def area(self):
        return self.size

print("done")
if LIMIT:
    LIMIT = 4
# last
)src"},
      {"src/engine.cc", R"src(// Engine.
/* Licence
 * text */
#include <vector>
#define LIMIT 4

namespace engine {

// A template.
template <typename T>
class Buffer {
 public:
  // above a method
  int size() const { return m_size; }

 private:
  int m_size = 0; /* trailing block */
};

struct Forward;

int k_top = 1;

/**
 * Documented.
 */
int run(int a) {
  int local = a;  // a body declaration
  /* a block
     in the body */
  struct Inner { int v; };
  return local;
}

}  // namespace engine

extern "C" {
void c_entry();
}
)src"},
      {"web/app.ts", R"src(// App.
import { readFile } from "fs";

/** A constant. */
export const LIMIT = 3;
const helper = (a: number): number => a + 1;

interface Shape {
  area(): number;
}

enum Colour { Red, Green }
type Alias = string;

@sealed
export class Square implements Shape {
  private side = 1;

  // above a method
  area(): number {
    const inner = 2; // in a body
    function local() { return inner; }
    return this.side * local();
  }
}

/* block
   comment */
export function main(): void {
  console.log(LIMIT);
}

main();
declare const ambient: number;
namespace Space {
  export const value = 1;
}
)src"},
      {"web/view.js", R"src(// View.
'use strict';

const render = function () {
  return 1;
};

// above a generator
function* ids() {
  yield 1;
}

class View {
  // above a method
  draw() {
    let x = 1;
    return x;
  }
}

module.exports = { render, ids, View };
)src"},
      {"scripts/build.sh", R"src(#!/bin/sh
# Build script.

set -e
ROOT=$(pwd)  # the root

# above a function
build() {
  # inside
  echo "building $1"
  local dir="$ROOT/$1"
}

for f in a b; do
  build "$f"
done

# above a pipeline
ls | wc -l
# last
)src"},
      {"ci/pipeline.yaml", R"src(# Pipeline.
name: build

# above a mapping
jobs:
  test:
    # inside
    runs-on: linux
    steps:
      - run: make  # trailing
      - run: make check

# the end
env:
  A: 1
)src"},
      {"tools/setup.ps1", R"src(# Setup.
$ErrorActionPreference = "Stop"

<# a block
   comment #>
function Install-Tool {
    param($Name)
    # inside
    Write-Host $Name
}

class Tool {
    # above a method
    [string] Describe() {
        return "tool"
    }
}

Install-Tool -Name "x"
)src"},
      {"app/main.tsx", R"src(// Main.
import React from "react";

// above a component
export const App = () => <div>hello</div>;

function helper() {
  return <span />;
}
)src"},
  };
  return all;
}

// A tag on each line of each file, one at a time.
TEST(PlacementWindows, EveryLineAloneAttachesAsWithTheWholeIndex) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.path);
    const PlacementIndex whole = index_for_placement(c.path, c.source);
    ASSERT_TRUE(whole.has_value());
    for (std::uint64_t line = 1; line <= line_count(c.source) + 1; ++line) {
      expect_same_judgements(c, *whole, {line});
    }
  }
}

// Tags on several lines at once: windows that overlap, follow one another or lie far
// apart, and a tag on every line.
TEST(PlacementWindows, SeveralLinesAttachAsWithTheWholeIndex) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.path);
    const PlacementIndex whole = index_for_placement(c.path, c.source);
    ASSERT_TRUE(whole.has_value());
    const std::uint64_t count = line_count(c.source);
    std::vector<std::uint64_t> all;
    for (std::uint64_t line = 1; line <= count; ++line) all.push_back(line);
    expect_same_judgements(c, *whole, all);
    for (std::uint64_t step = 2; step <= 7; ++step) {
      for (std::uint64_t first = 1; first <= step; ++first) {
        std::vector<std::uint64_t> lines;
        for (std::uint64_t line = first; line <= count; line += step) lines.push_back(line);
        expect_same_judgements(c, *whole, lines);
      }
    }
  }
}

// Repeated and unordered tag lines are the same as their sorted set; no tag line at all
// still finds the first code line.
TEST(PlacementWindows, UnorderedRepeatedAndNoTagLines) {
  const Case& c = cases().front();
  const PlacementIndex whole = index_for_placement(c.path, c.source);
  ASSERT_TRUE(whole.has_value());
  expect_same_judgements(c, *whole, {40, 3, 24, 3, 17, 40});
  const PlacementIndex none = index_for_placement(c.path, c.source, {});
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->first_code_line, whole->first_code_line);
}

// A file far from its tags is mostly skipped: the walk records fewer items.
TEST(PlacementWindows, SkipsSubtreesFarFromTheTags) {
  const Case& c = cases().front();
  const PlacementIndex whole = index_for_placement(c.path, c.source);
  const PlacementIndex part = index_for_placement(c.path, c.source, {4});
  ASSERT_TRUE(whole.has_value() && part.has_value());
  EXPECT_LT(part->items.size(), whole->items.size());
}

// A file that does not parse cleanly gives no index, with tag lines or without.
TEST(PlacementWindows, FileWithErrorsGivesNoIndex) {
  EXPECT_FALSE(index_for_placement("src/broken.rs", "fn broken( {\n", {1}).has_value());
  EXPECT_FALSE(index_for_placement("notes/readme.md", "# Title\n", {1}).has_value());
}

}  // namespace
}  // namespace quillspan
