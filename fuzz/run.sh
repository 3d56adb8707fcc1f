#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each of them for SECONDS, as
# many at once as there are cores (FUZZ_JOBS), then sums up executions,
# coverage, corpus and findings per target. Exits non-zero on any finding.
#   fuzz/run.sh SECONDS [TARGET...]
# FUZZ_BUILD_DIR (default build-fuzz) and FUZZ_WORK_DIR (default fuzz-out,
# where corpora, logs and findings stay between runs) may be set;
# FUZZ_WERROR=ON makes compiler warnings errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
work=${FUZZ_WORK_DIR:-$root/fuzz-out}
jobs=${FUZZ_JOBS:-$(nproc)}
compiler=${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++)}

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
      -DTOLVEX_WERROR="${FUZZ_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j "$jobs"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(cd "$build" && ls fuzz_* | sort)
fi

seeds=$(mktemp -d)
# The targets' scratch directories, gone afterwards even when a target
# stopped on a finding.
TOLVEX_FUZZ_SCRATCH_BASE=$(mktemp -d -p "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
export TOLVEX_FUZZ_SCRATCH_BASE
trap 'rm -rf "$seeds" "$TOLVEX_FUZZ_SCRATCH_BASE"' EXIT
"$root/fuzz/seeds.sh" "$seeds"
mkdir -p "$work/logs" "$work/findings"

run_target() {
  local target=$1
  local corpus=$work/corpus/$target
  mkdir -p "$corpus"
  [ -d "$seeds/$target" ] && cp -n "$seeds/$target"/* "$corpus/" 2>/dev/null
  rm -f "$work/findings/$target"-*
  # Time-outs are real seconds: nothing the door does may take that long,
  # because its waiting runs on the fake clock.
  (cd "$work" && "$build/$target" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
    -dict="$root/fuzz/tolvex.dict" -print_final_stats=1 -artifact_prefix="$work/findings/$target-" \
    >"$work/logs/$target.log" 2>&1) || true
}
export -f run_target
export work seeds seconds build root
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target {}'

found=0
printf '%-20s %12s %8s %8s %8s %s\n' target execs cov ft corpus findings
for target in "${targets[@]}"; do
  log=$work/logs/$target.log
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
  last=$(grep -E '#[0-9]+.*cov: ' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' <<<"$last" | grep -o '[0-9]*' || echo '?')
  ft=$(grep -o 'ft: [0-9]*' <<<"$last" | grep -o '[0-9]*' || echo '?')
  corpus=$(grep -o 'corp: [0-9]*' <<<"$last" | grep -o '[0-9]*' || echo '?')
  findings=$(ls "$work/findings" | grep -c "^$target-" || true)
  [ "$findings" -eq 0 ] || found=1
  printf '%-20s %12s %8s %8s %8s %s\n' "$target" "$execs" "$cov" "$ft" "$corpus" \
    "$( [ "$findings" -eq 0 ] && echo none || (cd "$work/findings" && ls | grep "^$target-" | tr '\n' ' '))"
done
[ $found -eq 0 ] || echo "Findings are in $work/findings; the logs in $work/logs."
exit $found
