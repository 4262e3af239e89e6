#pragma once

#include <QHash>
#include <QStyledItemDelegate>

#include <vector>

class DuplicateListModel;
struct DuplicatePoemSnapshot;

// Paints the rows of the duplicate check's list: a section title, a group of equal titles (its
// title, then one line per poem) or a pair of similar titles (its similarity, then its two
// poems). A poem line sets its pieces side by side, 8 apart; when they do not fit, the title
// and the category share the room that is left and wrap to at most two lines each.
class DuplicateRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // One piece of a poem line as laid out: where it lies and on how many lines.
    struct Piece {
        QString text;
        QRect rect;
        int lines = 1;
    };

    explicit DuplicateRowDelegate(const DuplicateListModel& model, QObject* parent = nullptr);

    // The pieces of one poem line (as DuplicateListModel::poemLine gives them) at the top left
    // of `area`, within its width.
    QList<Piece> layoutPoemLine(const QStringList& pieces, const QRect& area) const;
    // The height of a poem's line at that width, as layoutPoemLine() lays it out, worked out
    // without making its pieces.
    int poemLineHeight(const DuplicatePoemSnapshot& poem, int width) const;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // Widths of texts in a font from cached widths of their characters: a row's height is
    // worked out for every row when the list lays itself out, and shaping every text of
    // thousands of rows would hold the window up.
    class Widths {
    public:
        explicit Widths(const QFont& font);
        // Whole points, rounded up, as a piece takes them.
        int of(const QString& text) const;

    private:
        QFontMetricsF m_metrics;
        mutable std::vector<qreal> m_common; // below U+3000; negative: not measured yet
        mutable QHash<char16_t, qreal> m_others;
    };

    const DuplicateListModel& m_model;
    Widths m_titleWidths;
    Widths m_detailWidths;
    int m_bulletWidth;
    int m_noTextWidth;
};
