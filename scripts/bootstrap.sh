#!/usr/bin/env bash
# Installs what the build needs when it is missing: Debian packages, then the pinned
# tree-sitter C sources from the npm registry. A second run finds everything present and
# returns in a moment.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ git libgtest-dev libbenchmark-dev nlohmann-json3-dev
          libcli11-dev libicu-dev nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# npm may come from a Node.js install outside Debian's packages; that serves as well.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi
if ((${#missing[@]})); then
  echo "bootstrap: installing ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# node_modules is current when it was installed from the lockfile we have now.
stamp=node_modules/.quillspan-lock
if ! cmp -s package-lock.json "$stamp" 2>/dev/null; then
  echo "bootstrap: npm ci --ignore-scripts"
  npm ci --ignore-scripts --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
