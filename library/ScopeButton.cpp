/*
 * Draws one scope of the sidebar as two lines beside the symbol: the title, elided at the right
 * edge, and the poem count below it, fainter. Its fixed width and its height come from the two
 * fonts' line heights, and paintEvent centres the same two-line block so that it fits that height.
 * The selection fill, the outline and the symbol come from SidebarButton::paintHead, which runs
 * before the text is drawn.
 */
#include "library/ScopeButton.h"

#include "app/RobotoFont.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kVerticalMargin = 7;

QFont titleFont()
{
    return RobotoFont::font(12, QFont::DemiBold);
}
QFont countFont()
{
    return RobotoFont::font(10, QFont::Medium);
}

} // namespace

QSize ScopeButton::sizeHint() const
{
    // Height is 7 * 2 margins plus the title line, a 1 px gap and the count line. The width of 148
    // is fixed.
    const int height = kVerticalMargin * 2 + QFontMetrics(titleFont()).height() + 1 + QFontMetrics(countFont()).height();
    return QSize(148, height);
}

void ScopeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintHead(painter, 7, 0.65f);
    const QColor color = tint();

    const int textX = contentX();
    const int textWidth = width() - textX - kHorizontalMargin;
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics countMetrics(countFont());
    // Whatever height is left beyond the two lines and the gap is split evenly above and below, so
    // the block stays centred if the button is made taller than its hint.
    const int top = (height() - titleMetrics.height() - 1 - countMetrics.height()) / 2;
    painter.setPen(color);
    painter.setFont(titleFont());
    painter.drawText(QRect(textX, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, textWidth));
    QColor secondary = color;
    // The count uses the same tint as the title at 62 % opacity, so it stays gold but fainter
    // while the button is chosen.
    secondary.setAlphaF(0.62f);
    painter.setPen(secondary);
    painter.setFont(countFont());
    painter.drawText(QRect(textX, top + titleMetrics.height() + 1, textWidth, countMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::number(count()));
}
