#!/usr/bin/env python3
"""Generates a synthetic git repository for timing quillspan on a whole repository.

The corpus mimics a multi-language project: C++, Rust, Python, TypeScript, shell, YAML, CMake
and Markdown files with realistic code and comments, a quillspan.toml with thousands of
requirements, and tags in a share of the files (some malformed, some misplaced, some naming
undeclared ids). The output is deterministic for a given seed.
"""
import argparse
import os
import random
import subprocess
import sys

# Share of files per kind and the extension used.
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


def ident(rng):
    return "_".join(rng.choice(WORDS) for _ in range(2)) + str(rng.randrange(1000))


def comment_prefix(kind):
    return {"cpp": "//", "rust": "//", "ts": "//", "python": "#", "shell": "#",
            "yaml": "#", "cmake": "#", "markdown": ""}[kind]


def function_block(kind, rng, tag_lines):
    name = ident(rng)
    c = comment_prefix(kind)
    lines = []
    for t in tag_lines:
        lines.append(f"{c} {t}".strip())
    if kind == "cpp":
        lines.append(f"int {name}(int a, int b) {{")
        for i in range(rng.randrange(4, 14)):
            lines.append(f"  int v{i} = a * {i} + b; // step {i} of {name}")
            lines.append(f"  if (v{i} > {rng.randrange(100)}) {{ a += v{i}; }}")
        lines.append("  return a + b;")
        lines.append("}")
    elif kind == "rust":
        lines.append(f"pub fn {name}(a: i64, b: i64) -> i64 {{")
        for i in range(rng.randrange(4, 14)):
            lines.append(f"    let v{i} = a * {i} + b; // step {i}")
            lines.append(f"    if v{i} > {rng.randrange(100)} {{ println!(\"{{}}\", v{i}); }}")
        lines.append("    a + b")
        lines.append("}")
    elif kind == "python":
        lines.append(f"def {name}(a, b):")
        lines.append(f'    """Compute {name} from a and b."""')
        for i in range(rng.randrange(4, 14)):
            lines.append(f"    v{i} = a * {i} + b  # step {i}")
            lines.append(f"    if v{i} > {rng.randrange(100)}:")
            lines.append(f"        a += v{i}")
        lines.append("    return a + b")
    elif kind == "ts":
        lines.append(f"export function {name}(a: number, b: number): number {{")
        for i in range(rng.randrange(4, 14)):
            lines.append(f"  const v{i} = a * {i} + b; // step {i}")
            lines.append(f"  if (v{i} > {rng.randrange(100)}) {{ a += v{i}; }}")
        lines.append("  return a + b;")
        lines.append("}")
    elif kind == "shell":
        lines.append(f"{name}() {{")
        for i in range(rng.randrange(4, 10)):
            lines.append(f"  v{i}=$(( $1 * {i} + $2 ))  # step {i}")
            lines.append(f"  echo \"$v{i}\"")
        lines.append("}")
    elif kind == "yaml":
        lines.append(f"{name}:")
        for i in range(rng.randrange(4, 10)):
            lines.append(f"  key_{i}: value {rng.randrange(1000)}  # setting {i}")
    elif kind == "cmake":
        lines.append(f"function({name} arg)")
        for i in range(rng.randrange(3, 8)):
            lines.append(f"  set(VAR_{i} \"${{arg}}_{i}\")  # step {i}")
            lines.append(f"  message(STATUS \"value ${{VAR_{i}}}\")")
        lines.append("endfunction()")
    elif kind == "markdown":
        lines.append(f"## {name.replace('_', ' ').title()}")
        lines.append("")
        for i in range(rng.randrange(2, 6)):
            lines.append(" ".join(rng.choice(WORDS) for _ in range(rng.randrange(8, 18))) + ".")
    lines.append("")
    return lines


