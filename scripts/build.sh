#!/usr/bin/env bash
# Configures and builds into build/ (or build-sanitize/ with QUILLSPAN_SANITIZE=1).
# QUILLSPAN_WERROR=1 turns warnings into errors, as CI does.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/bootstrap.sh >&2
sanitize=${QUILLSPAN_SANITIZE:-0}
werror=${QUILLSPAN_WERROR:-0}
dir=build
[[ $sanitize == 1 ]] && dir=build-sanitize
onoff() { [[ $1 == 1 ]] && echo ON || echo OFF; }
if [[ ! -f $dir/build.ninja ]]; then
  cmake -S . -B "$dir" -G Ninja -DQUILLSPAN_SANITIZE="$(onoff "$sanitize")" \
        -DQUILLSPAN_WERROR="$(onoff "$werror")" >/dev/null
else
  cmake "$dir" -DQUILLSPAN_WERROR="$(onoff "$werror")" >/dev/null
fi
ninja -C "$dir" >&2
echo "$dir"
