#pragma once

#include <QRect>
#include <QStyledItemDelegate>

// Paints one row of the statistics window's category list: the name and the count, the
// progress line of the poems with text (its text, its share and its bar), and the four share
// cells two by two. Every row has the same height.
class CategoryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Where the pieces of a row lie within the row's rectangle.
    struct Geometry {
        QRect firstLine;    // the name on the left, the count on the right
        QRect progressLine; // the progress text on the left, the share on the right
        QRectF track;       // the bar's track, the full width
        QRectF fill;        // the share's part of the bar, never narrower than 4
        QRect metrics[4];   // "Ohne Text", "Ohne Datum" in the first row, the other two below
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    static Geometry geometry(const QRect& row, double percent);
    static int rowHeight();

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
