#!/usr/bin/env bash
# Runs the official SARIF validator, with GitHub's ingestion rules, on two logs written by
# quillspan-report sarif: a git repository whose manifest sits in a subdirectory and whose
# files give every finding code (some under names with a space, '#', '%' and a non-ASCII
# letter) and notifications for tagged files that placement could not judge, and a repository
# without findings. Fails when the validator reports any error.
#
# The validator exits 0 even when it finds errors, so its verdict is read from the SARIF log
# it writes: any result of level error, or a run that did not complete, fails the check.
#
# Usage: validate_sarif.sh QUILLSPAN_REPORT WORK_DIRECTORY (emptied first)
set -euo pipefail

report=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$2
tools=$(cd "$(dirname "$0")" && pwd)
multitool=$tools/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool

# The npm package is installed without running its scripts, which would mark it executable.
[[ -x $multitool ]] || chmod u+x "$multitool"

# No configuration of this machine reaches git.
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1

rm -rf "$work"
mkdir -p "$work"

# A tag, written by a function so that this script holds none itself.
tag() { printf '[%s->%s]' "$1" "$2"; }

write() {
  mkdir -p "$(dirname "$1")"
  printf '%s' "$2" >"$1"
}

# The repository with every finding code, the manifest in svc/.
findings=$work/findings/svc
write "$findings/quillspan.toml" '[policy]
required_stages = ["impl"]

[[requirements]]
id = "REQ-AUTH-1"
title = "Lock an account after five failed sign-in attempts"
required_stages = ["doc", "impl", "unit", "int"]

[[requirements]]
id = "REQ-AUTH-2"
title = "Sign in and sign out"
priority = "should"

[[requirements]]
id = "REQ-EXPORT-1"
title = "Export"
required_stages = ["impl", "unit"]
priority = "could"
'
write "$findings/src/auth.rs" "// $(tag impl REQ-AUTH-1)
pub fn lock_account() {}

// $(tag impl REQ-GHOST-9)
pub fn ghost() {}
"
write "$findings/src/my file.rs" "pub fn sign_in() {}

// $(tag impl REQ-AUTH-2)
"
write "$findings/src/issue#7.py" "$(printf '%s %s' '#' "$(tag unit REQ-AUTH-1)")
def test_lock():
    pass

$(printf '%s %s' '#' "$(tag impl REQ-lower)")
"
write "$findings/src/100%.rs" "// $(tag impl REQ-NOPE-1)
pub fn hundred() {}
"
write "$findings/src/café.rs" "// $(tag unit REQ-EXPORT-1)
const LIMIT: u32 = 5;
"
printf '// caf\351\npub fn f() {}\n' >"$findings/src/latin1.rs"
# Tagged files that placement cannot judge: a syntax error, and a kind without a grammar.
write "$findings/src/broken.py" "# $(tag impl REQ-AUTH-1)
def broken(:
"
write "$findings/spec/lock.tla" "\\* $(tag impl REQ-AUTH-1)
"
write "$findings/docs/guide.md" "# Guide

Accounts lock after five failures. $(tag doc REQ-AUTH-1)
"
git -C "$work/findings" init -q .
git -C "$work/findings" add -A

# The repository without findings.
clean=$work/clean
write "$clean/quillspan.toml" '[policy]
required_stages = ["impl"]

[[requirements]]
id = "REQ-CLEAN-1"
title = "Every requirement has its evidence"
'
write "$clean/src/main.rs" "// $(tag impl REQ-CLEAN-1)
pub fn main() {}
"
git -C "$clean" init -q .
git -C "$clean" add -A

for name in findings clean; do
  directory=$work/$name
  [[ $name == findings ]] && directory=$findings
  if ! (cd "$directory" && "$report" sarif) >"$work/$name.sarif" 2>"$work/$name.err"; then
    echo "quillspan-report sarif failed in $directory:" >&2
    cat "$work/$name.err" >&2
    exit 1
  fi
done
if ! grep -q '"ruleId": "scan_error"' "$work/findings.sarif" ||
   ! grep -q '"toolExecutionNotifications"' "$work/findings.sarif"; then
  echo "the fixture did not give its findings:" >&2
  cat "$work/findings.sarif" >&2
  exit 1
fi

verdict=$work/validation.sarif
status=0
"$multitool" validate --rule-kind "Gh;Sarif" --output "$verdict" \
  "$work/findings.sarif" "$work/clean.sarif" || status=$?
if ((status != 0)); then
  echo "the validator did not complete (status $status)" >&2
  exit 1
fi

# Counts the validator's error results and failed runs, and prints each error.
node - "$verdict" <<'SCRIPT'
const fs = require("fs");
const log = JSON.parse(fs.readFileSync(process.argv[2], "utf8"));
let errors = 0;
for (const run of log.runs) {
  for (const invocation of run.invocations || []) {
    if (invocation.executionSuccessful === false) {
      console.error("the validator's run did not succeed");
      errors++;
    }
    for (const note of invocation.toolExecutionNotifications || []) {
      if (note.level === "error") {
        console.error("validator failure: " + JSON.stringify(note.message));
        errors++;
      }
    }
  }
  for (const result of run.results || []) {
    if (result.level !== "error") continue;
    const where = result.locations?.[0]?.physicalLocation;
    console.error(`error ${result.ruleId}: ${JSON.stringify(result.message)} at ` +
                  `${where?.artifactLocation?.uri}:${where?.region?.startLine}`);
    errors++;
  }
}
console.log(`SARIF validator: ${errors} error(s)`);
process.exit(errors === 0 ? 0 : 1);
SCRIPT
