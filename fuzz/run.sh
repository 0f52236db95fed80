#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 into build-fuzz/ and runs each for a set time.
#
#   fuzz/run.sh [SECONDS] [TARGET...]
#
# SECONDS defaults to 600; the targets default to all of them. At most three targets run at
# once, niced, each with -rss_limit_mb=2048 and -timeout=10. Each target keeps its corpus in
# build-fuzz/fuzz-work/<target>/corpus across runs and is seeded afresh on every run from the
# repository's tracked test fixtures and sources and fuzz/seeds/ (the TOML conformance corpus is
# read from ../shared/toml-test beside the repository and copied only into the build tree).
# A crash, timeout or out-of-memory input lands in build-fuzz/fuzz-work/<target>/artifacts/.
# The summary (target, seconds, executions, crashes) is printed and written to
# build-fuzz/fuzz-work/summary.txt; every run of a target is also appended, dated, to
# build-fuzz/fuzz-work/history.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-600}
shift || true
build=$root/build-fuzz
work=$build/fuzz-work
toml_corpus=${QUILLSPAN_TOML_TEST_DIR:-$root/../shared/toml-test}
parallel=3

all_targets=(fuzz_toml fuzz_manifest fuzz_requirements_view fuzz_changed_lines fuzz_cmake_parser
             fuzz_scan_c_like fuzz_scan_python fuzz_scan_markdown fuzz_scan_hash fuzz_scan_tla
             fuzz_index_rust fuzz_index_python fuzz_index_cpp fuzz_index_javascript
             fuzz_index_typescript fuzz_index_tsx fuzz_index_bash fuzz_index_powershell
             fuzz_index_yaml fuzz_index_cmake)
targets=("$@")
((${#targets[@]})) || targets=("${all_targets[@]}")

# Build.
if [[ ! -f $build/build.ninja ]]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DQUILLSPAN_FUZZ=ON \
    -DQUILLSPAN_BUILD_TESTS=OFF >/dev/null
fi
nice -n 10 ninja -C "$build" "${targets[@]}" >&2

# copy_seeds DIR LIMIT FILE...: copies the files that exist and are at most LIMIT bytes into
# DIR, each under a name made unique by its path.
copy_seeds() {
  local dir=$1 limit=$2
  shift 2
  local file
  for file in "$@"; do
    [[ -f $file && $(stat -c %s "$file") -le $limit ]] || continue
    cp "$file" "$dir/$(echo "${file#"$root"/}" | tr '/' '_')"
  done
}

# tracked PATTERN...: the repository's tracked files matching the git pathspecs, as paths.
tracked() {
  git -C "$root" ls-files -z -- "$@" | tr '\0' '\n' | sed "s|^|$root/|"
}

# seed_files TARGET: prints the seed files of a target, one per line.
seed_files() {
  local target=$1
  case $target in
    fuzz_toml | fuzz_manifest | fuzz_requirements_view)
      if [[ -d $toml_corpus ]]; then find "$toml_corpus" -name '*.toml'; fi
      tracked '*.toml' ;;
    fuzz_changed_lines)
      tracked 'fuzz/seeds/changed_lines/*' ;;
    fuzz_cmake_parser | fuzz_index_cmake)
      tracked '*CMakeLists.txt' '*.cmake' 'fuzz/seeds/cmake_parser/*' ;;
    fuzz_scan_c_like)
      tracked 'src/scan/*.cc' 'src/scan/*.h' 'src/util/*.cc' '*.rs' 'fuzz/seeds/scan_c_like/*' ;;
    fuzz_scan_python)
      tracked '*.py' 'fuzz/seeds/scan_python/*' ;;
    fuzz_scan_markdown)
      tracked '*.md' 'fuzz/seeds/scan_markdown/*' ;;
    fuzz_scan_hash)
      tracked 'scripts/*' '.ci/*' 'fuzz/seeds/scan_hash/*' 'fuzz/seeds/cmake_parser/*' ;;
    fuzz_scan_tla)
      tracked 'fuzz/seeds/scan_tla/*' ;;
    fuzz_index_*)
      tracked "fuzz/seeds/${target#fuzz_}/*"
      case $target in
        fuzz_index_rust) tracked '*.rs' ;;
        fuzz_index_python) tracked '*.py' ;;
        fuzz_index_cpp) tracked 'src/scan/*.cc' 'src/scan/*.h' 'src/util/*.cc' ;;
        fuzz_index_bash) tracked '*.sh' '.ci/run' ;;
      esac ;;
  esac
}

# count_faults DIR: the number of crash, timeout, out-of-memory and leak inputs in DIR (slow
# inputs that stayed within the time limit are not faults).
count_faults() {
  find "$1" -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) |
    wc -l
}

# Seeds, then the runs: at most $parallel at once.
run_target() {
  local target=$1
  local dir=$work/$target
  rm -rf "$dir/seeds" "$dir/log.txt"
  mkdir -p "$dir/corpus" "$dir/seeds" "$dir/artifacts"
  mapfile -t files < <(seed_files "$target")
  # tree-sitter's error recovery grows faster than its input, and the sanitizers and coverage
  # slow it twentyfold: the syntax index targets start from small seeds.
  local limit=65536
  [[ $target == fuzz_index_* ]] && limit=4096
  copy_seeds "$dir/seeds" "$limit" "${files[@]}"
  local before
  before=$(count_faults "$dir/artifacts")
  local start=$SECONDS
  local status=0
  nice -n 10 "$build/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/" "$dir/corpus" "$dir/seeds" \
    >"$dir/log.txt" 2>&1 || status=$?
  local elapsed=$((SECONDS - start))
  local execs
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log.txt" | grep -o '[0-9]*$' |
            tail -1 || true)
  local crashes=$(($(count_faults "$dir/artifacts") - before))
  printf '%s %s %s %s %s\n' "$target" "$elapsed" "${execs:-?}" "$crashes" "exit=$status" \
    >"$dir/summary.txt"
  printf '%s %s\n' "$(date -u +%FT%TZ)" "$(cat "$dir/summary.txt")" >>"$work/history.txt"
}

mkdir -p "$work"
running=0
for target in "${targets[@]}"; do
  if ((running >= parallel)); then
    wait -n || true
    running=$((running - 1))
  fi
  echo "fuzz: $target for ${seconds}s" >&2
  run_target "$target" &
  running=$((running + 1))
done
wait || true

{
  printf '%-24s %8s %14s %8s %s\n' target seconds executions crashes status
  for target in "${targets[@]}"; do
    read -r name elapsed execs crashes status <"$work/$target/summary.txt"
    printf '%-24s %8s %14s %8s %s\n' "$name" "$elapsed" "$execs" "$crashes" "$status"
  done
} | tee "$work/summary.txt"
