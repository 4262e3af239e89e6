// The list of poem cards lays its cards out by their measured heights, one below the other,
// measures each card once while the poem stays as it was, and is read and moved through the
// way a list view is (places, hits, scrolling, arrow keys).
#include "LibraryTestArchive.h"

#include "library/PoemCardDelegate.h"
#include "library/PoemCardList.h"
#include "library/PoemListModel.h"

#include <QScrollBar>
#include <QtTest>

class PoemCardListTest : public QObject {
    Q_OBJECT

private slots:
    void cardsLieOneBelowTheOther();
    void aNewListOfTheSamePoemsMeasuresNothing();
    void scrollingAndKeys();
    void aJumpShowsTheCardsAtTheirOwnHeights();
    void aPoemChangedInPlaceResizesItsCard();
};

namespace {

// The card delegate, counting the cards it measures.
class CountingDelegate : public PoemCardDelegate {
public:
    using PoemCardDelegate::PoemCardDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++measured;
        return PoemCardDelegate::sizeHint(option, index);
    }
    mutable int measured = 0;
};

struct ShownList {
    LibraryTestArchive archive;
    QList<Poem*> poems;
    std::unique_ptr<LibraryController> library;
    PoemListModel model;
    PoemCardList view;
    CountingDelegate* delegate = nullptr;

    explicit ShownList(int count)
    {
        const QString longText = QStringLiteral("Abendlicht über der Brücke, die Schwalben fliegen tief ").repeated(3);
        for (int i = 0; i < count; ++i) {
            poems << archive.add({.title = i % 3 ? QStringLiteral("Gedicht %1").arg(i)
                                                 : QStringLiteral("Ein langer Titel, der zwei Zeilen braucht, %1").arg(i),
                                  .text = i % 2 ? QStringLiteral("kurz") : longText,
                                  .changedMinutesAgo = 1 + i});
        }
        archive.save();
        library = archive.controller();
        library->reloadRows();
        view.resize(360, 600);
        view.setSpacing(5);
        delegate = new CountingDelegate(&view);
        view.setItemDelegate(delegate);
        view.setModel(&model);
        model.setRows(library->rows());
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            qFatal("list not shown");
        view.doItemsLayout();
    }
};

} // namespace

void PoemCardListTest::cardsLieOneBelowTheOther()
{
    ShownList shown(300);
    PoemCardList& view = shown.view;
    QTRY_COMPARE(view.measuredRows(), 300); // the cards below the first screen follow
    const QStyleOptionViewItem option;
    int bottom = -1;
    QSet<int> heights;
    for (int row = 0; row < 300; ++row) {
        const QModelIndex index = shown.model.index(row);
        const QRect rect = view.visualRect(index);
        QCOMPARE(rect.height(), shown.delegate->sizeHint(option, index).height());
        QCOMPARE(rect.left(), view.spacing());
        QCOMPARE(rect.width(), view.viewport()->width() - 2 * view.spacing());
        QCOMPARE(rect.top(), row == 0 ? view.spacing() : bottom + 1 + 2 * view.spacing());
        bottom = rect.bottom();
        heights.insert(rect.height());
        if (view.viewport()->rect().contains(rect.center()))
            QCOMPARE(view.indexAt(rect.center()), index);
    }
    QVERIFY(heights.size() >= 3); // one- and two-line titles and excerpts
    // The gap between two cards is no card; the list scrolls to the last card's end.
    const QRect first = view.visualRect(shown.model.index(0));
    QVERIFY(!view.indexAt(QPoint(first.center().x(), first.bottom() + view.spacing())).isValid());
    QCOMPARE(view.verticalScrollBar()->maximum(), bottom + view.spacing() + 1 - view.viewport()->height());
}

