#!/usr/bin/env python3
"""Times quillspan on a synthetic repository beside the floors of the same work.

Runs, on one corpus and in one session (several runs each, median and spread):
  1. quillspan check --json                       (full run)
  2. the same with [placement] enforce = "off"    (discovery, reading, scanning, trace)
  3. floor A: git ls-files and reading every listed file
  4. floor B: a single-threaded regex search for the tag shape (rg -j1)
  5. floor C: parsing only the tag-carrying files with the same tree-sitter grammars
and the peak RSS of run 1; then run 1 again on corpora of half and double the size.

The runs go round-robin (one of each per round, after a round that warms the page cache),
so a change in the machine's load during the session touches every measurement alike and
the ratios stay comparable. Usage: python3 bench/bench.py [--runs N] [--binary PATH]
"""
import argparse
import datetime
import os
import platform
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TAG_REGEX = r"\[[a-z][a-z0-9_-]*->[^\]\[]*\]"


RSS_FILE = os.path.join(HERE, "out", "rusage.txt")


def run_timed(argv, cwd, stdin=None):
    """Runs argv, returns (wall seconds, CPU seconds, peak RSS in KiB, exit status).

    The CPU time (user + system, the child's own children included) and the peak RSS come
    from GNU time: a child forked by this Python process would count the parent's resident
    pages in its own peak, while one forked by time counts only time's few."""
    wrapped = ["/usr/bin/time", "-f", "%U %S %M", "-o", RSS_FILE] + argv
    start = time.perf_counter()
    proc = subprocess.Popen(wrapped, cwd=cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL,
                            stdin=subprocess.PIPE if stdin is not None else subprocess.DEVNULL)
    if stdin is not None:
        proc.stdin.write(stdin)
        proc.stdin.close()
    status = proc.wait()
    elapsed = time.perf_counter() - start
    with open(RSS_FILE) as f:
        # A child that exits non-zero makes time write a line of its own before the figures.
        user, system, rss_kib = f.read().splitlines()[-1].split()
    return elapsed, float(user) + float(system), int(rss_kib), status


class Measurement:
    def __init__(self, name, argv, cwd, stdin=None, before=None, ok_status=(0,)):
        self.name, self.argv, self.cwd, self.stdin = name, argv, cwd, stdin
        self.before = before  # called before each run, e.g. to switch the manifest
        self.ok_status = ok_status
        self.wall, self.cpu, self.rss = [], [], []

    def run(self, record=True):
        if self.before:
            self.before()
        wall, cpu, rss, status = run_timed(self.argv, self.cwd, self.stdin)
        if status not in self.ok_status:
            sys.exit(f"{self.name}: {' '.join(self.argv)} exited with {status}")
        if record:
            self.wall.append(wall)
            self.cpu.append(cpu)
            self.rss.append(rss)

    @property
    def peak_rss_kib(self):
        return max(self.rss)

    def line(self):
        return (f"| {self.name} | {statistics.median(self.wall):.3f} | "
                f"{min(self.wall):.3f}-{max(self.wall):.3f} | {statistics.median(self.cpu):.3f} | "
                f"{min(self.cpu):.3f}-{max(self.cpu):.3f} | {self.peak_rss_kib / 1024:.1f} |")


def ratio_row(label, ratios, fastest, target=None):
    """A table row: the median over the rounds of a ratio computed within each round (whose
    runs follow one another within seconds, so a change of the machine's load between rounds
    skews no ratio), its spread, the same ratio of the fastest run of each measurement (the
    least disturbed by other work on the machine), and the verdict of the median against
    `target`."""
    median = statistics.median(ratios)
    verdict = "" if target is None else ("met" if median <= target else "NOT MET")
    target_text = "" if target is None else f"<= {target}"
    return (f"| {label} | {median:.2f} | {min(ratios):.2f}-{max(ratios):.2f} | {fastest:.2f} | "
            f"{target_text} | {verdict} |")


