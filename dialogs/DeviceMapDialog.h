#pragma once

#include "dialogs/NetworkProbes.h"
#include "serial/ProbeResult.h"
#include "serial/platform/PortHolder.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

class FileFolders;
class QComboBox;
class QLabel;
class QTableWidget;

// The device map: which device each of COM1..COM20 stands for, with the device's description
// and state (free, in use by whom, missing, loopback; reachable, refused, ... for a port on
// another machine, probed off the window thread). The user assigns a device found on the
// system, types or browses a path or types a network address, or clears an entry. A path that
// exists but is no terminal device is refused, and the dialog says why. It only returns the new
// [Ports] entries; the main window writes and applies them.
class DeviceMapDialog : public QDialog
{
    Q_OBJECT

public:
    // Answers for a device path: 0 free, 1 missing, 2 in use, -1 any other failure.
    using ProbeFunction = std::function<ProbeResult(const std::string& device)>;

    // Shows the process-wide device map; devices are probed through a port object of the
    // dialog's own, or with probe when it is given, ports on other machines with networkProbe
    // when it is given. Browse starts in the devices' folder of folders, which must outlive the
    // dialog.
    DeviceMapDialog(QWidget* parent, FileFolders& folders, ProbeFunction probe = {},
        NetworkProbes::ProbeFunction networkProbe = {});

    // The [Ports] entries after OK: the rows that name a device, without the loopback plug's
    // automatic places that the user left alone.
    const std::map<unsigned, std::string>& Entries() const { return entries_; }

    void accept() override;

private:
    std::string DeviceAt(int row) const;
    void SetDeviceAt(int row, const std::string& device);
    // Describes the row's device and its state again; the note tells what is refused.
    void Survey(int row);
    // Sets a read-only cell's text and tool tip.
    void SetCell(int row, int column, const std::string& text);
    void UpdateNote();
    void OnBrowse();

    FileFolders& folders_;
    ProbeFunction probe_;
    NetworkProbes* networkProbes_;
    QTableWidget* table_ = nullptr;
    QComboBox* found_ = nullptr;
    QLabel* note_ = nullptr;
    std::map<unsigned, std::string> shown_; // what each row showed when the dialog opened
    std::map<unsigned, std::string> loaded_; // the entries when the dialog opened
    std::map<unsigned, std::string> entries_;
    bool filling_ = false;
    std::optional<HolderSearch> fillHolders_; // shared by the rows while the table is filled
};