void PoemCardListTest::aNewListOfTheSamePoemsMeasuresNothing()
{
    ShownList shown(200);
    PoemCardList& view = shown.view;
    QTRY_COMPARE(view.measuredRows(), 200);
    const int measured = shown.delegate->measured;
    const int total = view.verticalScrollBar()->maximum();

    // A search, then back to every poem: the heights are known.
    shown.library->setSearchText(QStringLiteral("Titel"));
    shown.model.setRows(shown.library->rows());
    view.doItemsLayout();
    shown.library->setSearchText(QString());
    shown.model.setRows(shown.library->rows());
    view.doItemsLayout();
    QCOMPARE(view.measuredRows(), 200);
    QCOMPARE(shown.delegate->measured, measured);
    QCOMPARE(view.verticalScrollBar()->maximum(), total);

    // A changed poem is measured anew, and its card takes its new height.
    Poem* poem = shown.poems[1]; // a short title and a short text
    const auto rowOf = [&] {
        const QList<PoemSearchIndex::Entry*>& entries = shown.library->rows().entries();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries[i]->poem == poem)
                return int(i);
        }
        return -1;
    };
    const int before = view.visualRect(shown.model.index(rowOf())).height();
    poem->setTitle(QStringLiteral("Ein nun sehr viel längerer Titel, der gewiss zwei Zeilen braucht"));
    shown.archive.save();
    shown.library->reloadRows();
    shown.model.setRows(shown.library->rows());
    view.doItemsLayout();
    QCOMPARE(shown.delegate->measured, measured + 1);
    QVERIFY(view.visualRect(shown.model.index(rowOf())).height() > before);

    // Another width, other line breaks: every card is measured again.
    view.resize(520, 600);
    QTRY_COMPARE(view.measuredRows(), 200);
    QVERIFY(shown.delegate->measured >= measured + 1 + 200);
}

void PoemCardListTest::scrollingAndKeys()
{
    ShownList shown(400);
    PoemCardList& view = shown.view;
    view.setFocus();

    // A row far below the cards measured so far is placed exactly and shown in the middle.
    const QModelIndex far = shown.model.index(350);
    view.scrollTo(far, QAbstractItemView::PositionAtCenter);
    const QRect rect = view.visualRect(far);
    QVERIFY(view.viewport()->rect().contains(rect));
    QVERIFY(qAbs(rect.center().y() - view.viewport()->rect().center().y()) <= 1);
    QCOMPARE(view.indexAt(rect.center()), far);

    // The arrows move the current row one card at a time, End and Home to the ends, and the
    // current card is brought into view.
    view.scrollToTop();
    view.selectionModel()->setCurrentIndex(shown.model.index(0), QItemSelectionModel::NoUpdate);
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(view.currentIndex().row(), 2);
    QTest::keyClick(&view, Qt::Key_Up);
    QCOMPARE(view.currentIndex().row(), 1);
    QTest::keyClick(&view, Qt::Key_End);
    QCOMPARE(view.currentIndex().row(), 399);
    QVERIFY(view.viewport()->rect().contains(view.visualRect(view.currentIndex())));
    QTest::keyClick(&view, Qt::Key_PageUp);
    QVERIFY(view.currentIndex().row() < 399 && view.currentIndex().row() > 380);
    QTest::keyClick(&view, Qt::Key_Home);
    QCOMPARE(view.currentIndex().row(), 0);
    QCOMPARE(view.verticalScrollBar()->value(), 0);

    // A click on a card makes it current.
    const QRect third = view.visualRect(shown.model.index(2));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, third.center());
    QCOMPARE(view.currentIndex().row(), 2);
}

