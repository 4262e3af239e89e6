/*
 * Lays out a one-column list of cards of differing heights by its own arithmetic instead of
 * QListView's item layout. m_tops holds the running content tops of the rows measured so far and
 * m_heights holds their heights. Rows past the measured ones get places extrapolated from the mean
 * slot so far, so positions, hit tests and the scroll range always have a value. doItemsLayout
 * starts a fresh measurement at the current width: it measures the first screen at once and the
 * rest in timer slices. Scrolling, resizing, cursor moves and scrollTo measure ahead when they
 * reach unmeasured rows, and updateGeometries resets the scroll range after places change.
 */
#include "library/PoemCardList.h"

#include "library/PoemListModel.h"

#include <QAbstractItemDelegate>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// What the frame that shows a new list may spend on measuring cards beyond the ones it
// shows, and what each later slice spends.
constexpr qint64 kFirstMeasureNanoseconds = 4'000'000;
constexpr qint64 kSliceNanoseconds = 6'000'000;

} // namespace

PoemCardList::PoemCardList(QWidget* parent)
    : QListView(parent)
{
    setUniformItemSizes(false);
    // The scroll bar value is then the content offset in pixels, which verticalOffset and all the
    // contentTop arithmetic rely on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

int PoemCardList::rowCount() const
{
    // Without a model there are no rows, so every caller sees an empty list.
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int PoemCardList::estimatedHeight() const
{
    // With nothing measured yet, 100 pixels stand in for a card.
    if (m_heights.empty())
        return 100;
    // The mean slot (card plus the 2·spacing() gap) minus the gap. Example: 10 rows measured
    // ending at 1000 with spacing 4 give 1000/10 − 8 = 92.
    return int((m_tops.back() / qint64(m_heights.size())) - 2 * spacing());
}

int PoemCardList::contentTop(int row) const
{
    const int measured = measuredRows();
    // A row up to measuredRows() has an exact top (row == measuredRows() is where the next row
    // would begin); later rows are extrapolated by whole estimated slots. Example: 10 rows
    // measured ending at 1000, estimate 92, spacing 4: row 15 starts at 1000 + 5·100 = 1500.
    if (row <= measured)
        return m_tops[size_t(row)];
    return m_tops.back() + (row - measured) * (estimatedHeight() + 2 * spacing());
}

int PoemCardList::rowHeight(int row) const
{
    return row < measuredRows() ? m_heights[size_t(row)] : estimatedHeight();
}

int PoemCardList::contentHeight() const
{
    // The top of the row after the last, so the total includes the gap after the last card and is
    // an estimate while rows remain unmeasured.
    return contentTop(rowCount());
}

int PoemCardList::rowAtContentY(int y) const
{
    const int rows = rowCount();
    if (rows == 0)
        return -1;
    // Inside the measured part, or when everything is measured, the exact tops are searched:
    // upper_bound minus one is the last row starting at or above y, and a y past the end clamps to
    // the last row.
    if (y < m_tops.back() || measuredRows() == rows) {
        const auto it = std::upper_bound(m_tops.begin(), m_tops.end(), y);
        return std::clamp(int(it - m_tops.begin()) - 1, 0, rows - 1);
    }
    // Past the measured part the row is counted in estimated slots; max(1, …) keeps a zero slot
    // from dividing by zero.
    const int slot = estimatedHeight() + 2 * spacing();
    return std::clamp(measuredRows() + (y - m_tops.back()) / std::max(1, slot), 0, rows - 1);
}

bool PoemCardList::measure(int row, qint64 nanoseconds)
{
    const int rows = rowCount();
    if (measuredRows() >= rows)
        return true;
    // Heights measured before (kept with the rows' entries) cost a look-up: only the
    // measuring of new ones counts against the time allowed.
    const auto* cards = qobject_cast<const PoemListModel*>(model());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Heights are measured and cached per viewport width, so a different width measures anew.
    const int width = viewport()->width();
    const int gaps = 2 * spacing();
    // Room for all rows up front keeps the vectors from reallocating inside the loop.
    m_tops.reserve(size_t(rows) + 1);
    m_heights.reserve(size_t(rows));
    QElapsedTimer clock;
    clock.start();
    int measuredNow = 0;
    // Always continues from the first unmeasured row, so the measured rows stay a contiguous
    // prefix from the top.
    for (int next = measuredRows(); next < rows; ++next) {
        int height = cards ? cards->cardHeight(next, width) : 0;
        if (!height) {
            // Rows up to `row` are measured whatever the time. Past it, the clock is read only at
            // every 16th new measurement, before making it. With a budget of 0 this stops after up
            // to 15 new rows past `row`, plus any number whose heights were cached.
            if (next > row && ++measuredNow % 16 == 0 && clock.nsecsElapsed() >= nanoseconds)
                return false;
            const QModelIndex index = model()->index(next, modelColumn(), rootIndex());
            // Measured by the delegate with the view's own style option, as it would be painted.
            height = itemDelegateForIndex(index)->sizeHint(option, index).height();
            if (cards)
                cards->keepCardHeight(next, width, height);
        }
        m_heights.push_back(height);
        // Each new top is the previous top plus the card's height and the gaps above and below it.
        m_tops.push_back(m_tops.back() + height + gaps);
    }
    return true;
}

void PoemCardList::doItemsLayout()
{
    // Back to no measured rows; at an unchanged width the model's cached heights make measuring
    // again mostly look-ups.
    m_tops.assign(1, 0);
    m_heights.clear();
    // Remembered so resizeEvent and measureAgain can tell when the width changed.
    m_width = viewport()->width();
    if (model()) {
        // The cards of the first screen and then as many as a few milliseconds allow (all of
        // them when their heights are known); the rest in slices after the frame.
        const int firstScreen = rowAtContentY(verticalScrollBar()->value() + viewport()->height());
        // When rows remain, a zero-interval QBasicTimer fires once the event loop has handled
        // pending events, so timerEvent measures the rest after this frame.
        if (measure(std::max(0, firstScreen), kFirstMeasureNanoseconds))
            m_measuring.stop();
        else
            m_measuring.start(0, this);
    }
    // QAbstractItemView's, skipping QListView's own item layout.
    QAbstractItemView::doItemsLayout();
}

void PoemCardList::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // A change of the selection leaves every height as it is.
    const bool heightsMayChange = roles != QList<int>{PoemListModel::IsSelectedRole};
    // Invalid corners measure nothing but are still passed on to the base class.
    if (heightsMayChange && topLeft.isValid() && bottomRight.isValid() && measureAgain(topLeft.row(), bottomRight.row())) {
        updateGeometries();
        viewport()->update();
    }
    // Not QListView's: it would lay every card out again after each change.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

bool PoemCardList::measureAgain(int first, int last)
{
    const int width = viewport()->width();
    if (width != m_width || !model())
        return false; // a layout at the new width is on its way
    // Unmeasured rows get their heights when measure reaches them, so only the measured prefix is
    // checked again.
    last = std::min(last, measuredRows() - 1);
    const auto* cards = qobject_cast<const PoemListModel*>(model());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int changedFrom = -1;
    // A negative first starts at row 0; a range wholly past the measured rows leaves the loop
    // empty.
    for (int row = std::max(0, first); row <= last; ++row) {
        int height = cards ? cards->cardHeight(row, width) : 0;
        if (!height) {
            const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
            height = itemDelegateForIndex(index)->sizeHint(option, index).height();
            if (cards)
                cards->keepCardHeight(row, width, height);
        }
        if (height != m_heights[size_t(row)]) {
            m_heights[size_t(row)] = height;
            // The first changed row is where the tops must be recomputed from.
            if (changedFrom < 0)
                changedFrom = row;
        }
    }
    if (changedFrom < 0)
        return false;
    // A card above those shown that grows or shrinks moves nothing on screen.
    const int value = verticalScrollBar()->value();
    const int firstShown = rowAtContentY(value);
    const int offsetInRow = value - contentTop(std::max(0, firstShown));
    const int gaps = 2 * spacing();
    // m_tops has one entry more than m_heights, so row + 1 is always in range.
    for (size_t row = size_t(changedFrom); row < m_heights.size(); ++row)
        m_tops[row + 1] = m_tops[row] + m_heights[row] + gaps;
    // Only a change above the first shown row shifts the scroll value; for a change at or below it
    // the value stays.
    if (firstShown > changedFrom) {
        updateGeometries();
        verticalScrollBar()->setValue(contentTop(firstShown) + offsetInRow);
    }
    return true;
}

void PoemCardList::timerEvent(QTimerEvent* event)
{
    // Only the measuring timer is handled here; other timers keep QListView's handling.
    if (event->timerId() != m_measuring.timerId()) {
        QListView::timerEvent(event);
        return;
    }
    // The rows above the first one shown keep their places: what is shown does not move.
    const int value = verticalScrollBar()->value();
    const int firstShown = rowAtContentY(value);
    const int offsetInRow = value - contentTop(std::max(0, firstShown));
    // Row 0 is always measured by now, so the slice is bound by time alone; the timer stops once
    // every row is measured.
    if (measure(0, kSliceNanoseconds))
        m_measuring.stop();
    updateGeometries();
    // -1 means there are no rows, so there is nothing to keep in place.
    if (firstShown >= 0)
        verticalScrollBar()->setValue(contentTop(firstShown) + offsetInRow);
    viewport()->update();
}

void PoemCardList::updateGeometries()
{
    QScrollBar* bar = verticalScrollBar();
    const int height = viewport()->height();
    // 20 pixels per arrow step and one viewport per page.
    bar->setSingleStep(20);
    bar->setPageStep(height);
    // The range ends where the content bottom meets the viewport bottom; content shorter than the
    // viewport gives 0.
    bar->setRange(0, std::max(0, contentHeight() - height));
    // Cards always span the viewport width, so there is no horizontal scrolling.
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

void PoemCardList::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
    if (viewport()->width() != m_width) {
        doItemsLayout(); // other widths, other line breaks
    } else {
        // Same width but perhaps a taller viewport: newly revealed rows are measured before the
        // range is set.
        measureShown();
        updateGeometries();
    }
}

bool PoemCardList::measureShown()
{
    const int rows = rowCount();
    // Content y of the viewport's bottom edge.
    const int bottom = verticalOffset() + viewport()->height();
    bool measured = false;
    // Each card measured takes the place of an estimated one, which moves what lies further
    // down: on until the cards measured reach below the part shown.
    while (measuredRows() < rows && m_tops.back() <= bottom) {
        // Each pass measures through the row estimated at the bottom plus up to 15 beyond it. As
        // those replace estimates, the row at the bottom changes, so the loop repeats.
        measure(rowAtContentY(bottom), 0);
        measured = true;
    }
    return measured;
}

QRect PoemCardList::visualRect(const QModelIndex& index) const
{
    // Only rows of this view's root and column, within the row count, have a rectangle; any other
    // index gets an empty QRect.
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != modelColumn() || index.row() >= rowCount())
        return QRect();
    const int s = spacing();
    // The card is inset by spacing() on the left, right and top of its slot, and its content top
    // is shifted by the scroll value into viewport coordinates.
    return QRect(s, contentTop(index.row()) + s - verticalOffset(), std::max(0, viewport()->width() - 2 * s),
                 rowHeight(index.row()));
}

QModelIndex PoemCardList::indexAt(const QPoint& point) const
{
    // rowAtContentY clamps, so a point below the last card finds the last row. That point, like
    // one in a gap between cards, then fails the rectangle test.
    const int row = rowAtContentY(point.y() + verticalOffset());
    if (row < 0)
        return QModelIndex();
    const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
    return visualRect(index).contains(point) ? index : QModelIndex();
}

void PoemCardList::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.row() >= rowCount())
        return;
    if (index.row() >= measuredRows())
        measure(index.row(), 0); // its place must be exact
    updateGeometries();
    // Widened by spacing() above and below so the gaps around the card come into view too.
    const QRect rect = visualRect(index).adjusted(0, -spacing(), 0, spacing());
    const int height = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    int value = bar->value();
    switch (hint) {
    case EnsureVisible:
        // A card above the view, or taller than it, is aligned at the top; one running off the
        // bottom is aligned at the bottom; otherwise the value stays.
        if (rect.top() < 0 || rect.height() > height)
            value += rect.top();
        else if (rect.bottom() >= height)
            value += rect.bottom() - height + 1;
        break;
    case PositionAtTop:
        value += rect.top();
        break;
    case PositionAtBottom:
        value += rect.bottom() - height + 1;
        break;
    case PositionAtCenter:
        value += rect.center().y() - height / 2;
        break;
    }
    // QScrollBar clamps the value to its range.
    bar->setValue(value);
}

