#!/usr/bin/env bash
# Builds and runs the whole test suite (unit, conformance and end-to-end tests) with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(./scripts/build.sh)
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
