/*
 * Finds the manual, shows it in the manual window, and turns port-open error codes into advice.
 * ManualUrl uses a path set by SetManualPath when there is one, otherwise FindManual's search
 * relative to the executable's folder. OpenManual checks that the file exists, then reuses the
 * parent's ManualWindow or creates one. OpenFailureAdvice tries the network-specific texts first
 * for network device paths, then general texts by code, and falls back to the system's own error
 * text.
 */
#include "controls/Help.h"

#include "controls/LinkLabel.h"
#include "controls/ManualWindow.h"
#include "controls/MessageBox.h"
#include "serial/PermissionAdvice.h"
#include "serial/SystemErrorText.h"
#include "serial/platform/ErrorCodes.h"
#include "serial/platform/NetworkAddress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

constexpr char kManualName[] = "manual.html";

// A function-local static holds the override; an empty string means none is set.
QString& ManualPathOverride()
{
    static QString path;
    return path;
}

} // namespace

QString FindManual(const QString& programDir)
{
    const QDir dir(programDir);
    // share/ravelin, not share/doc, which minimal installs may leave out.
    const QString installed = dir.filePath(QStringLiteral("../share/ravelin/") + kManualName);
    // Candidates in priority order: beside the program, the build tree's docs folder, the
    // installed place; the first that exists is returned cleaned.
    const QString candidates[] = {
        dir.filePath(kManualName),
        dir.filePath(QStringLiteral("../docs/") + kManualName),
        installed,
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    }
    // When nothing exists, the installed path is still returned, so a failure message names the
    // expected place.
    return QDir::cleanPath(installed);
}

QUrl ManualUrl()
{
    const QString& path = ManualPathOverride();
    return QUrl::fromLocalFile(
        path.isEmpty() ? FindManual(QCoreApplication::applicationDirPath()) : path);
}

void SetManualPath(const QString& path)
{
    ManualPathOverride() = path;
}

void OpenManual(QWidget* parent)
{
    const QUrl manual = ManualUrl();
    // A missing file is reported with the file-not-found text and its path as details, and no
    // window opens.
    if (!QFileInfo(manual.toLocalFile()).isFile()) {
        ShowMessageWithDetails(QStringLiteral("Unable to open the manual:\n\n")
                + LinkResultText(LinkResult::kFileNotFound),
            manual.toLocalFile());
        return;
    }
    // Only a direct child ManualWindow is reused. A closed one has deleted itself
    // (WA_DeleteOnClose), so it is not found again. Without a parent, each call creates a new
    // window.
    auto* window = parent ? parent->findChild<ManualWindow*>(QString(), Qt::FindDirectChildrenOnly)
                          : nullptr;
    if (!window)
        window = new ManualWindow(manual, parent);
    window->show();
    window->raise();
    window->activateWindow();
}

namespace {

// Advice for a port on another machine; empty where the general advice fits.
QString NetworkFailureAdvice(uint32_t code)
{
    // Network-specific texts for codes a remote port can give; empty for any other code, so the
    // caller falls back to the general advice.
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
        return QStringLiteral("Check the host name in Options > Devices..., or use the server's "
                              "address.");
    case ERROR_CONNECTION_REFUSED:
        return QStringLiteral("Check the port number, and that the serial server runs and "
                              "serves that port.");
    case ERROR_TIMEOUT:
        return QStringLiteral("Check that the server is switched on and reachable from here "
                              "(network, firewall).");
    case ERROR_ACCESS_DENIED:
        return QStringLiteral("Another client holds the port on the server. Close it there, "
                              "or choose another port.");
    case ERROR_DEVICE_NOT_CONNECTED:
        return QStringLiteral("The connection to the server was lost. Choose Port Select when "
                              "the server is back.");
    default:
        return {};
    }
}

} // namespace

QString OpenFailureAdvice(uint32_t code, const std::string& devicePath)
{
    // For a network path, codes without network advice continue to the general switch below.
    if (IsNetworkPath(devicePath)) {
        const QString advice = NetworkFailureAdvice(code);
        if (!advice.isEmpty())
            return advice;
    }
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
        return QStringLiteral(
            "Plug in the adapter, or choose the device of this COM number with Options > "
            "Devices... (only terminal devices can be ports).");
    case ERROR_ACCESS_DENIED:
        return QStringLiteral("Close the program that uses the port, or choose another port.");
    case ERROR_PRIVILEGE_NOT_HELD:
        // The advice is built from devicePath's owner, group and mode, converted from the local
        // 8-bit encoding.
        return QString::fromLocal8Bit(PermissionAdvice(ReadDeviceAccess(devicePath)).c_str());
    case ERROR_DEVICE_NOT_CONNECTED:
        return QStringLiteral("The device has gone away. Plug it in again and choose Port Select.");
    case ERROR_INVALID_PARAMETER:
        return QStringLiteral("The device does not accept the line settings.");
    default: {
        // The system text is trimmed of surrounding whitespace; when it is empty, the number is
        // shown instead, for example "The device reported error 1234.".
        const QString text = QString::fromStdString(SystemErrorText(code)).trimmed();
        return text.isEmpty() ? QStringLiteral("The device reported error %1.").arg(code) : text;
    }
    }
}
