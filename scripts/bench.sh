#!/usr/bin/env bash
# Builds the optimised programs and runs every benchmark: the measurements
# of the real door (idle cost, chat echo, exchange throughput, 200 sessions,
# start-up and instruction count), each beside its peer or limit measured in
# the same run, then the micro-benchmarks. Takes a few minutes; not part of
# the tests. Arguments pick measurements by name (idle echo exchange scale
# startup instructions micro); none runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
if ! command -v valgrind > /dev/null; then
  echo "The instruction count needs valgrind. Install it with:"
  echo "  sudo apt-get install -y valgrind"
  exit 1
fi
# -O2: GCC 12 at -O3 reports false restrict warnings in std::string code.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
      -DTOLVEX_BENCHMARKS=ON > /dev/null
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
