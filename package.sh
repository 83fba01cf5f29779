#!/usr/bin/env bash
# Installs what is missing, builds Korvina and makes its Debian package,
# build/korvina_<version>_<arch>.deb, with the dependencies dpkg-shlibdeps
# finds. Install it with: sudo apt install ./build/korvina_*.deb
#   BUILD_DIR=... ./package.sh   another build directory
#   KORVINA_JOBS=N ./package.sh  build with N jobs (default: every core)
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
korvina_install_deps dpkg-dev
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "${KORVINA_JOBS:-$(nproc)}"
rm -f "$build"/korvina_*.deb
(cd "$build" && cpack -G DEB)
ls "$build"/korvina_*.deb
