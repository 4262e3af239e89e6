/*
 * Shows the brand in the title bar: a 24 px logo and the name label, side by side in a fixed-size
 * row. paintEvent paints a translucent white pill behind them.
 */
#include "library/TitlebarBrand.h"

#include "app/AppTheme.h"
#include "library/BrandLogo.h"
#include "library/LibraryStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

TitlebarBrand::TitlebarBrand(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->setSpacing(9);
    layout->addWidget(new BrandLogo(24, this));
    layout->addWidget(LibraryStyle::label(QStringLiteral("quillStead"), 15, QFont::DemiBold, AppTheme::paperText(), this));
    setAccessibleName(QStringLiteral("quillStead"));
    // Fixed in both directions, the brand keeps its layout's size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TitlebarBrand::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Qt::white;
    fill.setAlphaF(0.68f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A corner radius of half the height gives fully round ends.
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}