def print_run_table(measurements):
    print()
    print("| run | wall median s | wall spread s | CPU median s | CPU spread s | peak RSS MiB |")
    print("|---|---|---|---|---|---|")
    for m in measurements:
        print(m.line())


def print_ratio_tables(runs, add_rows):
    """Prints a table of ratios for wall-clock time, then one for CPU time. `add_rows(row)`
    calls row(label, ratio, target=None) for each line, where ratio(v) computes the ratio from
    v(measurement), the time of a measurement in one round (or its fastest time)."""
    rounds = range(runs)
    for clock in ("wall", "cpu"):
        def t(m, i, clock=clock):
            return (m.wall if clock == "wall" else m.cpu)[i]

        def best(m, clock=clock):
            return min(m.wall if clock == "wall" else m.cpu)

        def row(label, ratio, target=None):
            print(ratio_row(label, [ratio(lambda m, i=i: t(m, i)) for i in rounds], ratio(best),
                            target))

        print()
        print(f"| ratio ({'wall-clock' if clock == 'wall' else 'CPU'} time) | median of rounds "
              f"| spread | fastest runs | target | |")
        print("|---|---|---|---|---|---|")
        add_rows(row)


def corpus_path(corpus_dir, files, size_mb):
    return os.path.join(corpus_dir, f"n{files}-mb{size_mb:g}")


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
    new_text = text.replace(marker, "")
    if not enforce:
        new_text += marker
    if new_text != text:
        with open(manifest, "w") as f:
            f.write(new_text)


def machine_text():
    cpu = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        mem_kib = int(f.readline().split()[1])
    load = os.getloadavg()
    return (f"{os.cpu_count()} CPUs, {cpu}, {mem_kib / 1048576:.0f} GiB RAM, "
            f"{platform.system()} {platform.release()}; load average at start "
            f"{load[0]:.1f} {load[1]:.1f} {load[2]:.1f}")


def build(build_dir, targets=("quillspan", "quillspan_parse_floor")):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=Release", "-DQUILLSPAN_BUILD_TESTS=OFF",
                    "-DQUILLSPAN_BUILD_BENCH=ON"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["ninja", "-C", build_dir, *targets], check=True, stdout=subprocess.DEVNULL)


