#!/usr/bin/env bash
# Builds the optimised programs and runs every benchmark: the measurements
# of the real door (idle cost, chat echo, exchange throughput, whole calls, a
# flood, 200 sessions, start-up and instruction count), each beside its peer
# or limit measured in the same run, then the micro-benchmarks. Takes about
# half an hour; not part of the tests. Arguments pick measurements by name
# (idle echo exchange telnet-exchange calls flood scale startup readers
# instructions micro); none runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh bench  # valgrind: the instruction count
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTOLVEX_BENCHMARKS=ON > /dev/null
cmake --build build-release -j "$(nproc)"

system=()
micro=yes
if [ $# -gt 0 ]; then
  micro=no
  for name in "$@"; do
    if [ "$name" = micro ]; then micro=yes; else system+=("$name"); fi
  done
fi
status=0
if [ $# -eq 0 ] || [ ${#system[@]} -gt 0 ]; then
  build-release/tolvex_figures "${system[@]}" || status=$?
fi
if [ "$micro" = yes ]; then
  echo
  build-release/tolvex_bench --benchmark_min_time=0.2
fi
exit $status