// A drag of the scroll bar far past the cards measured so far shows the cards there at their
// own heights in the first frame, one below the other, not at the mean height until the
// measuring reaches them.
void PoemCardListTest::aJumpShowsTheCardsAtTheirOwnHeights()
{
    const int count = 12000;
    ShownList shown(count);
    PoemCardList& view = shown.view;
    // Another width: the cards are measured anew, the first screen and as many as a few
    // milliseconds allow at once, the rest later. The drag goes to the end, past all of those.
    view.resize(520, 600);
    const int measuredBefore = view.measuredRows();
    QVERIFY2(measuredBefore < count - 20, qPrintable(QStringLiteral("%1 measured at once").arg(measuredBefore)));

    QScrollBar* bar = view.verticalScrollBar();
    bar->setSliderDown(true);
    bar->setSliderPosition(bar->maximum());
    bar->setSliderDown(false);
    const QStyleOptionViewItem option;
    QList<int> shownRows;
    int bottom = 0;
    for (int row = 0; row < count; ++row) {
        const QModelIndex index = shown.model.index(row);
        const QRect rect = view.visualRect(index);
        if (!rect.intersects(view.viewport()->rect()))
            continue;
        QVERIFY2(row < view.measuredRows(), qPrintable(QStringLiteral("row %1 not measured").arg(row)));
        QCOMPARE(rect.height(), shown.delegate->sizeHint(option, index).height());
        if (!shownRows.isEmpty())
            QCOMPARE(rect.top(), bottom + 1 + 2 * view.spacing());
        bottom = rect.bottom();
        shownRows << row;
    }
    QVERIFY(shownRows.size() >= 3);
    QVERIFY(shownRows.first() >= measuredBefore);
    // What is painted is what the places say.
    const QModelIndex middle = shown.model.index(shownRows[shownRows.size() / 2]);
    QCOMPARE(view.indexAt(view.visualRect(middle).center()), middle);
    view.viewport()->grab();
    QCOMPARE(view.visualRect(middle).height(), shown.delegate->sizeHint(option, middle).height());
}

// A poem of the list whose text grows without the list being made anew (its typed text written):
// its card shows the text at its new height, the cards below move down, and the cards shown
// stay where they are on screen.
void PoemCardListTest::aPoemChangedInPlaceResizesItsCard()
{
    ShownList shown(60);
    PoemCardList& view = shown.view;
    QObject::connect(shown.library.get(), &LibraryController::rowsChanged, &shown.model, &PoemListModel::showChangedRows);
    QTRY_COMPARE(view.measuredRows(), 60);
    Poem* poem = shown.poems[1]; // a short title and a short text
    int changed = -1;
    for (int i = 0; i < 60; ++i) {
        if (shown.library->rows().entries()[i]->poem == poem)
            changed = i;
    }
    QVERIFY(changed >= 0 && changed < 20);
    view.scrollTo(shown.model.index(40), QAbstractItemView::PositionAtTop);
    const QModelIndex shownCard = view.indexAt(QPoint(view.viewport()->width() / 2, view.viewport()->height() / 2));
    QVERIFY(shownCard.isValid() && shownCard.row() > changed);
    const QRect shownBefore = view.visualRect(shownCard);
    const int heightBefore = view.visualRect(shown.model.index(changed)).height();
    const int maximumBefore = view.verticalScrollBar()->maximum();
    const quint64 revision = shown.library->rowsRevision();

    const QString text = QStringLiteral("Der Nachtzug fährt durch Felder, an Höfen vorbei und über die Brücke am Fluss");
    poem->setText(text);
    shown.archive.save();
    const QModelIndex card = shown.model.index(changed);
    QTRY_COMPARE(card.data(PoemListModel::ExcerptRole).toString(), text);
    const QStyleOptionViewItem option;
    const int grown = view.visualRect(card).height() - heightBefore;
    QVERIFY(grown > 0);
    QCOMPARE(view.visualRect(card).height(), shown.delegate->sizeHint(option, card).height());
    QCOMPARE(view.visualRect(shown.model.index(changed + 1)).top(), view.visualRect(card).bottom() + 1 + 2 * view.spacing());
    QCOMPARE(view.verticalScrollBar()->maximum(), maximumBefore + grown);
    QCOMPARE(view.visualRect(shownCard), shownBefore);
    QCOMPARE(shown.library->rowsRevision(), revision);
}

QTEST_MAIN(PoemCardListTest)
#include "tst_PoemCardList.moc"
