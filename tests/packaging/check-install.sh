#!/bin/bash
# Installs a built tree into a temporary DESTDIR, then builds the Debian package, and checks
# that the program, the manual, the desktop entry and the icons land where desktops look.
# Usage: check-install.sh <build folder>
set -euo pipefail

build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

DESTDIR="$stage/root" cmake --install "$build" --prefix /usr >"$stage/install.log"
usr="$stage/root/usr"

[ -x "$usr/bin/ravelin" ] || fail "bin/ravelin is missing or not executable"
manual="$usr/share/doc/ravelin/manual.html"
[ -f "$manual" ] || fail "the manual is missing"
for fact in 'CMDTERM=' '[Ports]' 'dialout' 'P250'; do
    grep -qF "$fact" "$manual" || fail "the manual does not mention $fact"
done

entry="$usr/share/applications/ravelin.desktop"
[ -f "$entry" ] || fail "the desktop entry is missing"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
grep -qx 'Exec=ravelin' "$entry" || fail "the desktop entry does not start ravelin"

[ -f "$usr/share/icons/hicolor/scalable/apps/ravelin.svg" ] || fail "the scalable icon is missing"
for size in 16 32 48 64 128 256; do
    icon="$usr/share/icons/hicolor/${size}x${size}/apps/ravelin.png"
    file "$icon" | grep -q "PNG image data, $size x $size" || fail "icon ${size}x${size} is missing or of another size"
done

# The Debian package: its files under /usr and its Qt dependency.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$stage/package" >"$stage/cpack.log" 2>&1 ||
    { cat "$stage/cpack.log"; fail "cpack could not build the package"; }
deb=$(ls "$stage"/package/ravelin_*.deb 2>/dev/null | head -n 1)
if [ -n "$deb" ]; then
    contents=$(dpkg-deb -c "$deb")
    for path in ./usr/bin/ravelin ./usr/share/doc/ravelin/manual.html \
        ./usr/share/applications/ravelin.desktop ./usr/share/icons/hicolor/48x48/apps/ravelin.png; do
        grep -qF " $path" <<<"$contents" || fail "the package lacks $path"
    done
    dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "the package does not depend on Qt Widgets"
else
    fail "no package was built"
fi

[ "$failures" -eq 0 ] && echo "install and package checks passed"
exit "$failures"
