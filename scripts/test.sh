#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a plain
# build and once with AddressSanitizer and UndefinedBehaviorSanitizer; then
# every fuzz target for a short while (fuzz/run.sh takes longer runs).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLVEX_SANITIZE=ON
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
fuzz/run.sh "${TOLVEX_FUZZ_SECONDS:-15}"
