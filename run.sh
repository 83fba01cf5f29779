#!/usr/bin/env bash
# Installs what is missing, builds Korvina, generates the sample FidoNet tree
# and starts the reader on it.
#   ./run.sh                  the sample tree in build/sample (made anew each time)
#   KORVINA_DRIVE_D=... ./run.sh --real   your own tree: no sample, your drive mapping
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
korvina_install_deps
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target korvina korvina-sampletree korvina-nodelist \
    tossersetup postsetup areabase postbox areapanel letterpad stepper
cd "$build"

if [ "${1:-}" != "--real" ]; then
    rm -rf sample
    ./korvina-sampletree sample
    export KORVINA_DRIVE_D="$PWD/sample/d"
    export KORVINA_DRIVE_F="$PWD/sample/f"
    mkdir -p "$KORVINA_DRIVE_F"
    echo "Sample tree: $PWD/sample (drive D: $KORVINA_DRIVE_D, drive F: $KORVINA_DRIVE_F)"
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found. Start ./run.sh from a desktop session, or run it under xvfb-run." >&2
    exit 1
fi
exec ./korvina "/cfg:$PWD/korvina.cfg"
