/*
 * Edits which device each of the twenty COM port numbers maps to. A row's device can be typed,
 * picked from the Found list, browsed for or cleared, and each change is surveyed to fill the
 * row's description and state and to refresh the note. filling_ keeps the itemChanged handler away
 * from edits made by SetDeviceAt, which surveys by itself. fillHolders_ shares one HolderSearch
 * across the constructor's rows. Network devices get a state at once and another from an
 * asynchronous probe, applied only if the row still names that device. accept checks every row
 * again and stores only the non-empty ones that were loaded as entries or differ from what they
 * first showed.
 */
#include "dialogs/DeviceMapDialog.h"

#include "controls/FileFolders.h"
#include "controls/MessageBox.h"
#include "dialogs/DialogLayout.h"
#include "resources/Ids.h"
#include "serial/ComPort.h"
#include "serial/DeviceMap.h"
#include "serial/PortSurvey.h"
#include "serial/platform/NetworkAddress.h"
#include "serial/platform/PortHolder.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Rows map to COM1 through COM20, so row r is port r + 1.
constexpr int kPortCount = 20;

enum Column { kPortColumn, kDeviceColumn, kDescriptionColumn, kStateColumn, kColumnCount };

// Clears only the editable flag, so of the four columns only Device takes typing; Survey fills the
// others.
QTableWidgetItem* ReadOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// What may be a port instead of what the refusal refused.
const char* RefusalAdvice(const std::string& refusal)
{
    // The network-address refusal gets the address forms as advice; any other refusal gets the
    // advice on device kinds.
    return refusal == kBadNetworkAddress
        ? "A port on another machine is rfc2217://host:port or tcp://host:port (an IPv6 address "
          "in brackets)."
        : "Only terminal devices (serial adapters, on-board serial ports, pseudo-terminals) can "
          "be ports: Ravelin never opens anything else.";
}

} // namespace

