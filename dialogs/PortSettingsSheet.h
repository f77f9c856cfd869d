#pragma once

#include <QButtonGroup>
#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>

class CComPort;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;

// What the "Real" field shows for the port's current rate: the rate the 115200 base clock
// divided by an integer divisor gives. Rates above the base are shown as they are (the device
// sets them exactly); a rate of 0 or less (unknown) shows nothing.
QString EffectiveRateText(int32_t rate);

// Tab "Settings" of the port settings sheet: baud rate, data bits, parity, stop bits and
// handshaking of the open port, read when the page is built and written back on OK.
class PortSettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit PortSettingsPage(CComPort& port, QWidget* parent = nullptr);

    // Whether the page has been displayed; a page never displayed applies nothing.
    bool IsOpened() const { return opened_; }
    // Writes the page's values to the port: line parameters, then handshaking. False, with the
    // port's code left in its last error, when the port refuses one of them.
    bool Apply();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnBaudClicked();

    CComPort& port_;
    bool opened_ = false;
    int baudIndex_;
    int dataBitsIndex_;
    int parityIndex_;
    int stopBitsIndex_;
    int handshakingIndex_;
    QButtonGroup baud_;
    QButtonGroup dataBits_;
    QButtonGroup parity_;
    QButtonGroup stopBits_;
    QButtonGroup handshaking_;
    QLineEdit* defineEdit_;
    QLineEdit* realEdit_;
};

// Tab "Events": the communication events the port watches and the event character.
class PortEventsPage : public QWidget
{
    Q_OBJECT

public:
    explicit PortEventsPage(CComPort& port, QWidget* parent = nullptr);

    bool IsOpened() const { return opened_; }
    // Whether the event character field holds a number from 0 to 255.
    bool HasValidEventChar() const;
    // Checks the event character field; on a bad value shows the message, focuses the field
    // and answers false.
    bool Validate();
    // Validates, then writes the event mask and the event character. False when the value is
    // refused or the port refuses one of them.
    bool Apply();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void EnableEventChar();

    CComPort& port_;
    bool opened_ = false;
    uint32_t mask_;
    uint8_t eventChar_;
    std::array<QCheckBox*, 9> events_ {};
    QCheckBox* rxFlag_ = nullptr;
    QGroupBox* charGroup_;
    QLabel* charLabel_;
    QLineEdit* charEdit_;
};

// The modal "COM Settings" sheet over the main window's open port. It keeps nothing of its own:
// on OK the displayed pages write their values to the port, in page order, and a page the port
// refuses keeps the sheet open. Cancel writes nothing.
class PortSettingsSheet : public QDialog
{
    Q_OBJECT

public:
    // note, when not empty, is a line under the pages about what the settings do on this port.
    PortSettingsSheet(CComPort& port, QWidget* parent, const QString& note = {});

    void accept() override;

private:
    void OnPageChanged(int index);

    QTabWidget* tabs_;
    PortSettingsPage* settings_;
    PortEventsPage* events_;
    int currentPage_ = 0;
};