void PoemCardList::paintEvent(QPaintEvent* event)
{
    const int rows = rowCount();
    if (rows == 0)
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect area = event->rect();
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus();
    // Painting starts at the row under the top of the dirty area and stops at the first card
    // starting below it.
    for (int row = rowAtContentY(area.top() + verticalOffset()); row >= 0 && row < rows; ++row) {
        const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
        option.rect = visualRect(index);
        if (option.rect.top() > area.bottom())
            break;
        if (!option.rect.intersects(area))
            continue;
        // Set afresh for each card so focus and selection do not carry over to the next.
        option.state = QStyle::State_Enabled;
        if (focused && index == current)
            option.state |= QStyle::State_HasFocus;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

QModelIndex PoemCardList::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int rows = rowCount();
    if (rows == 0)
        return QModelIndex();
    const QModelIndex current = currentIndex();
    // Without a current index any move goes to the first row.
    if (!current.isValid())
        return model()->index(0, modelColumn(), rootIndex());
    int row = current.row();
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        row = std::max(0, row - 1);
        break;
    case MoveDown:
    case MoveNext:
        row = std::min(rows - 1, row + 1);
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MovePageUp:
        // One viewport height above the current card's top, clamped at the content top.
        row = rowAtContentY(std::max(0, contentTop(row) - viewport()->height()));
        break;
    case MovePageDown:
        // Rows up to 64 below are measured first, so the page lands by exact places as far as
        // those reach.
        measure(std::min(rows - 1, row + 64), 0);
        row = rowAtContentY(contentTop(row) + viewport()->height());
        break;
    case MoveLeft:
    // Cards lie in one column: left and right keep the row.
    case MoveRight:
        break;
    }
    return model()->index(row, modelColumn(), rootIndex());
}

