#!/usr/bin/env bash
# Installs what is needed, builds Ravelin and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RAVELIN_BUILD_DIR:-$root/build}

# A window needs a display: say so before spending minutes on a build.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
    echo "Start it from a desktop session, or on a virtual display: xvfb-run -a scripts/run.sh" >&2
    if ! command -v xvfb-run >/dev/null; then
        echo "(xvfb-run is not installed yet: scripts/setup.sh installs it)" >&2
    fi
    exit 1
fi

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target ravelin
exec "$build/app/ravelin"
