#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (build folder: $RAVELIN_FUZZ_BUILD_DIR or build-fuzz/), and runs each
# on its seeds plus what earlier runs found.
# Usage: scripts/fuzz.sh [seconds per target, default 30] [more libFuzzer options]
#   scripts/fuzz.sh 3600                 an hour each
#   scripts/fuzz.sh 0 -runs=10000000     ten million inputs each, however long that takes
# A finding stops the run with the target's report; the input is kept in <build>/artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RAVELIN_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-30}
shift $(($# > 0 ? 1 : 0))
targets=(CommandFileFuzzer ConsoleScreenFuzzer HexCodecFuzzer ScriptFuzzer SettingsFuzzer TelnetCodecFuzzer)

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DRAVELIN_FUZZ=ON \
    -DRAVELIN_SANITIZE=address,undefined -DRAVELIN_BUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers

mkdir -p "$build/artifacts"
for target in "${targets[@]}"; do
    # New inputs go into the first folder, so the seeds in the source tree stay as they are.
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    echo "== $target: ${seconds}s $*"
    "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$target-" "$@" \
        "$corpus" "$root/fuzz/corpus/$target" 2>"$build/$target.log" ||
        { tail -n 60 "$build/$target.log"; echo "$target: finding, input kept in $build/artifacts/" >&2; exit 1; }
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$build/$target.log" | tail -n 2
done