DeviceMapDialog::DeviceMapDialog(QWidget* parent, FileFolders& folders, ProbeFunction probe,
    NetworkProbes::ProbeFunction networkProbe)
    : QDialog(parent)
    , folders_(folders)
    , probe_(std::move(probe))
    , networkProbes_(new NetworkProbes(this, std::move(networkProbe)))
{
    setObjectName(ObjectName(IDD_DEVICE_MAP));
    setWindowTitle(QStringLiteral("Devices"));
    SetDialogSize(this, 440, 250);

    table_ = new QTableWidget(kPortCount, kColumnCount, this);
    table_->setObjectName(ObjectName(IDC_DEVMAP_TABLE));
    PlaceControl(table_, this, 7, 7, 426, 156);
    table_->setHorizontalHeaderLabels({QStringLiteral("Port"), QStringLiteral("Device"),
        QStringLiteral("Description"), QStringLiteral("State")});
    table_->verticalHeader()->hide();
    // Compact rows, so that most of the twenty fit without scrolling.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setColumnWidth(kPortColumn, 60);
    table_->setColumnWidth(kDeviceColumn, 320);
    table_->setColumnWidth(kDescriptionColumn, 260);
    table_->horizontalHeader()->setStretchLastSection(true);

    AddControl<QLabel>(this, this,
        {IDC_DEVMAP_FORMS,
            "A port on another machine: rfc2217://host:port for a serial server with line "
            "settings (RFC 2217), tcp://host:port for data only.",
            7, 167, 426, 10});
    AddControl<QLabel>(this, this, {0, "Found:", 7, 184, 30, 10});
    found_ = new QComboBox(this);
    found_->setObjectName(ObjectName(IDC_DEVMAP_FOUND));
    PlaceControl(found_, this, 38, 182, 250, 14);
    auto* assign
        = AddControl<QPushButton>(this, this, {IDC_DEVMAP_ASSIGN, "&Assign", 293, 182, 45, 14});
    auto* browse
        = AddControl<QPushButton>(this, this, {IDC_DEVMAP_BROWSE, "&Browse...", 341, 182, 45, 14});
    auto* clear
        = AddControl<QPushButton>(this, this, {IDC_DEVMAP_CLEAR, "C&lear", 389, 182, 44, 14});
    for (QPushButton* button : {assign, browse, clear})
        button->setAutoDefault(false);
    note_ = AddControl<QLabel>(this, this, {IDC_DEVMAP_NOTE, "", 7, 200, 426, 24});
    note_->setWordWrap(true);
    AddDialogButton(this, {IDOK, "OK", 329, 229, 50, 14});
    AddDialogButton(this, {IDCANCEL, "Cancel", 383, 229, 50, 14});

    // The loopback device is the first choice offered, before the devices FoundDevices reports.
    found_->addItem(QString::fromLatin1(kLoopbackDevice));
    for (const std::string& device : FoundDevices())
        found_->addItem(QString::fromStdString(device));

    // loaded_ holds the stored entries and shown_ what each row starts with; accept compares both
    // to tell automatic rows from chosen ones.
    loaded_ = PortEntries();
    const std::vector<std::string> devices = PortDevices();
    // Stays true for the whole fill, so SetDeviceAt neither sets off the itemChanged survey nor
    // updates the note while later rows have no items yet.
    filling_ = true;
    // One search for every row: /proc is read once for the twenty, not once per row.
    fillHolders_.emplace(CurrentSystemRoots());
    for (int row = 0; row < kPortCount; ++row) {
        const unsigned n = static_cast<unsigned>(row + 1);
        table_->setItem(row, kPortColumn, ReadOnlyItem(QStringLiteral("COM%1").arg(n)));
        table_->setItem(row, kDeviceColumn, new QTableWidgetItem());
        table_->setItem(row, kDescriptionColumn, ReadOnlyItem({}));
        table_->setItem(row, kStateColumn, ReadOnlyItem({}));
        // Ports beyond the list start empty: with three devices, COM4 to COM20 are blank.
        shown_[n]
            = static_cast<size_t>(row) < devices.size() ? devices[static_cast<size_t>(row)] : "";
        SetDeviceAt(row, shown_[n]);
    }
    filling_ = false;
    // Released after the fill, so each later survey builds its own HolderSearch from the roots
    // current then.
    fillHolders_.reset();
    UpdateNote();
    table_->selectRow(0);

    // Typing in a Device cell lands here; edits made by SetDeviceAt are skipped, as it sets
    // filling_ and surveys itself.
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || item->column() != kDeviceColumn)
            return;
        Survey(item->row());
        UpdateNote();
    });
    connect(assign, &QPushButton::clicked, this,
        [this] { SetDeviceAt(table_->currentRow(), found_->currentText().toStdString()); });
    connect(clear, &QPushButton::clicked, this, [this] { SetDeviceAt(table_->currentRow(), {}); });
    connect(browse, &QPushButton::clicked, this, &DeviceMapDialog::OnBrowse);
}

std::string DeviceMapDialog::DeviceAt(int row) const
{
    // Trimmed, so blanks around a typed path reach neither the survey, the refusal check nor the
    // stored entries.
    return table_->item(row, kDeviceColumn)->text().trimmed().toStdString();
}

void DeviceMapDialog::SetDeviceAt(int row, const std::string& device)
{
    if (row < 0 || row >= kPortCount)
        return;
    // The flag is saved and restored rather than cleared, so a call during the constructor's fill
    // leaves filling_ set.
    const bool filling = filling_;
    filling_ = true;
    table_->item(row, kDeviceColumn)->setText(QString::fromStdString(device));
    filling_ = filling;
    // Surveyed here because the itemChanged handler skipped this edit.
    Survey(row);
    if (!filling) // while the table is filled, later rows have no items yet
        UpdateNote();
}

