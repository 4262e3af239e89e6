#pragma once

#include <QBasicTimer>
#include <QListView>

#include <vector>

// The list of poem cards: a QListView of one column whose cards are of different heights,
// laid out by its own positions rather than by QListView's item layout. Each card is measured
// once (by the delegate, the height kept with the row's entry while the width and the row's
// texts stay), and the cards' places are the running sum of their heights, so that a new list
// of 100,000 poems is laid out by adding up numbers. The cards shown are measured before the
// frame that shows them; the rest follow in slices of a few milliseconds while the rows below
// stand in with the mean height so far; a jump of the scroll bar past them measures the cards
// it shows before they are painted. A card whose row changes in place is measured again, and
// the cards below it move by what its height changed; those shown stay where they are. Cards
// lie one below the other, `spacing()` around each.
class PoemCardList : public QListView {
    Q_OBJECT

public:
    explicit PoemCardList(QWidget* parent = nullptr);

    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // Places the cards anew (the heights known are kept).
    void doItemsLayout() override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles = QList<int>()) override;

    // Rows measured so far (from the top); the others have estimated places.
    int measuredRows() const { return int(m_tops.size()) - 1; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    void scrollContentsBy(int dx, int dy) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

private:
    int rowCount() const;
    // The card's top and height in the content (not scrolled).
    int contentTop(int row) const;
    int rowHeight(int row) const;
    int contentHeight() const;
    // The row at that height of the content (clamped to the rows), -1 without rows.
    int rowAtContentY(int y) const;
    // Measures on from the last measured row until `row` is measured and, past it, until the
    // time allowed is used up; true when every row is measured.
    bool measure(int row, qint64 nanoseconds);
    int estimatedHeight() const;
    // Measures the cards of the part shown now that are not measured yet (and those before
    // them); true when it measured any.
    bool measureShown();
    // Measures the measured cards among these rows again; true when a height changed.
    bool measureAgain(int first, int last);

    // m_tops[i]: the content top of measured row i; the last value is where the next row starts.
    std::vector<int> m_tops{0};
    std::vector<int> m_heights;
    int m_width = -1;
    QBasicTimer m_measuring;
};
