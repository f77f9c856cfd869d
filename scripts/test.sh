#!/usr/bin/env bash
# Installs what is needed, checks the formatting of the C++ sources, builds everything and runs
# every test, as CI does: the test suite (build/), the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/) and under ThreadSanitizer (build-tsan/, with the
# suppressions of tests/tsan.supp for Qt's uninstrumented libraries), and each fuzz target for 30
# seconds (scripts/fuzz.sh, build-fuzz/).
# Usage: scripts/test.sh                     all of it
#        scripts/test.sh --suite             formatting and the test suite only
#        scripts/test.sh [cmake options...]  formatting and the test suite only, built with those
#                                            options in $RAVELIN_BUILD_DIR or build/
# --no-setup before any of these leaves out the package installation (scripts/setup.sh, which
# needs Debian and root or sudo), for a machine that has the tools already.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RAVELIN_BUILD_DIR:-$root/build}

# suite <build folder> [cmake options...]: configures, builds and runs every test there.
suite() {
    local folder=$1
    shift
    cmake -S "$root" -B "$folder" -G Ninja "$@" >/dev/null
    cmake --build "$folder" -j "$(nproc)"
    (cd "$folder" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 300)
}

# check_format: every C++ source that git tracks is as clang-format (.clang-format) writes it.
# It runs before any build, so that a formatting slip fails within seconds.
check_format() {
    if ! git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        echo "== formatting not checked: $root is no git checkout"
        return
    fi
    echo "== formatting of the tracked C++ sources (clang-format)"
    (cd "$root" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror)
}

if [ "${1:-}" = "--no-setup" ]; then
    shift
else
    bash "$root/scripts/setup.sh"
fi
check_format
if [ "${1:-}" = "--suite" ]; then
    suite "$build"
elif (($# > 0)); then
    suite "$build" "$@"
else
    suite "$build"
    echo "== the test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
    suite "$root/build-asan" -DRAVELIN_SANITIZE=address,undefined -DRAVELIN_BUILD_BENCHMARKS=OFF
    echo "== the test suite under ThreadSanitizer"
    suite "$root/build-tsan" -DRAVELIN_SANITIZE=thread -DRAVELIN_BUILD_BENCHMARKS=OFF
    echo "== fuzz targets, 30 s each"
    bash "$root/scripts/fuzz.sh" 30
fi
