/*
 * Paints each proposal row in three lines from the model's roles: the path, a line of confidence
 * pieces, and the assignment with its "Ändern" button. menuButtonRect is the one place that
 * positions that button; paint draws it there and editorEvent tests clicks against the same
 * rectangle, so the two stay in step. A left-button release inside it becomes
 * assignmentMenuRequested with the proposal index and a screen position for the menu. The row's
 * own selection and hover background come from the style.
 */
#include "import_review/ProposalRowDelegate.h"

#include "app/L10n.h"
#include "import_review/ProposalListModel.h"
#include "platform/SymbolIcons.h"
#include "widgets/FocusRing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {

// Vertical padding of the row, gap between the path line and the confidence line, and horizontal
// gap between drawn pieces.
constexpr int inset = 6;
constexpr int lineGap = 8;
constexpr int spacing = 10;

QFont headlineFont(const QFont& base)
{
    QFont font = base;
    font.setBold(true);
    return font;
}

QFont captionFont(const QFont& base)
{
    QFont font = base;
    // pointSizeF() is -1 for a font sized in pixels; then 9 points is used instead of a scaled
    // negative size.
    font.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() * 0.9 : 9);
    return font;
}

} // namespace

QRect ProposalRowDelegate::menuButtonRect(const QRect& rowRect)
{
    constexpr int width = 92;
    constexpr int height = 24;
    // For a row rect at (0, 0) sized 400 × 86: right() is 399 and bottom() 85, so the button
    // starts at x 299 and y 55 and spans 92 × 24.
    return QRect(rowRect.right() - width - 8, rowRect.bottom() - inset - height, width, height);
}

QSize ProposalRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Rows take the view's width; only their height is asked for.
    return QSize(1, rowHeight);
}

void ProposalRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The text is cleared so the style paints only the selection and hover background, not the
    // display role's path over the custom lines.
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

    const bool enabled = option.state & QStyle::State_Enabled;
    const QPalette::ColorGroup group = enabled ? QPalette::Normal : QPalette::Disabled;
    const QColor text = option.palette.color(group, QPalette::Text);
    // The disabled text colour serves as a dimmer tone for captions, whether the row is enabled or
    // not.
    const QColor secondary = option.palette.color(QPalette::Disabled, QPalette::Text);

    painter->save();
    const QRect area = option.rect.adjusted(8, inset, -8, -inset);
    const QFont headline = headlineFont(option.font);
    const QFont caption = captionFont(option.font);
    const int headlineHeight = QFontMetrics(headline).height();
    const int captionHeight = QFontMetrics(caption).height();

    // 1. The relative path.
    painter->setFont(headline);
    painter->setPen(text);
    const QRect pathRect(area.left(), area.top(), area.width(), headlineHeight);
    painter->drawText(
        pathRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(headline).elidedText(index.data(ProposalListModel::PathRole).toString(), Qt::ElideMiddle, pathRect.width()));

    // 2. Confidence, percentage, difference, suggestion.
    painter->setFont(caption);
    const QFontMetrics captionMetrics(caption);
    int x = area.left();
    const int secondTop = pathRect.bottom() + lineGap;
    // Empty pieces are skipped so they leave no extra gap; each drawn piece moves x by its width
    // plus spacing. Only the suggestion gets a width limit, the room left up to the area's right
    // edge, and is elided when that limit is positive.
    auto drawPiece = [&](const QString& piece, const QColor& colour, int maxWidth = -1) {
        if (piece.isEmpty())
            return;
        const QString shown = maxWidth > 0 ? captionMetrics.elidedText(piece, Qt::ElideRight, maxWidth) : piece;
        const int width = captionMetrics.horizontalAdvance(shown);
        painter->setPen(colour);
        painter->drawText(QRect(x, secondTop, width + 1, captionHeight), Qt::AlignLeft | Qt::AlignVCenter, shown);
        x += width + spacing;
    };
    drawPiece(index.data(ProposalListModel::ConfidenceRole).toString(), text);
    drawPiece(index.data(ProposalListModel::PercentRole).toString(), secondary);
    drawPiece(index.data(ProposalListModel::DifferenceRole).toString(), secondary);
    drawPiece(index.data(ProposalListModel::SuggestedRole).toString(), secondary, area.right() - x);

    // 3. The assignment and its menu button.
    const QRect button = menuButtonRect(option.rect);
    x = area.left();
    // The assignment line is centred vertically on the button.
    const int thirdTop = button.center().y() - captionHeight / 2;
    painter->setPen(secondary);
    const QString label = L10n::localized(QStringLiteral("Zuordnung:"));
    painter->drawText(QRect(x, thirdTop, captionMetrics.horizontalAdvance(label) + 1, captionHeight), Qt::AlignLeft, label);
    x += captionMetrics.horizontalAdvance(label) + spacing;
    painter->setPen(text);
    // The title is elided to the room between the label and the button, less one spacing.
    painter->drawText(QRect(x, thirdTop, button.left() - x - spacing, captionHeight), Qt::AlignLeft,
                      captionMetrics.elidedText(index.data(ProposalListModel::AssignmentRole).toString(), Qt::ElideRight,
                                                button.left() - x - spacing));

    QStyleOptionButton buttonOption;
    buttonOption.rect = button;
    // Raised in both cases; only the enabled flag follows the row.
    buttonOption.state = enabled ? QStyle::State_Enabled | QStyle::State_Raised : QStyle::State_Raised;
    buttonOption.text = L10n::localized(QStringLiteral("Ändern"));
    buttonOption.icon = SymbolIcons::icon(QStringLiteral("chevron.down.circle"));
    buttonOption.iconSize = QSize(14, 14);
    buttonOption.palette = option.palette;
    buttonOption.fontMetrics = captionMetrics;
    painter->setFont(caption);
    style->drawControl(QStyle::CE_PushButton, &buttonOption, painter, widget);
    if (option.state & QStyle::State_HasFocus) // the keyboard's row: Space or Return opens this menu
        FocusRing::paint(*painter, QRectF(button).adjusted(-1.5, -1.5, 1.5, 1.5), 6);

    // A hairline between rows.
    QColor line = secondary;
    // A faint line: a quarter of the caption colour's opacity.
    line.setAlphaF(0.25);
    painter->setPen(line);
    painter->drawLine(option.rect.bottomLeft() + QPoint(8, 0), option.rect.bottomRight() - QPoint(8, 0));
    painter->restore();
}

bool ProposalRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    // Only a release in an enabled row counts; a press goes on to the view as usual.
    if (event->type() == QEvent::MouseButtonRelease && (option.state & QStyle::State_Enabled)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && menuButtonRect(option.rect).contains(mouse->position().toPoint())) {
            // option.rect is in viewport coordinates, so the button's bottom-left corner is mapped
            // through the viewport to a screen position; without a view the local point is passed
            // as it is.
            const QPoint local = menuButtonRect(option.rect).bottomLeft();
            const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
            const QPoint global = view ? view->viewport()->mapToGlobal(local) : local;
            emit assignmentMenuRequested(index.data(ProposalListModel::ProposalIndexRole).toInt(), global);
            // Returning true keeps the base class from handling this release.
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
