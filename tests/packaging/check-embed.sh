#!/usr/bin/env bash
# Configures a scratch project that embeds Ravelin with add_subdirectory() and links ravelin_gui:
# it must configure, must not pull in Ravelin's tests or benchmarks, and must leave installing
# and packaging to the host: no install rule and no package of Ravelin's. With Ravelin's tests
# asked for, its benchmarks still stay out.
# Usage: check-embed.sh <ravelin source root>
set -euo pipefail
source_root=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cat >"$scratch/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(Host LANGUAGES CXX)
enable_testing()
add_subdirectory("$source_root" ravelin)
add_executable(host main.cpp)
target_link_libraries(host PRIVATE ravelin_gui)
CMAKE
echo 'int main() { return 0; }' >"$scratch/main.cpp"

cmake -S "$scratch" -B "$scratch/build" -G Ninja >"$scratch/configure.log" 2>&1 || {
    cat "$scratch/configure.log"
    exit 1
}
# Source paths relative to the source root, so that a root whose own path holds "tests/" (a
# checkout in a folder named so) is not taken for Ravelin's tests folder.
targets=$(ninja -C "$scratch/build" -t targets all | sed "s|$source_root/||g")
pattern='^(test_|bench_)|(^|/)tests/'
if grep -qE "$pattern" <<<"$targets"; then
    echo "an embedding build also builds Ravelin's tests or benchmarks:"
    grep -E "$pattern" <<<"$targets" | head
    exit 1
fi
grep -q '^host:' <<<"$targets"

if grep -q '^package:' <<<"$targets"; then
    echo "an embedding build gets Ravelin's package target"
    exit 1
fi
# Nothing is built, so an install rule of Ravelin's fails or installs a file.
if ! cmake --install "$scratch/build" --prefix "$scratch/stage" >"$scratch/install.log" 2>&1 ||
    [ -n "$(find "$scratch/stage" -type f 2>/dev/null)" ]; then
    echo "an embedding build installs Ravelin's files:"
    cat "$scratch/install.log"
    exit 1
fi

cmake -S "$scratch" -B "$scratch/build-tests" -G Ninja -DRAVELIN_BUILD_TESTING=ON \
    >"$scratch/configure-tests.log" 2>&1 || {
    cat "$scratch/configure-tests.log"
    exit 1
}
targets=$(ninja -C "$scratch/build-tests" -t targets all | sed "s|$source_root/||g")
grep -qE '^test_' <<<"$targets" || {
    echo "RAVELIN_BUILD_TESTING=ON does not build Ravelin's tests when embedded"
    exit 1
}
if grep -qE '^bench_' <<<"$targets"; then
    echo "an embedding build with Ravelin's tests also builds its benchmarks"
    exit 1
fi
echo "embedded: ravelin_gui links into the host, no tests, benchmarks, install rules or package"