int PoemCardList::horizontalOffset() const
{
    return 0;
}

int PoemCardList::verticalOffset() const
{
    return verticalScrollBar()->value();
}

void PoemCardList::scrollContentsBy(int dx, int dy)
{
    // A jump of the scroll bar past the cards measured so far: the cards about to be shown are
    // measured before the frame that shows them, as those of the first screen are.
    if (measureShown()) {
        updateGeometries();
        viewport()->update();
        return;
    }
    // Otherwise the pixels already drawn are shifted and only the uncovered strip is repainted.
    viewport()->scroll(dx, dy);
}

void PoemCardList::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel() || rowCount() == 0)
        return;
    const QRect area = rect.normalized();
    // Rows under the rectangle's top and bottom, clamped to the rows, so a rubber band past the
    // end selects through the last row.
    const int first = rowAtContentY(area.top() + verticalOffset());
    const int last = rowAtContentY(area.bottom() + verticalOffset());
    selectionModel()->select(
        QItemSelection(model()->index(first, modelColumn(), rootIndex()), model()->index(last, modelColumn(), rootIndex())),
        command);
}

QRegion PoemCardList::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const QRect shown = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        // Only rows of the range that lie in the shown part get rectangles; a range wholly outside
        // the view leaves first above last and adds nothing.
        const int first = std::max(range.top(), rowAtContentY(verticalOffset()));
        const int last = std::min(range.bottom(), rowAtContentY(verticalOffset() + shown.height()));
        for (int row = first; row >= 0 && row <= last; ++row)
            region += visualRect(model()->index(row, modelColumn(), rootIndex()));
    }
    return region;
}
