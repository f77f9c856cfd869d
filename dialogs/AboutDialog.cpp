#include "dialogs/AboutDialog.h"

#include "controls/Help.h"
#include "resources/Ids.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

namespace {

constexpr char kVersionLine[] = "Ravelin v1.20";
constexpr char kNoticeLine[] = "Copyright (C) the Ravelin developers";
const QColor kBackground(192, 192, 192);

// Dialog units of the box's layout convert to pixels at 2 px per unit.
QRect Units(int x, int y, int width, int height)
{
    return QRect(2 * x, 2 * y, 2 * width, 2 * height);
}

// The program's logo: a serial connector with the arrow of the data it sends, on the blue of
// the program's icon.
QPixmap Logo(const QSize& size)
{
    QPixmap logo(size);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size.width() / 58.0, size.height() / 40.0);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(28, 72, 140));
    painter.drawRoundedRect(QRectF(0, 0, 58, 40), 6, 6);

    QPainterPath connector;
    connector.moveTo(9, 6);
    connector.lineTo(49, 6);
    connector.lineTo(44, 24);
    connector.lineTo(14, 24);
    connector.closeSubpath();
    painter.setBrush(QColor(235, 238, 242));
    painter.drawPath(connector);

    painter.setBrush(QColor(28, 72, 140));
    for (int pin = 0; pin < 5; ++pin)
        painter.drawEllipse(QPointF(15 + 7 * pin, 11), 1.6, 1.6);
    for (int pin = 0; pin < 4; ++pin)
        painter.drawEllipse(QPointF(18.5 + 7 * pin, 18), 1.6, 1.6);

    QPainterPath arrow;
    arrow.moveTo(8, 30);
    arrow.lineTo(42, 30);
    arrow.lineTo(42, 27);
    arrow.lineTo(50, 32);
    arrow.lineTo(42, 37);
    arrow.lineTo(42, 34);
    arrow.lineTo(8, 34);
    arrow.closeSubpath();
    painter.setBrush(QColor(255, 196, 40));
    painter.drawPath(arrow);
    return logo;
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
    logo->setPixmap(Logo(logo->size()));

    QLabel* manual = MakeLinkLabel(
        this, IDC_ABOUT_MANUAL, QStringLiteral("Ravelin manual"), Units(10, 40, 58, 8));
    QLabel* mail = MakeLinkLabel(
        this, IDC_ABOUT_MAIL, QString::fromLatin1(kProjectMailAddress), Units(10, 52, 58, 8));

    mailLink_.Attach(mail);
    manualLink_.Attach(manual);
    manualLink_.SetTarget(ManualUrl().toString());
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
