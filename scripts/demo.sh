#!/usr/bin/env bash
# A local session of the door in a ready demo folder: installs what is
# missing, builds the program, copies demo/ into a fresh demo/run/ and runs
# "tolvex LOCAL" there on this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build build-demo --target tolvex dsz
rm -rf demo/run
mkdir demo/run
find demo -mindepth 1 -maxdepth 1 ! -name run ! -name .gitignore -exec cp -R {} demo/run/ \;
cd demo/run
exec ../../build-demo/tolvex LOCAL
