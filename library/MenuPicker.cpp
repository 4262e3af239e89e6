/*
 * Draws a combo box as a compact pop-up button: a rounded outline, the current text and a chevron,
 * tinted gold when enabled and muted when not. Its size hint follows the current text, so the
 * constructor requests a new layout whenever the choice or an item's data changes. The drop-down
 * list keeps Qt's view and takes its colours from the theme through a style sheet.
 */
#include "library/MenuPicker.h"

#include "app/AppTheme.h"
#include "app/RobotoFont.h"
#include "platform/SymbolIcons.h"

#include <QAbstractItemView>
#include <QPainter>

namespace {

// Shared by sizeHint, minimumSizeHint and paintEvent, so the measured layout and the drawn one
// agree.
constexpr int kHorizontalPadding = 7;
constexpr int kChevronSize = 9;
constexpr int kChevronGap = 5;

} // namespace

MenuPicker::MenuPicker(QWidget* parent)
    : QComboBox(parent)
{
    setFont(RobotoFont::font(12));
    setCursor(Qt::PointingHandCursor);
    // The fixed vertical policy holds the height at sizeHint's font height plus 8.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Without this, the layout would keep the width of the previous title.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { updateGeometry(); });
    connect(model(), &QAbstractItemModel::dataChanged, this, [this] { updateGeometry(); }); // a new title
    view()->setStyleSheet(QStringLiteral("QAbstractItemView { color: %1; background: %2; selection-background-color: %3;"
                                         " selection-color: %4; border: 1px solid %5; outline: none; }")
                              .arg(AppTheme::libraryText().name(), AppTheme::libraryCard().name(),
                                   AppTheme::libraryCardSelected().name(), AppTheme::gold().name(),
                                   AppTheme::libraryBorder().name()));
}

QSize MenuPicker::sizeHint() const
{
    // As wide as the chosen item, like a pop-up button that fits its title.
    return QSize(kHorizontalPadding * 2 + fontMetrics().horizontalAdvance(currentText()) + kChevronGap + kChevronSize + 2,
                 fontMetrics().height() + 8);
}

QSize MenuPicker::minimumSizeHint() const
{
    // Leaves room for about four characters; a narrower picker elides its title in paintEvent.
    return QSize(kHorizontalPadding * 2 + fontMetrics().horizontalAdvance(QStringLiteral("Wwww")) + kChevronGap + kChevronSize,
                 sizeHint().height());
}

void MenuPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppTheme::libraryBorder(), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the 1-pixel outline on whole pixels instead of blurring it
    // across two.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);

    const QColor tint = isEnabled() ? AppTheme::gold() : AppTheme::libraryMutedText();
    // The chevron sits against the right padding, and the text gets the width left of it, minus
    // the gap.
    const int chevronX = width() - kHorizontalPadding - kChevronSize;
    painter.drawPixmap(chevronX, (height() - kChevronSize) / 2,
                       SymbolIcons::pixmap(QStringLiteral("chevron.down"), kChevronSize, tint));
    const QRect textRect(kHorizontalPadding, 0, chevronX - kChevronGap - kHorizontalPadding, height());
    painter.setPen(tint);
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(currentText(), Qt::ElideRight, textRect.width()));
}
