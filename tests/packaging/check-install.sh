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

# Installed in a folder its user cannot write to, the program keeps its settings in the user's
# XDG folder, shows nothing, and writes them when the session ends it (SIGTERM). Root writes
# everywhere, so the program runs as "nobody" for this; a non-root run skips it.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    chmod 755 "$stage"
    home="$stage/home"
    mkdir -p "$home/runtime"
    chmod 700 "$home/runtime"
    chown -R 65534:65534 "$home"
    HOME="$home" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen \
        setpriv --reuid=65534 --regid=65534 --clear-groups \
        env -u XDG_CONFIG_HOME -u XDG_DATA_HOME "$usr/bin/ravelin" >"$stage/run.log" 2>&1 &
    program=$!
    # Up once it catches SIGTERM (bit 15 of SigCgt); its window is shown by then.
    for _ in $(seq 300); do
        caught=$(awk '/^SigCgt/ { print $2 }' "/proc/$program/status" 2>/dev/null || true)
        [ -n "$caught" ] && (((0x$caught >> 14) & 1)) && break
        sleep 0.1
    done
    kill -TERM "$program"
    wait "$program" || fail "the installed program did not end cleanly on SIGTERM"
    [ ! -s "$stage/run.log" ] || fail "the installed program said: $(cat "$stage/run.log")"
    [ ! -e "$usr/bin/ravelin.INI" ] || fail "settings were written beside the installed program"
    grep -qx 'PORT=COM1' "$home/.config/ravelin/ravelin.INI" 2>/dev/null ||
        fail "the settings are not in the XDG configuration folder"
fi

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
