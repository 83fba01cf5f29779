#!/usr/bin/env bash
# Installs what is missing, builds Korvina and runs the whole test suite.
#   ./test.sh                 the normal build, in build/
#   BUILD_DIR=... ./test.sh   another build directory
#   CMAKE_ARGS="..." ./test.sh  extra configuration (the sanitizer build uses it)
#   KORVINA_JOBS=N ./test.sh  build and test with N jobs (default: every core)
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
korvina_install_deps
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "${KORVINA_JOBS:-$(nproc)}"
cd "$build"
ctest --output-on-failure -j "${KORVINA_JOBS:-$(nproc)}" --timeout 900
