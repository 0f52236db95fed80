#!/usr/bin/env python3
"""Generates a synthetic git repository for timing quillspan on a whole repository.

The corpus mimics a multi-language project: C++, Rust, Python, TypeScript, shell, YAML, CMake
and Markdown files in the shares of a real project, with code in each language's shape (doc
comments, block comments, strings holding comment markers, indexing brackets), file sizes
spread like a real tree (many small files, a few large ones), a quillspan.toml with thousands
of requirements, and tags in a share of the files, a few per file: most of them well placed,
some malformed, some misplaced (attached to nothing, above a constant, a code stage in
Markdown) and some naming undeclared ids. A few files sit under vendor/, which the manifest
excludes. The output is deterministic for a given seed.
"""
import argparse
import math
import os
import random
import subprocess
import sys

# Kind, extension and share of the files, roughly those of a large multi-language project.
KINDS = [
    ("cpp", "cc", 0.24),
    ("rust", "rs", 0.18),
    ("python", "py", 0.16),
    ("ts", "ts", 0.16),
    ("shell", "sh", 0.05),
    ("yaml", "yaml", 0.06),
    ("cmake", "cmake", 0.03),
    ("markdown", "md", 0.12),
]

WORDS = ("alpha beta gamma delta epsilon value index buffer parse render token stream "
         "widget config reader writer cache entry table layout thread socket path").split()

LINE_COMMENT = {"cpp": "//", "rust": "//", "ts": "//", "python": "#", "shell": "#",
                "yaml": "#", "cmake": "#", "markdown": ""}

# Share of the tags of a tagged file that are malformed, name an undeclared id, or are
# misplaced; the rest are well placed tags of declared requirements.
MALFORMED = 0.05
UNDECLARED = 0.05
MISPLACED = 0.05


def ident(rng):
    return "_".join(rng.choice(WORDS) for _ in range(2)) + str(rng.randrange(1000))


def sentence(rng, low=6, high=14):
    return " ".join(rng.choice(WORDS) for _ in range(rng.randrange(low, high)))


def cpp_block(rng, name):
    lines = []
    if rng.random() < 0.4:
        lines += ["/**", f" * {sentence(rng).capitalize()}.", f" * @param items {sentence(rng, 3, 6)}",
                  " */"]
    elif rng.random() < 0.5:
        lines.append(f"// {sentence(rng).capitalize()}.")
    if rng.random() < 0.2:
        lines.append(f"class {name.title().replace('_', '')} {{")
        lines.append(" public:")
        for m in range(rng.randrange(2, 5)):
            lines.append(f"  int method_{m}(const std::vector<int>& items) const {{")
            lines.append(f"    return items[{m}] + m_value;  // {sentence(rng, 3, 7)}")
            lines.append("  }")
        lines.append(" private:")
        lines.append("  int m_value = 0;")
        lines.append("};")
        return lines
    lines.append(f"int {name}(const std::vector<int>& items, int b) {{")
    for i in range(rng.randrange(4, 14)):
        roll = rng.random()
        if roll < 0.15:
            lines.append(f'  const std::string url{i} = "https://example.invalid/{name}//{i}";')
        elif roll < 0.25:
            lines.append(f"  /* {sentence(rng, 3, 8)} */ b += items[{i} % items.size()];")
        elif roll < 0.30:
            lines.append(f"  const char quote{i} = '\"';")
        else:
            lines.append(f"  int v{i} = items[{i}] * {i} + b;  // step {i} of {name}")
        lines.append(f"  if (b > {rng.randrange(100)}) {{ b -= {i}; }}")
    lines += ["  return b;", "}"]
    return lines


