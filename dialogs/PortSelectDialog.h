#pragma once

#include "dialogs/NetworkProbes.h"
#include "serial/ProbeResult.h"

#include <QButtonGroup>
#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
struct PortSurvey;

// The port chooser of the main window's Port Select command: twenty radio buttons COM1..COM20,
// each port probed once as the dialog opens and marked free (" +"), in use (" (used)"),
// unusable (" ?") or, when missing, left plain. Beside each button a quieter text names its
// device, what it is and, when it cannot be opened, why (who holds it). A port on another
// machine is probed off the window thread and says "checking..." until its answer comes. It
// only returns the chosen name; the main window opens that port. "Devices..." runs the device
// map dialog.
class PortSelectDialog : public QDialog
{
    Q_OBJECT

public:
    // Answers for a port name: 0 free, 1 no such port, 2 in use, -1 any other failure.
    using ProbeFunction = std::function<ProbeResult(const std::string& portName)>;
    // Runs the device map dialog for the "Devices..." button; the ports are looked at again
    // when it returns.
    using DevicesFunction = std::function<void(QWidget* parent)>;

    // Preselects currentPort's button (COM1 for a name that is not COM1..COM20). The ports are
    // probed through a port object of the dialog's own.
    PortSelectDialog(const std::string& currentPort, QWidget* parent);
    // The same with the answers of probe instead of real probes, and of networkProbe for the
    // ports on other machines when it is given.
    PortSelectDialog(const std::string& currentPort, QWidget* parent, ProbeFunction probe,
        NetworkProbes::ProbeFunction networkProbe = {});

    // Gives the "Devices..." button its command; without one the button is disabled.
    void SetDevicesCommand(DevicesFunction command);

    // "COM%d" of the checked button after OK; empty before and after Cancel.
    std::string SelectedPort() const { return chosenName_; }

    // Index of the button to preselect for portName: the number after its first three
    // characters, minus 1; 0 when that lies outside 0..19.
    static int PreselectionFor(const std::string& portName);

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LabelPorts();
    void ShowPort(int n, ProbeResult result, const PortSurvey& survey);

    ProbeFunction probe_;
    NetworkProbes* networkProbes_;
    int labelRound_ = 0; // answers of an earlier round of probes are not shown
    DevicesFunction devicesCommand_;
    QButtonGroup ports_;
    std::vector<QLabel*> devices_;
    QPushButton* devicesButton_ = nullptr;
    int selectedIndex_;
    std::string chosenName_;
    bool labelled_ = false;
};
