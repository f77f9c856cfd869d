#!/usr/bin/env bash
# Checks the include rule of the folders, lowest layer first:
#   settings, serial/platform, commands, serial  (ravelin_core: no window code, no Qt)
#   session  (the engines: no window code, of Qt only its core)
#   resources, console, controls, dialogs, app  (the window; ravelin_gui with the session)
# A folder includes only folders below it or beside it in ravelin_core; nothing but tests and
# benchmarks includes app/. The port layer's bottom, serial/platform, includes only itself and the
# owner of a file descriptor; its device base knows none of its backends. The session's engines
# show things through interfaces of their own (DisplaySink, UploadProgress, MessageSink) that the
# widgets above implement.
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

# only <folder> <pattern> <why>: every quoted include of folder's source files matches pattern.
only() {
    local found
    found=$(grep -rnE --include='*.h' --include='*.cpp' '^#include "' "$1" \
        | grep -vE "^[^:]*:[0-9]+:#include $2" || true)
    if [ -n "$found" ]; then
        echo "$1 must not include $3:"
        echo "$found"
        status=1
    fi
}

gui='"(session|resources|console|controls|dialogs|app)/|<Q'
for core in settings commands serial; do
    forbid "$core" "$gui" "window code"
done
forbid settings '"(commands|serial)/' "the command or port layer"
only serial/platform '"(serial/platform/|settings/UniqueFd\.h")' "anything but itself and UniqueFd"
for base in serial/platform/CommDevice.h serial/platform/CommDevice.cpp; do
    forbid "$base" '"serial/platform/(Tty|Virtual|Network)Device\.h"' "a backend (DeviceFactory chooses one)"
done
forbid session '"(resources|console|controls|dialogs|app)/' "the window's layers"
# Of Qt, the session uses the core module's objects, strings, key codes, timers, socket notifiers
# and event loop (and a nested one for a wait) only.
qt=$(grep -rnE --include='*.h' --include='*.cpp' '^#include <Q' session \
    | grep -vE '<(QByteArray|QCoreApplication|QEventLoop|QMetaObject|QObject|QPointer|QSocketNotifier|QString|QTimer|Qt|QtGlobal)>' || true)
if [ -n "$qt" ]; then
    echo "session must not include Qt beyond its core module:"
    echo "$qt"
    status=1
fi
forbid resources '"(console|controls|dialogs|app)/' "a higher layer"
forbid console '"(controls|dialogs|app)/' "a higher layer"
forbid controls '"(dialogs|app)/' "a higher layer"
forbid dialogs '"app/' "the application"

if [ "$status" -eq 0 ]; then
    echo "every folder includes only the layers below it"
fi
exit "$status"
