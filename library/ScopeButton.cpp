#include "library/ScopeButton.h"

#include "app/AppTheme.h"
#include "app/RobotoFont.h"
#include "platform/SymbolIcons.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

const QColor kSelectionFill(43, 35, 22);
constexpr int kHorizontalMargin = 8;
constexpr int kVerticalMargin = 7;
constexpr int kIconFrame = 14;
constexpr int kSpacing = 7;

QFont titleFont() { return RobotoFont::font(12, QFont::DemiBold); }
QFont countFont() { return RobotoFont::font(10, QFont::Medium); }

} // namespace

QSize ScopeButton::sizeHint() const
{
    const int height = kVerticalMargin * 2 + QFontMetrics(titleFont()).height() + 1
        + QFontMetrics(countFont()).height();
    return QSize(148, height);
}

void ScopeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    if (selected) {
        QColor stroke = AppTheme::gold();
        stroke.setAlphaF(0.65f);
        painter.setPen(QPen(stroke, 1));
        painter.setBrush(kSelectionFill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    }
    const QColor color = tint();
    const QPixmap icon = SymbolIcons::pixmap(symbolName(), 12, color);
    const int iconX = kHorizontalMargin + (kIconFrame - 12) / 2;
    painter.drawPixmap(iconX, (height() - 12) / 2, icon);

    const int textX = kHorizontalMargin + kIconFrame + kSpacing;
    const int textWidth = width() - textX - kHorizontalMargin;
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics countMetrics(countFont());
    const int top = (height() - titleMetrics.height() - 1 - countMetrics.height()) / 2;
    painter.setPen(color);
    painter.setFont(titleFont());
    painter.drawText(QRect(textX, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, textWidth));
    QColor secondary = color;
    secondary.setAlphaF(0.62f);
    painter.setPen(secondary);
    painter.setFont(countFont());
    painter.drawText(QRect(textX, top + titleMetrics.height() + 1, textWidth, countMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::number(count()));
}
