#include "dialogs/AboutDialog.h"

#include "controls/Help.h"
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

// Dialog units of the box's layout convert to pixels at 2 px per unit.
QRect Units(int x, int y, int width, int height)
{
    return QRect(2 * x, 2 * y, 2 * width, 2 * height);
}

// The program's logo: its icon (rendered from packaging/ravelin.svg) at the largest square that
// fits the place.
QPixmap Logo(const QSize& size)
{
    const int side = qMin(size.width(), size.height());
    return QPixmap(QStringLiteral(":/icons/ravelin-64.png"))
        .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QLabel* MakeLinkLabel(QWidget* parent, int id, const QString& text, const QRect& place)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(ObjectName(id));
    label->setGeometry(place);
    return label;
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(ObjectName(IDD_ABOUT));
    setWindowTitle(QStringLiteral("About Ravelin"));
    setFixedSize(Units(0, 0, 182, 81).size());

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(ObjectName(IDC_ABOUT_OK));
    ok->setGeometry(Units(118, 59, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* logo = new QLabel(this);
    logo->setGeometry(Units(131, 22, 29, 20));
    logo->setAlignment(Qt::AlignCenter);
    logo->setPixmap(Logo(logo->size()));

    QLabel* manual = MakeLinkLabel(
        this, IDC_ABOUT_MANUAL, QStringLiteral("Ravelin manual"), Units(10, 40, 58, 8));
    QLabel* mail = MakeLinkLabel(
        this, IDC_ABOUT_MAIL, QString::fromLatin1(kProjectMailAddress), Units(10, 52, 58, 8));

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
