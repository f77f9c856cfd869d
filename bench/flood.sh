#!/bin/bash
# Runs the end-to-end flood benchmark (bench_flood) for every view mode and stream and prints a
# table of medians. With -c it runs a second build's bench_flood in turns with the first (A B A
# B ...), so that both see the same machine, and prints a table for each.
#
#   bench/flood.sh [-b BUILD_DIR] [-c OTHER_BUILD_DIR] [-m MEGABYTES] [-r RUNS] [-i IDLE_SECONDS]
#                  [-v rfc2217]
#
# With -v rfc2217 the window reaches the pty through ser2net on loopback.
#
# Defaults: build/, 20 MB per stream, 1 run, no idle measurement. The figures in bench/README.md
# come from -m 100 -r 3 -i 10.
set -euo pipefail

build=build
other=
megabytes=20
runs=1
idle=0
via=()
while getopts "b:c:m:r:i:v:h" option; do
    case $option in
    b) build=$OPTARG ;;
    c) other=$OPTARG ;;
    m) megabytes=$OPTARG ;;
    r) runs=$OPTARG ;;
    i) idle=$OPTARG ;;
    v) via=(--via "$OPTARG") ;;
    *) sed -n '2,12p' "$0"; exit 2 ;;
    esac
done

builds=("$build")
[ -n "$other" ] && builds+=("$other")
for b in "${builds[@]}"; do
    if [ ! -x "$b/bench/bench_flood" ]; then
        echo "no $b/bench/bench_flood: build it first (cmake --build $b --target bench_flood)" >&2
        exit 1
    fi
done

# The view modes as bench_flood names them; a new mode is one more word here and a row there.
modes=(plain labels-stamps hex console)
streams=(text binary ansi)
results=$(mktemp)
trap 'rm -f "$results"' EXIT

for mode in "${modes[@]}"; do
    for stream in "${streams[@]}"; do
        for ((run = 0; run < runs; run++)); do
            for b in "${builds[@]}"; do
                line=$("$b/bench/bench_flood" --mode "$mode" --stream "$stream" --mb "$megabytes" \
                    "${via[@]}" 2>/dev/null) || line="mode=$mode stream=$stream failed=1"
                echo "build=$b $line" >>"$results"
                echo "$b: $line" >&2
            done
        done
    done
done

# Medians per build, mode and stream.
for b in "${builds[@]}"; do
    echo
    echo "$b, $megabytes MB per stream, median of $runs run(s):"
    echo
    echo "| mode | stream | MB/s | CPU s | peak RSS MB | bytes lost | stall max ms | stall p99 ms | key max ms | key p99 ms | last line on screen ms | idle ms | tail CPU ms |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
    for mode in "${modes[@]}"; do
        for stream in "${streams[@]}"; do
            row="| $mode | $stream |"
            for field in mb_s cpu_s peak_rss_mb lost stall_max_ms stall_p99_ms key_max_ms key_p99_ms \
                end_to_screen_ms idle_ms tail_cpu_ms; do
                value=$(grep -F "build=$b mode=$mode stream=$stream " "$results" \
                    | tr ' ' '\n' | sed -n "s/^$field=//p" | sort -g \
                    | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "-" }')
                row="$row $value |"
            done
            echo "$row"
        done
    done
done

if [ "$idle" -gt 0 ]; then
    echo
    for b in "${builds[@]}"; do
        echo "$b idle, port open, nothing arriving: $("$b/bench/bench_flood" --idle "$idle" "${via[@]}" 2>/dev/null)"
    done
fi
