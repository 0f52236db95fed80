#!/usr/bin/env bash
# Builds and runs the whole test suite (unit, conformance and end-to-end tests, and the
# checks of quillspan-report's documents in the SARIF validator and in Chromium) with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/bootstrap-test-tools.sh >&2
dir=$(./scripts/build.sh)
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
