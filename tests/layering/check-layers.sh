#!/usr/bin/env bash
# Checks the include rule of the folders, lowest layer first:
#   settings, commands, serial  (ravelin_core: no window code, no Qt)
#   session  (the engines: no window code, of Qt only its core)
#   resources, console, controls, dialogs, app  (the window; ravelin_gui with the session)
# A folder includes only folders below it or beside it in ravelin_core; nothing but tests and
# benchmarks includes app/. The session's engines show things through interfaces of their own
# (DisplaySink, UploadProgress, MessageSink) that the widgets above implement.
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

gui='"(session|resources|console|controls|dialogs|app)/|<Q'
for core in settings commands serial; do
    forbid "$core" "$gui" "window code"
done
forbid settings '"(commands|serial)/' "the command or port layer"
forbid session '"(resources|console|controls|dialogs|app)/' "the window's layers"
# Of Qt, the session uses the core module's objects, strings, key codes and event loop only.
qt=$(grep -rnE --include='*.h' --include='*.cpp' '^#include <Q' session \
    | grep -vE '<(QByteArray|QCoreApplication|QMetaObject|QObject|QString|Qt|QtGlobal)>' || true)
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
