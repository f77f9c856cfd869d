#!/usr/bin/env bash
# Configures a scratch project that embeds Ravelin with add_subdirectory() and links ravelin_gui:
# it must configure and must not pull in Ravelin's tests or benchmarks.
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
echo "embedded: ravelin_gui links into the host, no tests or benchmarks"
