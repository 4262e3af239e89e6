/*
 * Paints a category row in four bands: the name with its count, the progress text with its share
 * and a bar, and a two-by-two grid of share cells. One geometry() function places all of these,
 * and both paint() and rowHeight() use it, so the drawn layout and the reported height always
 * match.
 */
#include "reports/CategoryRowDelegate.h"

#include "app/AppTheme.h"
#include "reports/CategoryListModel.h"
#include "reports/ReportStyle.h"

#include <QPainter>

namespace {

constexpr int sideMargin = 12;
constexpr int verticalMargin = 4;
constexpr int spacing = 8; // between the first line, the progress line and the cells
constexpr int barGap = 4;  // between the progress text and its bar
constexpr int barHeight = 5;
constexpr int cellRowGap = 5;
constexpr int cellColumnGap = 8;

const QFont& nameFont()
{
    static const QFont font = ReportStyle::font(13, QFont::DemiBold);
    return font;
}

const QFont& detailFont()
{
    static const QFont font = ReportStyle::font(12, QFont::Normal);
    return font;
}

} // namespace

CategoryRowDelegate::Geometry CategoryRowDelegate::geometry(const QRect& row, double percent)
{
    const int firstHeight = QFontMetrics(nameFont()).height();
    const int detailHeight = QFontMetrics(detailFont()).height();
    const int left = row.left() + sideMargin;
    // Rows narrower than both margins get a width of 0 instead of a negative one.
    const int width = std::max(0, row.width() - 2 * sideMargin);
    Geometry g;
    int y = row.top() + verticalMargin;
    g.firstLine = QRect(left, y, width, firstHeight);
    y += firstHeight + spacing;
    g.progressLine = QRect(left, y, width, detailHeight);
    y += detailHeight + barGap;
    g.track = QRectF(left, y, width, barHeight);
    // The fill is at least 4 pixels wide, so a share of 0 still shows a dot. Example: a width of
    // 300 at 0.6 fills 180 pixels.
    g.fill = QRectF(left, y, std::max(qreal(width) * percent, qreal(4)), barHeight);
    y += barHeight + spacing;
    // Example: a width of 300 gives cells (300 − 8) / 2 = 146 pixels wide, with the right column
    // starting at left + 154.
    const int cellWidth = std::max(0, (width - cellColumnGap) / 2);
    for (int i = 0; i < 4; ++i) {
        const int column = i % 2;
        const int line = i / 2;
        g.metrics[i] =
            QRect(left + column * (cellWidth + cellColumnGap), y + line * (detailHeight + cellRowGap), cellWidth, detailHeight);
    }
    return g;
}

int CategoryRowDelegate::rowHeight()
{
    // The height depends only on the fonts and constants, so any width and top 0 will do.
    const Geometry g = geometry(QRect(0, 0, 100, 0), 0);
    // QRect::bottom() is inclusive, hence the +1; the bottom margin and one pixel for the
    // separator follow.
    return g.metrics[3].bottom() + 1 + verticalMargin + 1; // and the separator line
}

QSize CategoryRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The width of 1 is a placeholder, because the list stretches each row to its own width.
    return QSize(1, rowHeight()); // rows take the list's width
}

void CategoryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Geometry g = geometry(option.rect, index.data(CategoryListModel::PercentRole).toDouble());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // Name and count.
    const QString count = index.data(CategoryListModel::CountRole).toString();
    const QFontMetrics nameMetrics(nameFont());
    const int countWidth = nameMetrics.horizontalAdvance(count);
    painter->setFont(nameFont());
    painter->setPen(AppTheme::accent());
    painter->drawText(g.firstLine, Qt::AlignRight | Qt::AlignVCenter, count);
    painter->setPen(AppTheme::paperText());
    // The name area gives up the count's width plus spacing, so a long name is elided before it
    // runs into the count.
    const QRect nameArea = g.firstLine.adjusted(0, 0, -countWidth - spacing, 0);
    painter->drawText(
        nameArea, Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(index.data(CategoryListModel::NameRole).toString(), Qt::ElideRight, nameArea.width()));

    // The progress line: text, share and bar.
    const QFontMetrics detailMetrics(detailFont());
    painter->setFont(detailFont());
    painter->setPen(ReportStyle::secondary());
    const QString share = index.data(CategoryListModel::ShareTextRole).toString();
    const int shareWidth = detailMetrics.horizontalAdvance(share);
    painter->drawText(g.progressLine, Qt::AlignRight | Qt::AlignVCenter, share);
    const QRect progressArea = g.progressLine.adjusted(0, 0, -shareWidth - spacing, 0);
    painter->drawText(progressArea, Qt::AlignLeft | Qt::AlignVCenter,
                      detailMetrics.elidedText(index.data(CategoryListModel::ProgressTextRole).toString(), Qt::ElideRight,
                                               progressArea.width()));
    painter->setPen(Qt::NoPen);
    const qreal radius = barHeight / 2.0;
    // This works out to an opacity of 0.32 for the bar's track.
    painter->setBrush(AppTheme::withOpacity(ReportStyle::secondary(), 0.16 / 0.5));
    painter->drawRoundedRect(g.track, radius, radius);
    painter->setBrush(AppTheme::withOpacity(AppTheme::accent(), 0.82));
    painter->drawRoundedRect(g.fill, radius, radius);

    // The four share cells.
    painter->setPen(ReportStyle::secondary());
    const QStringList metrics = index.data(CategoryListModel::MetricTextsRole).toStringList();
    // This bound guards against a model that returns fewer than four texts.
    for (int i = 0; i < 4 && i < metrics.size(); ++i) {
        painter->drawText(g.metrics[i], Qt::AlignLeft | Qt::AlignVCenter,
                          detailMetrics.elidedText(metrics[i], Qt::ElideRight, g.metrics[i].width()));
    }

    // The separator below every row but the last.
    if (index.row() + 1 < index.model()->rowCount()) {
        // Antialiasing is turned off so the one-pixel separator stays crisp instead of blurring
        // across two rows of pixels.
        painter->setRenderHint(QPainter::Antialiasing, false);
        // Black at an alpha of 20 out of 255 gives a faint line on any paper colour.
        painter->setPen(QColor(0, 0, 0, 20));
        painter->drawLine(QPoint(option.rect.left() + sideMargin, option.rect.bottom()),
                          QPoint(option.rect.right() - sideMargin, option.rect.bottom()));
    }
    // This undoes the font, pen, brush and render hints set above, so the next row starts from the
    // view's own painter state.
    painter->restore();
}
