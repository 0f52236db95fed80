#!/usr/bin/env python3
"""Times quillspan-report's two documents beside quillspan check --json on the benchmark corpus.

Runs, on one corpus and in one session (several rounds, round-robin after a warming round):
  1. quillspan check --json
  2. quillspan-report sarif
  3. quillspan-report html
and gives, within each round, the ratio of 2 and of 3 to 1 (target: at most 1.2), the sizes of
the documents, and the HTML page in headless Chromium (bench/html_timing.mjs, with
puppeteer-core from tests/report/tools): its load, Tab, search, sort, "#ID" and expanding, on
the corpus's page and on a generated page of 5,000 requirements and 8,000 findings.
Usage: python3 bench/report_bench.py [--runs N]
"""
import datetime
import os
import subprocess
import sys

import bench

HERE = bench.HERE
ROOT = bench.ROOT
TOOLS = os.path.join(ROOT, "tests", "report", "tools")


def main():
    args = bench.corpus_arguments(__doc__).parse_args()

    os.makedirs(os.path.dirname(bench.RSS_FILE), exist_ok=True)
    bench.build(args.build_dir, ("quillspan", "quillspan-report"))
    quillspan = os.path.join(args.build_dir, "quillspan")
    report = os.path.join(args.build_dir, "quillspan-report")
    os.makedirs(args.corpus_dir, exist_ok=True)
    base = bench.ensure_corpus(bench.corpus_path(args.corpus_dir, args.files, args.size_mb),
                               args.files, args.size_mb)
    bench.set_placement(base, True)

    print(f"date: {datetime.date.today().isoformat()}")
    print(f"machine: {bench.machine_text()}")
    print(f"corpus {os.path.relpath(base, ROOT)}", flush=True)

    check = bench.Measurement("1 quillspan check --json", [quillspan, "check", "--json"], base,
                              ok_status=(0, 1))
    sarif = bench.Measurement("2 quillspan-report sarif", [report, "sarif"], base)
    html = bench.Measurement("3 quillspan-report html", [report, "html"], base)
    measurements = [check, sarif, html]
    for m in measurements:
        m.run(record=False)  # warm the page cache
    for _ in range(args.runs):
        for m in measurements:
            m.run()

    bench.print_run_table(measurements)

    def add_rows(row):
        for m in (sarif, html):
            row(f"{m.name} / run 1", lambda v, m=m: v(m) / v(check), 1.2)

    bench.print_ratio_tables(args.runs, add_rows)

    # The documents themselves: their sizes, and the page in a browser.
    out_dir = os.path.join(HERE, "out")
    sizes = {}
    for name, argv in (("check.json", [quillspan, "check", "--json"]),
                       ("report.sarif", [report, "sarif"]),
                       ("report.html", [report, "html"])):
        path = os.path.join(out_dir, name)
        with open(path, "wb") as f:
            subprocess.run(argv, cwd=base, stdout=f)
        sizes[name] = os.path.getsize(path)
    print()
    for name, size in sizes.items():
        print(f"size of {name}: {size} bytes ({size / 1e6:.2f} MB)")
    timing = os.path.join(HERE, "html_timing.mjs")
    if os.path.isdir(os.path.join(TOOLS, "node_modules")) and os.path.exists(timing):
        print(flush=True)
        subprocess.run(["node", timing, os.path.join(out_dir, "report.html")], check=True)
        print(flush=True)
        subprocess.run(["node", timing, "--report", report, "--requirements", "5000",
                        "--findings", "8000", "--runs", "3"], check=True)
    else:
        print("browser timing skipped: run scripts/bootstrap-test-tools.sh first")


if __name__ == "__main__":
    sys.exit(main())
