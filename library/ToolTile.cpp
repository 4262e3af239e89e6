/*
 * Paints one tool tile as a button: a 12-pixel gold symbol centred in an 18-pixel frame on the
 * left, with the title over the subtitle to its right, both cut short with an ellipsis when they
 * don't fit. The title lives in the button's text() and the subtitle in m_subtitle; both are
 * copied into the accessible name and description. The height is always the two font line heights
 * plus the margins; only the width follows the layout.
 */
#include "library/ToolTile.h"

#include "app/AppTheme.h"
#include "app/RobotoFont.h"
#include "platform/SymbolIcons.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// Pixels. The text column starts at 8 + 18 + 9 = 35.
constexpr int kHorizontalMargin = 8;
constexpr int kVerticalMargin = 7;
constexpr int kIconFrame = 18;
constexpr int kSpacing = 9;
constexpr int kLineGap = 2;

QFont titleFont()
{
    return RobotoFont::font(12.5, QFont::DemiBold);
}
QFont subtitleFont()
{
    return RobotoFont::font(10.5, QFont::Medium);
}

} // namespace

ToolTile::ToolTile(const QString& title, const QString& subtitle, const QString& symbolName, QWidget* parent)
    : QAbstractButton(parent)
    , m_subtitle(subtitle)
    , m_symbolName(symbolName)
{
    // Goes through setTitle() so the text and the accessible name are set together.
    setTitle(title);
    setAccessibleDescription(subtitle);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The tile fills the sidebar's width and keeps the height from sizeHint().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ToolTile::setTitle(const QString& title)
{
    setText(title);
    setAccessibleName(title);
}

void ToolTile::setSubtitle(const QString& subtitle)
{
    // refresh() sets the same subtitle again and again; skipping equal text avoids a repaint each
    // time.
    if (subtitle == m_subtitle)
        return;
    m_subtitle = subtitle;
    setAccessibleDescription(subtitle);
    update();
}

QSize ToolTile::sizeHint() const
{
    // 148 is only a preferred width. The height is 2 × 7 margins + title line + 2 + subtitle line.
    return QSize(148,
                 2 * kVerticalMargin + QFontMetrics(titleFont()).height() + kLineGap + QFontMetrics(subtitleFont()).height());
}

QSize ToolTile::minimumSizeHint() const
{
    // A minimum width of 0 lets the layout shrink the tile freely; the texts are then cut short
    // instead.
    return QSize(0, sizeHint().height());
}

void ToolTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity also covers the border drawn at the end, so a disabled tile dims as a whole.
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    // The half-pixel inset puts the 1-pixel stroke on pixel centres, so it stays inside the widget
    // and draws sharp.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = AppTheme::libraryBlack();
    fill.setAlphaF(0.34f);
    QColor stroke = AppTheme::libraryBorder();
    stroke.setAlphaF(0.8f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, 7, 7);

    const int iconSize = 12;
    // The icon's x is 8 + (18 − 12) / 2 = 11; it is centred vertically in the tile.
    painter.drawPixmap(kHorizontalMargin + (kIconFrame - iconSize) / 2, (height() - iconSize) / 2,
                       SymbolIcons::pixmap(m_symbolName, iconSize, AppTheme::gold()));

    const int textX = kHorizontalMargin + kIconFrame + kSpacing;
    // Clamped so a tile narrower than 35 + 8 = 43 pixels elides to nothing instead of passing a
    // negative width.
    const int textWidth = std::max(0, width() - textX - kHorizontalMargin);
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics subtitleMetrics(subtitleFont());
    // Centres the two-line block vertically. At the sizeHint() height this gives top = 7, the
    // vertical margin.
    const int top = (height() - titleMetrics.height() - kLineGap - subtitleMetrics.height()) / 2;
    painter.setFont(titleFont());
    painter.setPen(AppTheme::libraryText());
    painter.drawText(QRect(textX, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, textWidth));
    painter.setFont(subtitleFont());
    painter.setPen(AppTheme::libraryMutedText());
    painter.drawText(QRect(textX, top + titleMetrics.height() + kLineGap, textWidth, subtitleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, textWidth));

    // The border is drawn last, over the fill, with the same rounded frame.
    painter.setPen(QPen(stroke, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, 7, 7);
}
