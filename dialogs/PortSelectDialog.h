#pragma once

#include <QButtonGroup>
#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

// The port chooser of the main window's Port Select command: twenty radio buttons COM1..COM20,
// each port probed once as the dialog opens and marked free (" +"), in use (" (used)"),
// unusable (" ?") or, when missing, left plain. It only returns the chosen name; the main
// window opens that port.
class PortSelectDialog : public QDialog
{
    Q_OBJECT

public:
    // Answers for a port name: 0 free, 1 no such port, 2 in use, -1 any other failure.
    using ProbeFunction = std::function<int32_t(const std::string& portName)>;

    // Preselects currentPort's button (COM1 for a name that is not COM1..COM20). The ports are
    // probed through a port object of the dialog's own.
    PortSelectDialog(const std::string& currentPort, QWidget* parent);
    // The same with the answers of probe instead of real probes.
    PortSelectDialog(const std::string& currentPort, QWidget* parent, ProbeFunction probe);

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

    ProbeFunction probe_;
    QButtonGroup ports_;
    int selectedIndex_;
    std::string chosenName_;
    bool labelled_ = false;
};