void DeviceMapDialog::Survey(int row)
{
    const std::string device = DeviceAt(row);
    const SystemRoots roots = CurrentSystemRoots();
    HolderSearch ownHolders(roots);
    // During the fill the shared search is used; otherwise this call's own one is.
    HolderSearch& holders = fillHolders_ ? *fillHolders_ : ownHolders;
    // A non-empty refusal means no probe at all: the state only reports the refusal.
    const std::string refusal = MapEntryRefusal(device, roots);
    std::string description;
    std::string state;
    if (!refusal.empty()) {
        state = "refused: " + refusal;
    } else if (IsNetworkPath(device)) {
        // The first survey has no probe code; the probe started below calls back later with one.
        const PortSurvey survey = SurveyNetworkPort(device, std::nullopt);
        description = survey.description.text;
        state = survey.state;
        // The callback checks that the row still names device, so a late answer for a device since
        // replaced or cleared is dropped.
        networkProbes_->Start(device, [this, row, device](uint32_t code) {
            if (DeviceAt(row) == device)
                SetCell(row, kStateColumn, SurveyNetworkPort(device, code).state);
        });
    } else if (!device.empty()) {
        CComPort prober;
        // A probe_ given to the constructor is used in place of probing the device through
        // CComPort.
        const ProbeResult result = probe_ ? probe_(device) : prober.Probe(device, holders);
        const PortSurvey survey = SurveyPort(device, result, holders);
        description = survey.description.text;
        // The by-id name is appended after a semicolon when it differs from the path in the row,
        // or stands alone when there is no description.
        if (!survey.description.byId.empty() && survey.description.byId != device)
            description += (description.empty() ? "" : "; ") + survey.description.byId;
        state = survey.state;
    }
    // Both cells are written even for an empty device, which clears a cleared row's old texts.
    SetCell(row, kDescriptionColumn, description);
    SetCell(row, kStateColumn, state);
}

void DeviceMapDialog::SetCell(int row, int column, const std::string& text)
{
    // The whole text in the tool tip: a long state is cut at the column's edge.
    QTableWidgetItem* item = table_->item(row, column);
    item->setText(QString::fromStdString(text));
    item->setToolTip(item->text());
}

void DeviceMapDialog::UpdateNote()
{
    for (int row = 0; row < kPortCount; ++row) {
        // The note names only the first refused row, from COM1 upward; with none refused it is
        // cleared.
        const std::string refusal = MapEntryRefusal(DeviceAt(row), CurrentSystemRoots());
        if (!refusal.empty()) {
            note_->setText(
                QStringLiteral("COM%1: %2 is %3. %4")
                    .arg(row + 1)
                    .arg(QString::fromStdString(DeviceAt(row)), QString::fromStdString(refusal),
                        QString::fromLatin1(RefusalAdvice(refusal))));
            return;
        }
    }
    note_->clear();
}

void DeviceMapDialog::OnBrowse()
{
    QFileDialog chooser(
        this, QStringLiteral("Choose a device"), folders_.StartFolder(FileKind::Devices));
    chooser.setFileMode(QFileDialog::ExistingFile);
    // QDir::System lets device files show, and QDir::Hidden dot entries, which the chooser would
    // otherwise leave out.
    chooser.setFilter(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    // folders_ is told the choice before the current row is set to it.
    folders_.Chosen(FileKind::Devices, chooser.selectedFiles().front());
    SetDeviceAt(table_->currentRow(), chooser.selectedFiles().front().toStdString());
}

void DeviceMapDialog::accept()
{
    // Only ports with an entry go into the map; empty rows and automatic ones are left out.
    std::map<unsigned, std::string> entries;
    for (int row = 0; row < kPortCount; ++row) {
        const unsigned n = static_cast<unsigned>(row + 1);
        const std::string device = DeviceAt(row);
        const std::string refusal = MapEntryRefusal(device, CurrentSystemRoots());
        if (!refusal.empty()) {
            // Selects the first refused row and keeps the dialog open; entries_ keeps its previous
            // value.
            table_->selectRow(row);
            ShowMessage(
                "COM%u: %s is %s.\n%s", n, device.c_str(), refusal.c_str(), RefusalAdvice(refusal));
            return;
        }
        // A loopback place that the map gave by itself stays automatic.
        const bool automatic = loaded_.count(n) == 0 && device == shown_[n];
        // For example, COM3 that was not loaded and still shows what it was filled with is left
        // out; changed, or loaded from storage, it is stored.
        if (!device.empty() && !automatic)
            entries[n] = device;
    }
    // Replaced only once every row has passed the refusal check.
    entries_ = std::move(entries);
    QDialog::accept();
}
