#!/usr/bin/env bash
# Runs a portable copy of the program under a file-size limit of 0 (ulimit -f) and ends it with
# SIGTERM: saving the settings then fails with EFBIG. The program must say so and exit normally,
# not be killed by SIGXFSZ halfway through the save with its temporary file left behind.
# Usage: check-file-size-limit.sh <built program>
set -uo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$1" "$scratch/ravelin"

(cd "$scratch" && ulimit -f 0 && QT_QPA_PLATFORM=offscreen exec ./ravelin) > >(cat >"$scratch.out") 2>&1 &
program=$!
# Ask it to end once the program (not yet the shell before its exec) catches SIGTERM (bit 15 of
# SigCgt), which it does from when its window exists.
catches_term() {
    local mask
    [ "$(cat /proc/$program/comm 2>/dev/null)" = ravelin ] || return 1
    mask=$(awk '/^SigCgt:/ { print $2 }' /proc/$program/status 2>/dev/null) || return 1
    [ -n "$mask" ] && (((0x$mask >> 14) & 1))
}
until catches_term; do
    kill -0 $program 2>/dev/null || break
    sleep 0.1
done
kill -TERM $program
wait $program
status=$?
output=$(cat "$scratch.out")
rm -f "$scratch.out"

if [ $status -ne 0 ]; then
    echo "exit status $status (153 is SIGXFSZ); output: $output"
    exit 1
fi
grep -q "The settings could not be saved" <<<"$output" || { echo "no message: $output"; exit 1; }
leftovers=$(find "$scratch" -mindepth 1 ! -name ravelin)
[ -z "$leftovers" ] || { echo "left behind: $leftovers"; exit 1; }
