#!/usr/bin/env bash
# Checks the Debian package in BUILD_DIR (default build/) as a user would
# meet it: lintian finds no error, apt accepts it, and, unpacked into a
# scratch root, the program started through its desktop entry on the sample
# tree with a fresh configuration directory loads every listed plug-in from
# the installed directory and writes its settings there; korvina-nodelist
# and the manual pages answer too.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
korvina_install_deps lintian man-db desktop-file-utils appstream
build=${BUILD_DIR:-build}
debs=("$build"/korvina_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "no single package in $build" >&2; exit 1; }
deb=${debs[0]}
fail() { echo "package check: $*" >&2; exit 1; }

lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "no Qt dependency computed"
apt-get install --simulate -qq "./$deb" >/dev/null || fail "apt does not accept $deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root/pkg"
prefix=$root/pkg/usr
"$build"/korvina-sampletree "$root/sample" >/dev/null
mkdir -p "$root/sample/f"

# The menu entry, its icon and the software centre's metadata.
entry=$(ls "$prefix"/share/applications/*.desktop)
desktop-file-validate "$entry" || fail "desktop entry"
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 16 32 48 64 128; do
    [ -s "$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png" ] || fail "no ${size}px icon $icon"
done
appstreamcli validate --no-net --pedantic "$prefix"/share/metainfo/*.metainfo.xml >/dev/null ||
    fail "AppStream metadata"

# Start it the way the desktop menu does: the entry's command, found on PATH.
command=$(sed -n 's/^Exec=//p' "$entry")
[ "$command" = korvina ] || fail "unexpected Exec line: $command"
(cd "$root" && env PATH="$prefix/bin:$PATH" XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache" \
    QT_QPA_PLATFORM=offscreen KORVINA_QUIT_AFTER_MS=3000 \
    KORVINA_DRIVE_D="$root/sample/d" KORVINA_DRIVE_F="$root/sample/f" \
    LD_DEBUG=files LD_DEBUG_OUTPUT="$root/ld" $command) || fail "korvina did not end cleanly"

plugins=$prefix/lib/korvina/plugins
loaded=$(cat "$root"/ld.* | sed -n 's/.*calling init: \(.*\.dll\)$/\1/p' | sort -u)
[ -n "$loaded" ] || fail "no plug-in was loaded"
while read -r name; do
    [ -n "$name" ] && [ "${name#;}" = "$name" ] || continue
    grep -qxF "$plugins/$name" <<<"$loaded" || fail "$name was not loaded from $plugins"
done < "$prefix/share/korvina/plugins.cfg"
if grep -v "^$plugins/" <<<"$loaded"; then fail "plug-ins loaded from elsewhere"; fi
echo "loaded from $plugins: $(xargs -n1 basename <<<"$loaded" | xargs)"

cmp -s "$root/config/korvina/plugins.cfg" "$prefix/share/korvina/plugins.cfg" ||
    fail "the plug-in list was not made in the configuration directory"
grep -q '^\[korvina\]' "$root/config/korvina/korvina.cfg" ||
    fail "the settings were not made in the configuration directory"

"$prefix"/bin/korvina-nodelist --help | grep -q '^Usage: korvina-nodelist' ||
    fail "korvina-nodelist --help"
for page in korvina korvina-nodelist; do
    MANPATH="$prefix/share/man" man -P cat "$page" 2>/dev/null | grep -q "^ *$page - " ||
        fail "man $page"
done
echo "package check passed: $deb"
