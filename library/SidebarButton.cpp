/*
 * A checkable sidebar button that stores a symbol name and a poem count. setCount stores the
 * count, refreshes the accessible description through retranslate and repaints. paintHead draws
 * the selection fill, the outline and the tinted symbol at the leading edge. Subclasses call it in
 * their paintEvent and then draw their content from contentX().
 */
#include "library/SidebarButton.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "platform/SymbolIcons.h"

#include <QPainter>

SidebarButton::SidebarButton(const QString& symbolName, const QString& title, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbolName(symbolName)
{
    // The title serves as both the drawn text and the accessible name. setTitle keeps the two in
    // step later.
    setText(title);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Calling setCount(0) here fills the accessible description from the start.
    setCount(0);
}

void SidebarButton::setTitle(const QString& title)
{
    setText(title);
    setAccessibleName(title);
}

void SidebarButton::setCount(int count)
{
    m_count = count;
    retranslate();
    update();
}

void SidebarButton::retranslate()
{
    setAccessibleDescription(L10n::localizedCountFormat(QStringLiteral("%d Gedichte"), m_count));
}

void SidebarButton::setSelected(bool selected)
{
    // An unchanged state returns early, without a repaint.
    if (selected == isChecked())
        return;
    setChecked(selected);
    update();
}

QSize SidebarButton::minimumSizeHint() const
{
    // The minimum width is 0, while the height follows the subclass's sizeHint, so the button can
    // narrow but never shrink in height.
    return QSize(0, sizeHint().height());
}

QColor SidebarButton::tint() const
{
    return isChecked() ? AppTheme::gold() : AppTheme::libraryMutedText();
}

void SidebarButton::paintHead(QPainter& painter, double radius, float outlineAlpha) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (isChecked()) {
        QColor stroke = AppTheme::gold();
        stroke.setAlphaF(outlineAlpha);
        painter.setPen(QPen(stroke, 1));
        // A fixed warm dark fill sits under the gold outline.
        painter.setBrush(QColor(43, 35, 22));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    const int iconSize = 12; // 11.5 rounded to whole pixels of the symbol picture
    // The symbol is centred in its 14 px frame: x = 8 + (14 - 12) / 2 = 9. It is centred
    // vertically by the same rule.
    painter.drawPixmap(kHorizontalMargin + (kIconFrame - iconSize) / 2, (height() - iconSize) / 2,
                       SymbolIcons::pixmap(symbolName(), iconSize, tint()));
}
