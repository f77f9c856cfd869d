#!/usr/bin/env bash
# Checks the include rule of the folders, lowest layer first:
#   settings, commands, serial  (ravelin_core: no window code)
#   resources, console, controls, dialogs, session, app  (ravelin_gui)
# A folder includes only folders below it or beside it in ravelin_core; nothing but tests and
# benchmarks includes app/.
# Usage: check-layers.sh <source root>
set -euo pipefail
cd "$1"

status=0
# forbid <folder> <pattern> <why>: no source file of folder has an include line matching pattern.
forbid() {
    local found
    found=$(grep -rnE --include='*.h' --include='*.cpp' "^#include $2" "$1" || true)
    if [ -n "$found" ]; then
        echo "$1 must not include $3:"
        echo "$found"
        status=1
    fi
}

gui='"(resources|console|controls|dialogs|session|app)/|<Q'
for core in settings commands serial; do
    forbid "$core" "$gui" "window code"
done
forbid settings '"(commands|serial)/' "the command or port layer"
forbid resources '"(controls|dialogs|session|app)/' "a higher layer"
forbid console '"(controls|dialogs|session|app)/' "a higher layer"
forbid controls '"(dialogs|session|app)/' "a higher layer"
forbid dialogs '"(session|app)/' "a higher layer"
forbid session '"app/' "the application"

if [ "$status" -eq 0 ]; then
    echo "every folder includes only the layers below it"
fi
exit "$status"
