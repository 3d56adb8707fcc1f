#!/usr/bin/env bash
# Builds the Debian package as Debian builds its own: with the flags
# dpkg-buildflags gives (all hardening on: fortified functions, stack
# protection, read-only relocations bound at start), without the tests,
# into build-package/. Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
      "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" > /dev/null
cmake --build build-package -j "${TOLVEX_JOBS:-$(nproc)}" > /dev/null
rm -f build-package/tolvex_*.deb
(cd build-package && cpack -G DEB > /dev/null)
ls build-package/tolvex_*.deb