def rust_block(rng, name):
    lines = [f"/// {sentence(rng).capitalize()}."]
    if rng.random() < 0.3:
        lines.append(f"/// {sentence(rng).capitalize()}.")
    if rng.random() < 0.15:
        lines.append("#[inline]")
    if rng.random() < 0.2:
        type_name = name.title().replace("_", "")
        lines.append(f"pub struct {type_name} {{ value: i64 }}")
        lines.append("")
        lines.append(f"impl {type_name} {{")
        for m in range(rng.randrange(2, 5)):
            lines.append(f"    pub fn method_{m}(&self, items: &[i64]) -> i64 {{")
            lines.append(f"        items[{m}] + self.value // {sentence(rng, 3, 7)}")
            lines.append("    }")
        lines.append("}")
        return lines
    lines.append(f"pub fn {name}(items: &[i64], b: i64) -> i64 {{")
    lines.append("    let mut acc = b;")
    for i in range(rng.randrange(4, 14)):
        if rng.random() < 0.15:
            lines.append(f'    let url{i} = "https://example.invalid/{name}//{i}";')
        else:
            lines.append(f"    let v{i} = items[{i}] * {i} + acc; // step {i}")
        lines.append(f"    if acc > {rng.randrange(100)} {{ println!(\"{{}}\", acc); acc -= {i}; }}")
    lines += ["    acc", "}"]
    return lines


def python_block(rng, name):
    lines = []
    if rng.random() < 0.2:
        lines.append(f"class {name.title().replace('_', '')}:")
        lines.append(f'    """{sentence(rng).capitalize()}."""')
        lines.append("")
        for m in range(rng.randrange(2, 5)):
            lines.append(f"    def method_{m}(self, items):")
            lines.append(f"        return items[{m}] + self.value  # {sentence(rng, 3, 7)}")
            lines.append("")
        return lines
    lines.append(f"def {name}(items, b):")
    if rng.random() < 0.3:
        lines += ['    """' + sentence(rng).capitalize() + ".", "", f"    {sentence(rng)}.", '    """']
    else:
        lines.append(f'    """Compute {name} from the items and b."""')
    for i in range(rng.randrange(4, 14)):
        if rng.random() < 0.1:
            lines.append(f'    label{i} = "# not a comment {i}"')
        else:
            lines.append(f"    v{i} = items[{i}] * {i} + b  # step {i}")
        lines.append(f"    if v{i} > {rng.randrange(100)}:")
        lines.append(f"        b -= v{i}")
    lines.append("    return b")
    return lines


def ts_block(rng, name):
    lines = []
    if rng.random() < 0.4:
        lines += ["/**", f" * {sentence(rng).capitalize()}.", " */"]
    if rng.random() < 0.2:
        lines.append(f"export class {name.title().replace('_', '')} {{")
        lines.append("  private value = 0;")
        for m in range(rng.randrange(2, 5)):
            lines.append(f"  method{m}(items: number[]): number {{")
            lines.append(f"    return items[{m}] + this.value; // {sentence(rng, 3, 7)}")
            lines.append("  }")
        lines.append("}")
        return lines
    lines.append(f"export function {name}(items: number[], b: number): number {{")
    for i in range(rng.randrange(4, 14)):
        roll = rng.random()
        if roll < 0.15:
            lines.append(f"  const url{i} = `https://example.invalid/${{b}}//{i}`;")
        elif roll < 0.25:
            lines.append(f"  const re{i} = /[a-z]+\\/\\/{i}/;")
        else:
            lines.append(f"  const v{i} = items[{i}] * {i} + b; // step {i}")
        lines.append(f"  if (b > {rng.randrange(100)}) {{ b -= {i}; }}")
    lines += ["  return b;", "}"]
    return lines


def shell_block(rng, name):
    lines = [f"# {sentence(rng).capitalize()}."]
    lines.append(f"{name}() {{")
    for i in range(rng.randrange(4, 10)):
        lines.append(f"  v{i}=$(( $1 * {i} + $2 ))  # step {i}")
        lines.append(f"  echo \"value ${{v{i}}} of ${{ARGS[{i}]}} # not a comment\"")
    lines.append("}")
    return lines


def yaml_block(rng, name):
    lines = [f"# {sentence(rng).capitalize()}."]
    lines.append(f"{name}:")
    for i in range(rng.randrange(4, 10)):
        lines.append(f"  key_{i}: value {rng.randrange(1000)}  # setting {i}")
    lines.append(f"  list_{name}: [{', '.join(str(rng.randrange(99)) for _ in range(4))}]")
    return lines