def corpus_arguments(description):
    """The options every driver takes: the corpus's size, the rounds and the directories."""
    ap = argparse.ArgumentParser(description=description,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--files", type=int, default=20000)
    ap.add_argument("--size-mb", type=float, default=200.0)
    ap.add_argument("--runs", type=int, default=9)
    ap.add_argument("--corpus-dir", default=os.path.join(HERE, "corpus"))
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build-bench"))
    return ap


def main():
    ap = corpus_arguments(__doc__)
    ap.add_argument("--binary", help="time this quillspan binary instead of the built one")
    ap.add_argument("--no-scaling", action="store_true",
                    help="skip the half and double size corpora")
    args = ap.parse_args()

    missing = [package for package, program in (("ripgrep", "rg"), ("time", "/usr/bin/time"))
               if not shutil.which(program)]
    if missing:
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        subprocess.run(sudo + ["apt-get", "install", "-y", "-qq"] + missing, check=True)
    os.makedirs(os.path.dirname(RSS_FILE), exist_ok=True)
    build(args.build_dir)
    quillspan = os.path.abspath(args.binary) if args.binary else os.path.join(args.build_dir,
                                                                              "quillspan")
    parse_floor = os.path.join(args.build_dir, "bench", "quillspan_parse_floor")

    os.makedirs(args.corpus_dir, exist_ok=True)
    base = ensure_corpus(corpus_path(args.corpus_dir, args.files, args.size_mb), args.files,
                         args.size_mb)
    half = double = None
    if not args.no_scaling:
        half = ensure_corpus(corpus_path(args.corpus_dir, args.files // 2, args.size_mb / 2),
                             args.files // 2, args.size_mb / 2)
        double = ensure_corpus(corpus_path(args.corpus_dir, args.files * 2, args.size_mb * 2),
                               args.files * 2, args.size_mb * 2)

    # What the floors and the memory budget need to know of the corpus.
    listing = subprocess.run(["git", "-C", base, "ls-files", "-z"], capture_output=True,
                             check=True).stdout
    tagged = subprocess.run(["rg", "-j1", "-l", "-0", TAG_REGEX, "."], cwd=base,
                            capture_output=True).stdout
    tagged_count = tagged.count(b"\0")
    tag_count = int(subprocess.run(f"rg -j1 -o --no-filename '{TAG_REGEX}' . | wc -l", shell=True,
                                   cwd=base, capture_output=True, text=True).stdout.strip() or 0)
    paths = [p.decode() for p in listing.split(b"\0") if p]
    sizes = [os.path.getsize(os.path.join(base, p)) for p in paths]
    largest = max(sizes)

    print(f"date: {datetime.date.today().isoformat()}")
    print(f"machine: {machine_text()}")
    print(f"binary: {quillspan}")
    print(f"corpus {os.path.relpath(base, ROOT)}: {len(paths)} files, {sum(sizes) / 1e6:.0f} MB, "
          f"{tagged_count} tag-carrying files, {tag_count} tag-shaped tokens, "
          f"largest file {largest} bytes", flush=True)

    check = [quillspan, "check", "--json"]
    # check exits 1 when a shown finding reaches its level, which the corpus always has.
    statuses = (0, 1)
    full = Measurement("1 check --json", check, base, before=lambda: set_placement(base, True),
                       ok_status=statuses)
    scan_only = Measurement("2 check --json, placement off", check, base,
                            before=lambda: set_placement(base, False), ok_status=statuses)
    floor_a = Measurement("3 floor A: git ls-files + cat",
                          ["sh", "-c", "git ls-files -z | xargs -0 cat > /dev/null"], base)
    floor_b = Measurement("4 floor B: rg -j1 tag shape", ["rg", "-j1", "-c", TAG_REGEX, "."], base)
    floor_c = Measurement("5 floor C: parse tag-carrying files", [parse_floor], base, stdin=tagged)
    measurements = [full, scan_only, floor_a, floor_b, floor_c]
    full_again = None
    if half:
        measurements.append(Measurement("1 at half size", check, half, ok_status=statuses))
        measurements.append(Measurement("1 at double size", check, double, ok_status=statuses))
        # Run 1 again right after the double size: the double size is compared with the mean
        # of the runs before and after it, which cancels a steady change of the machine's
        # speed within the round.
        full_again = Measurement("1 again, after double size", check, base,
                                 before=lambda: set_placement(base, True), ok_status=statuses)
        measurements.append(full_again)

    try:
        for m in measurements:
            m.run(record=False)  # warm the page cache
        for _ in range(args.runs):
            for m in measurements:
                m.run()
    finally:
        set_placement(base, True)

    print_run_table(measurements)

    def add_rows(row):
        row("run 2 / floor B", lambda v: v(scan_only) / v(floor_b), 1.5)
        row("(run 1 - run 2) / floor C", lambda v: (v(full) - v(scan_only)) / v(floor_c), 1.15)
        if half:
            row("run 1 at double size / run 1 (mean of before and after)",
                lambda v: 2 * v(measurements[-2]) / (v(full) + v(full_again)), 2.1)
            row("run 1 / run 1 at half size", lambda v: v(full) / v(measurements[-3]))
        row("run 2 / floor A", lambda v: v(scan_only) / v(floor_a))

    print_ratio_tables(args.runs, add_rows)

    rss_budget_kib = (64 * 1024 * 1024 + 2 * largest + 200 * tag_count) / 1024
    verdict = "met" if full.peak_rss_kib <= rss_budget_kib else "NOT MET"
    print()
    print(f"peak RSS of run 1: {full.peak_rss_kib / 1024:.1f} MiB, budget 64 MiB + 2 x "
          f"{largest} + 200 x {tag_count} bytes = {rss_budget_kib / 1024:.1f} MiB: {verdict}")


if __name__ == "__main__":
    main()
