#!/usr/bin/env bash
# Build.
set -euo pipefail
name=${1:-demo}
build() {
  local dir=$1
  for f in "$dir"/*; do
    case $f in
      *.c) cc -c "$f" ;;
      *) : ;;
    esac
  done
}
trap 'echo done' EXIT
if [[ -n $name ]]; then build "$name" | tee log.txt; fi
cat <<EOF2
heredoc $name
EOF2