def cmake_block(rng, name):
    lines = [f"# {sentence(rng).capitalize()}."]
    lines.append(f"function({name} arg)")
    for i in range(rng.randrange(3, 8)):
        lines.append(f"  set(VAR_{i} \"${{arg}}_{i}\")  # step {i}")
        lines.append(f"  message(STATUS \"value ${{VAR_{i}}} [{i}]\")")
    lines.append("endfunction()")
    return lines


def markdown_block(rng, name):
    lines = [f"## {name.replace('_', ' ').title()}", ""]
    for _ in range(rng.randrange(2, 6)):
        lines.append(sentence(rng, 8, 18).capitalize() + ". See [the guide](docs/guide.md).")
    if rng.random() < 0.3:
        lines += ["", "```sh", f"make {name}  # build it", "```"]
    return lines


BLOCKS = {"cpp": cpp_block, "rust": rust_block, "python": python_block, "ts": ts_block,
          "shell": shell_block, "yaml": yaml_block, "cmake": cmake_block,
          "markdown": markdown_block}


def header(kind, rng):
    c = LINE_COMMENT[kind]
    if kind == "markdown":
        return ["# " + sentence(rng, 2, 5).title(), ""]
    lines = [f"{c} Generated source file for the quillspan benchmark corpus.",
             f"{c} It holds code with comments in the shape of a real project.", ""]
    if kind == "shell":
        lines.insert(0, "#!/bin/sh")
    elif kind == "cpp":
        lines += ["#include <string>", "#include <vector>", ""]
    elif kind == "rust":
        lines += ["use std::fmt;", ""]
    elif kind == "python":
        lines += ["import os", "import sys", ""]
    elif kind == "ts":
        lines += ['import { readFile } from "fs";', ""]
    return lines


def constant_line(kind, n):
    """A top-level value declaration, or None where the language has none to offer."""
    return {"cpp": f"constexpr int k_limit_{n} = {n};",
            "rust": f"const LIMIT_{n}: i64 = {n};",
            "python": f"LIMIT_{n} = {n}",
            "ts": f"export const LIMIT_{n} = {n};",
            "shell": f"LIMIT_{n}={n}"}.get(kind)


def good_tag(kind, rng, n_reqs):
    stage = "doc" if kind == "markdown" else rng.choice(["impl", "impl", "impl", "unit", "doc"])
    return f"[{stage}->REQ-BENCH-{rng.randrange(n_reqs)}]"


def malformed_tag(rng, n_reqs):
    n = rng.randrange(n_reqs)
    return rng.choice([f"[impl->req-bench-{n}]", f"[impl -> REQ-BENCH-{n}]",
                       f"[unit->REQ-BENCH-{n}-]", f"[impl->REQ--BENCH-{n}]"])


def add_tags(kind, rng, blocks, count, n_reqs):
    """Puts `count` tags above randomly chosen blocks, and a few elsewhere when misplaced.

    Returns the lines that end the file: tags attached to nothing."""
    c = LINE_COMMENT[kind]
    trailer = []

    def comment(tag):
        return f"{c} {tag}".strip()

    for _ in range(count):
        block = blocks[rng.randrange(len(blocks))]
        roll = rng.random()
        if roll < MALFORMED:
            block.insert(0, comment(malformed_tag(rng, n_reqs)))
        elif roll < MALFORMED + UNDECLARED:
            block.insert(0, comment(f"[impl->REQ-LEGACY-{rng.randrange(200)}]"))
        elif roll < MALFORMED + UNDECLARED + MISPLACED:
            req = f"REQ-BENCH-{rng.randrange(n_reqs)}"
            if kind == "markdown":
                block.append(f"Implemented in the engine. [impl->{req}]")
            elif constant_line(kind, 0) is not None and rng.random() < 0.5:
                # A test stage above a constant: attached to the wrong kind of item.
                block[:0] = [comment(f"[unit->{req}]"), constant_line(kind, rng.randrange(10**6)),
                             ""]
            else:
                # After the block's code with nothing below it: attached to nothing.
                trailer.append(comment(f"[impl->{req}]"))
        else:
            tag = good_tag(kind, rng, n_reqs)
            if kind == "markdown" and rng.random() < 0.5:
                block.insert(2, f"{sentence(rng).capitalize()} {tag}.")
            else:
                block.insert(0, comment(tag))
    return trailer


