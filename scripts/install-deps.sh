#!/usr/bin/env bash
# Installs what is missing on Debian 12 for one use of the source tree:
#   scripts/install-deps.sh [build|test|bench|package]
# build (the default): what building tolvex and dsz needs, and lrzsz, which
# dsz runs; test: that and what the tests, the benchmarks' build and the fuzz
# targets need; bench: that and what the benchmarks need; package: that and
# what building the Debian package needs. As root it installs
# through apt-get; otherwise it prints the exact install line and stops.
set -euo pipefail
use=${1:-build}
packages=(cmake ninja-build g++ pkg-config libvterm-dev nettle-dev lrzsz)
case $use in
  build) ;;
  test) packages+=(libgtest-dev libgmock-dev libbenchmark-dev libfaketime
                   clang-14 libclang-rt-14-dev) ;;  # clang: the fuzz targets (fuzz/)
  bench) packages+=(libbenchmark-dev valgrind) ;;
  package) packages+=(dpkg-dev) ;;
  *) echo "usage: scripts/install-deps.sh [build|test|bench|package]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Install them with:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi
