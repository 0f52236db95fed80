#!/usr/bin/env bash
# Installs what the report checks of the test suite need when it is missing: Debian's
# Chromium for the browser check of the HTML page and poppler-utils for reading the page
# printed to PDF (pdftotext), and the pinned test-only npm packages
# (puppeteer-core, the SARIF validator) in tests/report/tools. The build's own npm packages
# are not touched. A second run finds everything present and returns in a moment.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for p in chromium poppler-utils; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "bootstrap: installing ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

tools=tests/report/tools
stamp=$tools/node_modules/.quillspan-lock
if ! cmp -s "$tools/package-lock.json" "$stamp" 2>/dev/null; then
  echo "bootstrap: npm ci --ignore-scripts in $tools"
  (cd "$tools" && npm ci --ignore-scripts --no-audit --no-fund)
  # The validator is a self-contained binary; installed without scripts it is not executable.
  chmod u+x "$tools/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool"
  cp "$tools/package-lock.json" "$stamp"
fi
