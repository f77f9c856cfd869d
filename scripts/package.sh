#!/usr/bin/env bash
# Builds the Debian package with Debian's hardened build flags and checks it with lintian.
# Usage: scripts/package.sh   (build folder: $RAVELIN_PACKAGE_DIR or build-deb/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RAVELIN_PACKAGE_DIR:-$root/build-deb}

bash "$root/scripts/setup.sh"

# Debian's flags for every hardening feature: stack protector, fortified C library calls
# (-D_FORTIFY_SOURCE=2 comes in CPPFLAGS), relocations made read-only and bound at start
# (-z relro -z now); the compiler makes position-independent executables by default.
# Taken from the source folder, so that the paths in the debug information are relative.
cd "$root"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

# Build type None: the flags above alone, as Debian builds packages.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DRAVELIN_BUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB >/dev/null)

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
release=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_RELEASE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$build/ravelin_${version}-${release}_$(dpkg --print-architecture).deb"
echo "package: $deb"

# Every tag lintian finds is shown. An error or a warning fails the build, but for the one that
# only an upload to the Debian archive cares about (a first upload closes no bug report); so
# does any hardening tag, which says that the flags above did not reach the program.
report=$(lintian --display-info "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$report" ] || echo "$report"
if grep -E '^(E|W): |hardening-' <<<"$report" | grep -qv 'initial-upload-closes-no-bugs'; then
    echo "package.sh: lintian reports errors, warnings or a build without hardening" >&2
    exit 1
fi