def file_size(rng, mean):
    # Log-normal sizes with the given mean: many small files, a few large ones.
    sigma = 0.9
    size = rng.lognormvariate(math.log(mean) - sigma * sigma / 2, sigma)
    return min(size, 25 * mean)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("out")
    ap.add_argument("--files", type=int, default=20000)
    ap.add_argument("--size-mb", type=float, default=200.0)
    ap.add_argument("--requirements", type=int, default=3000)
    ap.add_argument("--tag-density", type=float, default=0.15,
                    help="share of the files that carry tags")
    ap.add_argument("--tags-per-file", type=int, nargs=2, default=[2, 6], metavar=("MIN", "MAX"),
                    help="range of the number of tags in a tagged file")
    ap.add_argument("--vendor-share", type=float, default=0.02,
                    help="share of the files under the excluded vendor/ directory")
    ap.add_argument("--seed", type=int, default=7)
    args = ap.parse_args()

    rng = random.Random(args.seed)
    if os.path.exists(args.out):
        sys.exit(f"{args.out} exists; remove it first")
    os.makedirs(args.out)
    mean_bytes = args.size_mb * 1024 * 1024 / args.files

    with open(os.path.join(args.out, "quillspan.toml"), "w") as f:
        f.write('[scan]\nroots = ["."]\nexclude = ["vendor/**"]\n\n')
        f.write('[policy]\nrequired_stages = ["impl", "unit"]\n\n')
        for i in range(args.requirements):
            f.write(f'[[requirements]]\nid = "REQ-BENCH-{i}"\n'
                    f'title = "The system handles case {i} of the benchmark"\n'
                    f'priority = "{rng.choice(["must", "should", "could"])}"\n\n')

    cumulative = []
    acc = 0.0
    for kind, ext, share in KINDS:
        acc += share
        cumulative.append((acc, kind, ext))
    dirs_with_cmakelists = set()
    total = tagged_files = tag_count = 0
    for n in range(args.files):
        r = rng.random() * acc
        kind, ext = next((k, e) for a, k, e in cumulative if r <= a)
        top = "vendor" if rng.random() < args.vendor_share else f"pkg{n % 97}"
        rel_dir = os.path.join(top, f"mod{n % 13}")
        d = os.path.join(args.out, rel_dir)
        os.makedirs(d, exist_ok=True)
        name = f"file{n}.{ext}"
        if kind == "cmake" and rel_dir not in dirs_with_cmakelists:
            dirs_with_cmakelists.add(rel_dir)
            name = "CMakeLists.txt"

        target = file_size(rng, mean_bytes)
        blocks = []
        size = 0
        while size < target or not blocks:
            block = BLOCKS[kind](rng, ident(rng)) + [""]
            blocks.append(block)
            size += sum(len(line) + 1 for line in block)
        if rng.random() < args.tag_density:
            count = rng.randint(*args.tags_per_file)
            blocks.append(add_tags(kind, rng, blocks, count, args.requirements))
            tagged_files += 1
            tag_count += count
        lines = header(kind, rng)
        for block in blocks:
            lines.extend(block)
        text = "\n".join(lines) + "\n"
        with open(os.path.join(d, name), "w") as f:
            f.write(text)
        total += len(text)

    subprocess.run(["git", "init", "-q", args.out], check=True)
    env = dict(os.environ, GIT_AUTHOR_NAME="bench", GIT_AUTHOR_EMAIL="bench@example.invalid",
               GIT_COMMITTER_NAME="bench", GIT_COMMITTER_EMAIL="bench@example.invalid")
    subprocess.run(["git", "-C", args.out, "add", "-A"], check=True, env=env)
    subprocess.run(["git", "-C", args.out, "commit", "-q", "-m", "corpus"], check=True, env=env)
    print(f"{args.out}: {args.files} files, {total / 1048576:.1f} MB, {args.requirements} "
          f"requirements, {tagged_files} tagged files, {tag_count} tags")


if __name__ == "__main__":
    main()
