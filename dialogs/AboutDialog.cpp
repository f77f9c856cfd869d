#include "dialogs/AboutDialog.h"

#include "controls/Help.h"
#include "dialogs/DialogLayout.h"
#include "resources/Ids.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {

// RAVELIN_VERSION comes from the project's version in the build.
constexpr char kVersionLine[] = "Ravelin v" RAVELIN_VERSION;
constexpr char kNoticeLine[] = "Copyright (C) the Ravelin developers";
const QColor kBackground(192, 192, 192);

// The program's logo: its icon (rendered from packaging/ravelin.svg) at the largest square that
// fits the place.
QPixmap Logo(const QSize& size)
{
    const int side = qMin(size.width(), size.height());
    return QPixmap(QStringLiteral(":/icons/ravelin-64.png"))
        .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(ObjectName(IDD_ABOUT));
    setWindowTitle(QStringLiteral("About Ravelin"));
    SetDialogSize(this, 182, 81);

    auto* ok = AddControl<QPushButton>(this, this, {IDC_ABOUT_OK, "OK", 118, 59, 50, 14});
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* logo = new QLabel(this);
    PlaceControl(logo, this, 131, 22, 29, 20);
    logo->setAlignment(Qt::AlignCenter);
    logo->setPixmap(Logo(logo->size()));

    auto* manual
        = AddControl<QLabel>(this, this, {IDC_ABOUT_MANUAL, "Ravelin manual", 10, 40, 58, 8});
    auto* mail
        = AddControl<QLabel>(this, this, {IDC_ABOUT_MAIL, kProjectMailAddress, 10, 52, 58, 8});

    mailLink_.Attach(mail);
    manualLink_.Attach(manual);
    manualLink_.SetTarget(ManualUrl().toString());
    // The manual opens in the program's own window, next to the window that opened this box:
    // the box closes first, as a modal box would keep the manual from taking any input.
    manualLink_.SetOpenAction([this] {
        QWidget* owner = parentWidget();
        accept();
        OpenManual(owner);
        return true;
    });
    mailLink_.SetTarget(QStringLiteral("mailto:") + kProjectMailAddress);
}

void AboutDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    painter.setFont(font());
    painter.setPen(Qt::black);
    const int ascent = QFontMetrics(font()).ascent();
    painter.drawText(QPoint(25, 20 + ascent), QString::fromLatin1(kVersionLine));
    painter.drawText(QPoint(25, 45 + ascent), QString::fromLatin1(kNoticeLine));
}
