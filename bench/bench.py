#!/usr/bin/env python3
"""Times quillspan on a synthetic repository beside the floors of the same work.

Runs, on one corpus and in one session (several runs each, median and spread):
  1. quillspan check --json                       (full run)
  2. the same with [placement] enforce = "off"    (discovery, reading, scanning, trace)
  3. floor A: git ls-files and reading every listed file
  4. floor B: a single-threaded regex search for the tag shape (rg -j1)
  5. floor C: parsing only the tag-carrying files with the same tree-sitter grammars
and the peak RSS of run 1; then run 1 again on corpora of half and double the size.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TAG_REGEX = r"\[[a-z][a-z0-9_-]*->[^\]\[]*\]"


def run_timed(argv, cwd, stdin=None):
    """Runs argv, returns (seconds, peak RSS in KiB)."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            stdin=subprocess.PIPE if stdin is not None else subprocess.DEVNULL)
    if stdin is not None:
        proc.stdin.write(stdin)
        proc.stdin.close()
    _, _, usage = os.wait4(proc.pid, 0)
    return time.perf_counter() - start, usage.ru_maxrss


def measure(name, argv, cwd, runs, stdin=None):
    times, rss = [], []
    run_timed(argv, cwd, stdin)  # warm the page cache
    for _ in range(runs):
        t, r = run_timed(argv, cwd, stdin)
        times.append(t)
        rss.append(r)
    med = statistics.median(times)
    print(f"  {name:<34} median {med:8.3f} s   spread {min(times):.3f}-{max(times):.3f} s"
          f"   peak RSS {max(rss) / 1024:.1f} MiB", flush=True)
    return med, max(rss)


def ensure_corpus(path, files, size_mb):
    if not os.path.isdir(path):
        subprocess.run([sys.executable, os.path.join(HERE, "gen_corpus.py"), path,
                        "--files", str(files), "--size-mb", str(size_mb)], check=True)
    return path


def set_placement(corpus, enforce):
    manifest = os.path.join(corpus, "quillspan.toml")
    with open(manifest) as f:
        text = f.read()
    marker = '\n[placement]\nenforce = "off"\n'
    text = text.replace(marker, "")
    if not enforce:
        text += marker
    with open(manifest, "w") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--files", type=int, default=20000)
    ap.add_argument("--size-mb", type=float, default=200.0)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--corpus-dir", default=os.path.join(HERE, "corpus"))
    args = ap.parse_args()

    if not shutil.which("rg"):
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "ripgrep"], check=True)
    build = os.path.join(ROOT, "build-bench")
    subprocess.run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DQUILLSPAN_BUILD_TESTS=OFF", "-DQUILLSPAN_BUILD_BENCH=ON"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["ninja", "-C", build, "quillspan", "quillspan_parse_floor"], check=True,
                   stdout=subprocess.DEVNULL)
    quillspan = os.path.join(build, "quillspan")
    floor_c = os.path.join(build, "bench", "quillspan_parse_floor")

    os.makedirs(args.corpus_dir, exist_ok=True)
    base = ensure_corpus(os.path.join(args.corpus_dir, f"n{args.files}"), args.files, args.size_mb)
    half = ensure_corpus(os.path.join(args.corpus_dir, f"n{args.files // 2}"), args.files // 2,
                         args.size_mb / 2)
    double = ensure_corpus(os.path.join(args.corpus_dir, f"n{args.files * 2}"), args.files * 2,
                           args.size_mb * 2)

    listing = subprocess.run(["git", "-C", base, "ls-files", "-z"], capture_output=True,
                             check=True).stdout
    tagged = subprocess.run(["rg", "-j1", "-l", "-0", TAG_REGEX, "."], cwd=base,
                            capture_output=True).stdout
    tagged_count = tagged.count(b"\0")
    tag_count = int(subprocess.run(f"rg -j1 -o --no-filename '{TAG_REGEX}' . | wc -l", shell=True,
                                   cwd=base, capture_output=True, text=True).stdout.strip() or 0)
    largest = max(os.path.getsize(os.path.join(base, p.decode()))
                  for p in listing.split(b"\0") if p)

    file_count = listing.count(b"\0")
    print(f"corpus {base}: {file_count} files, {tagged_count} tag-carrying files, "
          f"{tag_count} tag-shaped tokens, largest file {largest} bytes")
    set_placement(base, True)
    full, full_rss = measure("1 check --json", [quillspan, "check", "--json"], base, args.runs)
    set_placement(base, False)
    scan_only, _ = measure("2 check --json, placement off", [quillspan, "check", "--json"], base,
                           args.runs)
    set_placement(base, True)
    floor_a, _ = measure("3 floor A: git ls-files + read",
                         ["sh", "-c", "git ls-files -z | xargs -0 cat > /dev/null"], base, args.runs)
    floor_b, _ = measure("4 floor B: rg -j1 tag shape", ["rg", "-j1", "-c", TAG_REGEX, "."], base,
                         args.runs)
    floor_c, _ = measure("5 floor C: parse tag-carrying files", [floor_c], base, args.runs,
                         stdin=tagged)
    half_t, _ = measure("1 at half size", [quillspan, "check", "--json"], half, args.runs)
    double_t, _ = measure("1 at double size", [quillspan, "check", "--json"], double, args.runs)

    rss_budget_kib = (64 * 1024 * 1024 + 2 * largest + 200 * tag_count) / 1024
    print()
    print(f"run 2 / floor B            = {scan_only / floor_b:.2f}   (target <= 1.5)")
    print(f"run 1 - run 2 / floor C    = {(full - scan_only) / floor_c:.2f}   (target <= 1.15)")
    print(f"double / run 1             = {double_t / full:.2f}   (target <= 2.1)")
    print(f"run 1 / half               = {full / half_t:.2f}")
    print(f"run 2 / floor A            = {scan_only / floor_a:.2f}")
    print(f"peak RSS of run 1          = {full_rss / 1024:.1f} MiB   "
          f"(budget {rss_budget_kib / 1024:.1f} MiB)")


if __name__ == "__main__":
    main()
