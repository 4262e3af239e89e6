// The poem card with titles, excerpts and categories of any length: it measures and draws a
// bounded part, and a card of a huge title is as tall as any two-line card.
#include "LibraryTestArchive.h"

#include "library/PoemCardDelegate.h"
#include "library/PoemListModel.h"

#include <QListView>
#include <QPixmap>
#include <QtTest>

class PoemCardDelegateTest : public QObject {
    Q_OBJECT

private slots:
    void hugeValuesGiveAnOrdinaryCard();
};

void PoemCardDelegateTest::hugeValuesGiveAnOrdinaryCard()
{
    const QString longLine = QStringLiteral("Abendlicht über der Brücke ").repeated(20);
    const QString huge = QStringLiteral("Zeile; mit \"Quote\n").repeated(200000); // 7 MB
    LibraryTestArchive archive;
    archive.add({.title = huge, .text = huge, .category = huge, .changedMinutesAgo = 1});
    archive.add({.title = longLine, .text = longLine, .category = QStringLiteral("Natur"), .changedMinutesAgo = 2});
    archive.add({.title = QStringLiteral("Kurz"), .text = QStringLiteral("kurz"), .changedMinutesAgo = 3});
    archive.save();
    auto library = archive.controller();
    library->reloadRows();

    QListView view;
    view.resize(420, 600);
    PoemListModel model;
    auto* delegate = new PoemCardDelegate(&view);
    view.setItemDelegate(delegate);
    view.setModel(&model);
    model.setRows(library->rows());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QStyleOptionViewItem option;
    const QSize hugeCard = delegate->sizeHint(option, model.index(0));
    QCOMPARE(hugeCard, delegate->sizeHint(option, model.index(1))); // two title and two excerpt lines
    QVERIFY(hugeCard.height() > delegate->sizeHint(option, model.index(2)).height());

    // Painted as a person sees it; the row keeps the whole title.
    QPixmap frame(view.viewport()->size());
    view.viewport()->render(&frame);
    QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString().size(), huge.size() - 1); // trimmed
    QCOMPARE(model.data(model.index(0), PoemListModel::CategoryRole).toString(), huge.trimmed());
}

QTEST_MAIN(PoemCardDelegateTest)
#include "tst_PoemCardDelegate.moc"
