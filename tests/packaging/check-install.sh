#!/bin/bash
# Installs a built tree into a temporary DESTDIR, then builds the Debian package, and checks
# that the program, the manual, the man page, the metainfo, the desktop entry and the icons land
# where desktops and Debian look, that the installed program writes nothing beside itself, and
# that lintian finds nothing wrong with the package.
# Usage: check-install.sh <build folder> <package version, as "1.20-1">
set -euo pipefail

build=$1
version=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
chmod 755 "$stage" # the unprivileged run below reaches its home folder through it
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

DESTDIR="$stage/root" cmake --install "$build" --prefix /usr >"$stage/install.log"
usr="$stage/root/usr"

[ -x "$usr/bin/ravelin" ] || fail "bin/ravelin is missing or not executable"
readelf -d "$usr/bin/ravelin" | grep -qE 'RUNPATH|RPATH' && fail "the installed program has a RUNPATH"

# The manual in share/ravelin, where Help looks; the doc folder links to it.
manual="$usr/share/ravelin/manual.html"
[ -f "$manual" ] || fail "the manual is missing"
for fact in 'CMDTERM=' '[Ports]' 'dialout' 'P250'; do
    grep -qF "$fact" "$manual" || fail "the manual does not mention $fact"
done
[ "$(readlink -f "$usr/share/doc/ravelin/manual.html")" = "$(readlink -f "$manual")" ] ||
    fail "share/doc/ravelin/manual.html does not lead to the manual"

grep -q '^License: GPL-3.0-or-later' "$usr/share/doc/ravelin/copyright" ||
    fail "the copyright file does not name the licence"
[[ "$(zcat "$usr/share/doc/ravelin/changelog.Debian.gz" | head -n 1)" == "ravelin ($version) "* ]] ||
    fail "changelog.Debian.gz does not start with this version"

# The man page: compressed, free of formatting warnings, and it says what a user looks for.
page="$usr/share/man/man1/ravelin.1.gz"
if [ -f "$page" ]; then
    rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$stage/man.err")
    [ ! -s "$stage/man.err" ] || fail "man warns: $(cat "$stage/man.err")"
    for fact in '--settings' '--baud' '--console' 'rfc2217://' '.tcf' '[Ports]' 'dialout' 'XDG_CONFIG_HOME' 'XDG_DATA_HOME' \
        '.config/ravelin/ravelin.INI' 'rxlog.bin'; do
        grep -qF -- "$fact" <<<"$rendered" || fail "the man page does not mention $fact"
    done
else
    fail "the compressed man page is missing"
fi

metainfo="$usr/share/metainfo/org.example.ravelin.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >"$stage/appstream.log" 2>&1 ||
    fail "the metainfo is not valid: $(cat "$stage/appstream.log")"
grep -qF '<launchable type="desktop-id">ravelin.desktop</launchable>' "$metainfo" ||
    fail "the metainfo does not name the desktop entry"

entry="$usr/share/applications/ravelin.desktop"
[ -f "$entry" ] || fail "the desktop entry is missing"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
grep -qx 'Exec=ravelin %f' "$entry" || fail "the desktop entry does not start ravelin with a file"
grep -qx 'MimeType=application/x-ravelin-commands;' "$entry" ||
    fail "the desktop entry does not take command files"

# The command files' type: a database built from the installed definition knows *.tcf.
mime="$usr/share/mime/packages/ravelin.xml"
if [ -f "$mime" ]; then
    mkdir -p "$stage/mime/packages"
    cp "$mime" "$stage/mime/packages/"
    update-mime-database "$stage/mime" >"$stage/mime.log" 2>&1 ||
        fail "update-mime-database refuses the file type: $(cat "$stage/mime.log")"
    grep -qx 'application/x-ravelin-commands:\*.tcf' "$stage/mime/globs" ||
        fail "the file type does not claim *.tcf"
else
    fail "the command files' type is missing"
fi

[ -f "$usr/share/icons/hicolor/scalable/apps/ravelin.svg" ] || fail "the scalable icon is missing"
for size in 16 32 48 64 128 256; do
    icon="$usr/share/icons/hicolor/${size}x${size}/apps/ravelin.png"
    file "$icon" | grep -q "PNG image data, $size x $size" || fail "icon ${size}x${size} is missing or of another size"
