#!/usr/bin/env bash
# Installs what is needed, builds Ravelin and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RAVELIN_BUILD_DIR:-$root/build}

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target ravelin
exec "$build/app/ravelin"
