/*
 * Paints one sidebar category entry on top of the base button's head drawing. A rounded count
 * badge is pinned to the trailing edge, and the title is elided into the space between the content
 * start and the badge. The height hint is the taller of the title line and the padded badge plus
 * the vertical margins, at a fixed width of 148.
 */
#include "library/CategoryFilterButton.h"

#include "app/AppTheme.h"
#include "app/RobotoFont.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kVerticalMargin = 6;
constexpr int kBadgeHorizontalPadding = 6;
constexpr int kBadgeVerticalPadding = 2;

QFont titleFont(bool selected)
{
    return RobotoFont::font(12.5, selected ? QFont::DemiBold : QFont::Medium);
}
QFont badgeFont()
{
    return RobotoFont::font(10.5, QFont::DemiBold);
}

} // namespace

QSize CategoryFilterButton::sizeHint() const
{
    const int badgeHeight = QFontMetrics(badgeFont()).height() + 2 * kBadgeVerticalPadding;
    // Measures with the selected (demi-bold) title font, so the hint does not change when the
    // entry is checked.
    const int contentHeight = std::max(QFontMetrics(titleFont(true)).height(), badgeHeight);
    return QSize(148, contentHeight + 2 * kVerticalMargin);
}

void CategoryFilterButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintHead(painter, 6, 0.55f);
    const bool selected = isChecked();
    const QColor color = tint();

    // The count badge at the trailing edge.
    const QFontMetrics badgeMetrics(badgeFont());
    const QString countText = QString::number(count());
    const int badgeWidth = badgeMetrics.horizontalAdvance(countText) + 2 * kBadgeHorizontalPadding;
    const int badgeHeight = badgeMetrics.height() + 2 * kBadgeVerticalPadding;
    // The badge ends one horizontal margin before the right edge and is centred vertically; in a
    // 36-high button, an 18-high badge starts at y 9.
    const QRectF badge(width() - kHorizontalMargin - badgeWidth, (height() - badgeHeight) / 2.0, badgeWidth, badgeHeight);
    QColor badgeFill = selected ? AppTheme::gold() : AppTheme::libraryBlack();
    // A selected badge is gold at 14% opacity; otherwise it is the library black at 50%.
    badgeFill.setAlphaF(selected ? 0.14f : 0.5f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(badgeFill);
    // A radius of half the badge height rounds the short sides into full semicircles.
    painter.drawRoundedRect(badge, badgeHeight / 2.0, badgeHeight / 2.0);
    painter.setPen(color);
    painter.setFont(badgeFont());
    painter.drawText(badge, Qt::AlignCenter, countText);

    // The title between symbol and badge, at least 8 points before the badge.
    const int textX = contentX();
    // The title gets whatever lies between the content start and 8 before the badge; with the
    // badge at x 120 and content at 40, that is 72. A negative result is clamped to 0, so nothing
    // is drawn.
    const int textWidth = int(badge.left()) - 8 - textX;
    const QFont font = titleFont(selected);
    const QFontMetrics titleMetrics(font);
    painter.setFont(font);
    painter.drawText(QRect(textX, 0, std::max(0, textWidth), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, std::max(0, textWidth)));
}
