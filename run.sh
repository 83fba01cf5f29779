#!/usr/bin/env bash
# Installs what is missing, builds Korvina, generates the sample FidoNet tree
# and starts the reader on it.
#   ./run.sh                      the sample tree in build/sample (made anew each time),
#                                 its areas read from the FastEcho configuration
#   ./run.sh --config crashmail   the same areas read from the sample's crashmail.prefs
#   ./run.sh --config fidoconfig  ... or from its husky fidoconfig
#   ./run.sh --real               your own tree: no sample; every area source looks
#                                 where its configuration usually lives
set -euo pipefail
cd "$(dirname "$0")"

real=
config=fastecho
usage() {
    echo "usage: $0 [--real] [--config fastecho|crashmail|fidoconfig]" >&2
    exit 2
}
while [ $# -gt 0 ]; do
    case "$1" in
    --real) real=1 ;;
    --config) [ $# -ge 2 ] || usage; config=$2; shift ;;
    --config=*) config=${1#--config=} ;;
    *) usage ;;
    esac
    shift
done
source scripts/deps.sh
korvina_install_deps
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
# The reader's plug-ins in load order, each with the tosser configuration it
# reads areas from ("-" for none), as the build records them.
plugins=()
sample_plugins=()
while read -r plugin source; do
    plugins+=("$plugin")
    # One configuration at a time, so that no area of the sample is listed twice.
    if [ "$source" = "-" ] || [ "$source" = "$config" ]; then
        sample_plugins+=("$plugin.dll")
    fi
done <"$build/reader-plugins.txt"
case " $(cut -d' ' -f2 "$build/reader-plugins.txt" | tr '\n' ' ') " in
*" $config "*) ;;
*) usage ;;
esac
cmake --build "$build" -j "$(nproc)" --target korvina korvina-sampletree korvina-nodelist "${plugins[@]}"
cd "$build"

settings="$PWD/korvina.cfg"
if [ -z "$real" ]; then
    rm -rf sample
    ./korvina-sampletree sample
    export KORVINA_DRIVE_D="$PWD/sample/d"
    export KORVINA_DRIVE_F="$PWD/sample/f"
    mkdir -p "$KORVINA_DRIVE_F"
    # The sample run has settings of its own, made anew with the tree: the
    # plug-in list with the one area source chosen, and that source's file.
    printf '%s\n' "${sample_plugins[@]}" >sample/plugins.cfg
    settings="$PWD/sample/korvina.cfg"
    cat >"$settings" <<SETTINGS
[korvina]
plugins=$PWD/sample/plugins.cfg
pluginspath=$PWD/plugins/
[crashmailcfg]
file=$KORVINA_DRIVE_D/fido/etc/crashmail.prefs
[fidoconfig]
file=$KORVINA_DRIVE_D/fido/etc/fidoconfig
SETTINGS
    echo "Sample tree: $PWD/sample (drive D: $KORVINA_DRIVE_D, drive F: $KORVINA_DRIVE_F), areas from the $config configuration"
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found. Start ./run.sh from a desktop session, or run it under xvfb-run." >&2
    exit 1
fi
exec ./korvina "/cfg:$settings"
