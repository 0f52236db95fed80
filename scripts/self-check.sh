#!/usr/bin/env bash
# Builds quillspan and traces this repository's own requirements with it.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(./scripts/build.sh)
"$dir/quillspan" list
"$dir/quillspan" check