def header(kind):
    c = comment_prefix(kind)
    if kind == "markdown":
        return ["# Generated document", ""]
    return [f"{c} Generated source file for the quillspan benchmark corpus.",
            f"{c} It holds code with comments in the shape of a real project.", ""]


def tags_for_block(kind, rng, n_reqs, density_roll):
    """Returns the tag texts placed above one block, a few per tagged file."""
    out = []
    if not density_roll:
        return out
    stage = "doc" if kind == "markdown" else rng.choice(["impl", "impl", "unit", "doc"])
    roll = rng.random()
    if roll < 0.05:
        out.append(f"[{stage}->req-bad-{rng.randrange(9)}]")  # malformed
    elif roll < 0.10:
        out.append(f"[{stage}->REQ-UNDECLARED-{rng.randrange(50)}]")  # undeclared
    else:
        out.append(f"[{stage}->REQ-BENCH-{rng.randrange(n_reqs)}]")
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("out")
    ap.add_argument("--files", type=int, default=20000)
    ap.add_argument("--size-mb", type=float, default=200.0)
    ap.add_argument("--requirements", type=int, default=3000)
    ap.add_argument("--tag-density", type=float, default=0.15)
    ap.add_argument("--seed", type=int, default=7)
    args = ap.parse_args()

    rng = random.Random(args.seed)
    if os.path.exists(args.out):
        sys.exit(f"{args.out} exists; remove it first")
    os.makedirs(args.out)
    target_bytes = args.size_mb * 1024 * 1024
    bytes_per_file = target_bytes / args.files

    with open(os.path.join(args.out, "quillspan.toml"), "w") as f:
        f.write('[scan]\nroots = ["."]\nexclude = ["vendor/**"]\n\n')
        f.write('[policy]\nrequired_stages = ["impl", "unit"]\n\n')
        for i in range(args.requirements):
            f.write(f'[[requirements]]\nid = "REQ-BENCH-{i}"\n'
                    f'title = "The system handles case {i} of the benchmark"\n'
                    f'priority = "{rng.choice(["must", "should", "could"])}"\n\n')

    total = 0
    cumulative = []
    acc = 0.0
    for kind, ext, share in KINDS:
        acc += share
        cumulative.append((acc, kind, ext))
    for n in range(args.files):
        r = rng.random() * acc
        kind, ext = next((k, e) for a, k, e in cumulative if r <= a)
        d = os.path.join(args.out, f"pkg{n % 97}", f"mod{n % 13}")
        os.makedirs(d, exist_ok=True)
        tagged = rng.random() < args.tag_density
        lines = header(kind)
        size = 0
        while size < bytes_per_file:
            block = function_block(kind, rng, tags_for_block(kind, rng, args.requirements,
                                                             tagged and rng.random() < 0.3))
            if tagged and rng.random() < 0.05 and kind != "markdown":
                # A misplaced tag: after code, attached to nothing useful.
                block.append(f"{comment_prefix(kind)} [unit->REQ-BENCH-{rng.randrange(args.requirements)}]")
                block.append("")
            lines.extend(block)
            size += sum(len(l) + 1 for l in block)
        text = "\n".join(lines) + "\n"
        with open(os.path.join(d, f"file{n}.{ext}"), "w") as f:
            f.write(text)
        total += len(text)

    subprocess.run(["git", "init", "-q", args.out], check=True)
    env = dict(os.environ, GIT_AUTHOR_NAME="bench", GIT_AUTHOR_EMAIL="bench@example.invalid",
               GIT_COMMITTER_NAME="bench", GIT_COMMITTER_EMAIL="bench@example.invalid")
    subprocess.run(["git", "-C", args.out, "add", "-A"], check=True, env=env)
    subprocess.run(["git", "-C", args.out, "commit", "-q", "-m", "corpus"], check=True, env=env)
    print(f"{args.out}: {args.files} files, {total / 1048576:.1f} MB, "
          f"{args.requirements} requirements")


if __name__ == "__main__":
    main()
