#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a plain
# build and once with AddressSanitizer and UndefinedBehaviorSanitizer; then
# every fuzz target for a short while (fuzz/run.sh takes longer runs). Here
# compiler warnings are errors, and the benchmarks are built (not run) so
# that they keep compiling.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs=${TOLVEX_JOBS:-$(nproc)}  # builds and tests side by side
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DTOLVEX_WERROR=ON -DTOLVEX_BENCHMARKS=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DTOLVEX_SANITIZE=ON -DTOLVEX_WERROR=ON
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
FUZZ_WERROR=ON FUZZ_JOBS=${FUZZ_JOBS:-$jobs} fuzz/run.sh "${TOLVEX_FUZZ_SECONDS:-15}"