done

# Runs the installed program for user uid (with its own home folder, XDG variables unset) until
# it is up, then ends it as a session does (SIGTERM), which makes it write its settings.
run_installed() {
    local uid=$1 home="$stage/home-$1"
    mkdir -p "$home/runtime"
    chmod 700 "$home/runtime"
    local as_user=()
    if [ "$uid" -ne "$(id -u)" ]; then
        chown -R "$uid:$uid" "$home"
        as_user=(setpriv --reuid="$uid" --regid="$uid" --clear-groups)
    fi
    HOME="$home" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen \
        "${as_user[@]}" env -u XDG_CONFIG_HOME -u XDG_DATA_HOME "$usr/bin/ravelin" \
        >"$stage/run-$uid.log" 2>&1 &
    local program=$!
    # Up once it catches SIGTERM (bit 15 of SigCgt); its window is shown by then. Until the
    # program itself runs in that process (the shell, env and setpriv exec in turn), the bit may
    # be the shell's, whose SIGTERM would end it before the program starts.
    for _ in $(seq 300); do
        caught=
        if [ "$(cat "/proc/$program/comm" 2>/dev/null)" = ravelin ]; then
            caught=$(awk '/^SigCgt/ { print $2 }' "/proc/$program/status" 2>/dev/null || true)
        fi
        [ -n "$caught" ] && (((0x$caught >> 14) & 1)) && break
        sleep 0.1
    done
    kill -TERM "$program"
    wait "$program" || fail "the installed program run as $uid did not end cleanly on SIGTERM"
    [ ! -s "$stage/run-$uid.log" ] || fail "the installed program run as $uid said: $(cat "$stage/run-$uid.log")"
    grep -qx 'PORT=COM1' "$home/.config/ravelin/ravelin.INI" 2>/dev/null ||
        fail "run as $uid, the settings are not in ~/.config/ravelin/"
    [ ! -e "$home/.local/share/ravelin" ] || fail "run as $uid, the data folder was made without a capture"
}

# Whoever runs it, root included (who may write anywhere), the installed program writes nothing
# under usr/. Root runs it as root and as "nobody"; anyone else as themselves.
touch "$stage/before-runs"
users=("$(id -u)")
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    users+=(65534)
fi
for uid in "${users[@]}"; do
    run_installed "$uid"
done
written=$(find "$usr" -newer "$stage/before-runs")
[ -z "$written" ] || fail "the installed program wrote under usr/: $written"

# The Debian package: its files under /usr, its metadata, and lintian's verdict.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$stage/package" >"$stage/cpack.log" 2>&1 ||
    { cat "$stage/cpack.log"; fail "cpack could not build the package"; }
deb=$(ls "$stage"/package/ravelin_*.deb 2>/dev/null | head -n 1)
if [ -n "$deb" ]; then
    contents=$(dpkg-deb -c "$deb")
    for path in ./usr/bin/ravelin ./usr/share/ravelin/manual.html \
        ./usr/share/doc/ravelin/copyright ./usr/share/doc/ravelin/changelog.Debian.gz \
        ./usr/share/man/man1/ravelin.1.gz ./usr/share/metainfo/org.example.ravelin.metainfo.xml \
        ./usr/share/applications/ravelin.desktop ./usr/share/mime/packages/ravelin.xml \
        ./usr/share/icons/hicolor/48x48/apps/ravelin.png; do
        grep -qF " $path" <<<"$contents" || fail "the package lacks $path"
    done
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package version is not $version"
    dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "the package does not depend on Qt Widgets"
    [ -z "$(dpkg-deb -f "$deb" Homepage)" ] || fail "the package names a homepage"
    # A first upload to the archive closes no bug report; nothing else may be an error or warning.
    lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$deb" \
        >"$stage/lintian.log" 2>&1 || fail "lintian: $(grep -v 'root privileges' "$stage/lintian.log")"
else
    fail "no package was built"
fi

[ "$failures" -eq 0 ] && echo "install and package checks passed"
exit "$failures"
