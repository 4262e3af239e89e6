// The poem card with titles, excerpts and categories of any length: it measures and draws a
// bounded part, and a card of a huge title is as tall as any two-line card.
#include "LibraryTestArchive.h"

#include "app/RobotoFont.h"
#include "library/PoemCardDelegate.h"
#include "library/PoemListModel.h"
#include "widgets/ShownText.h"

#include <QRandomGenerator>

#include <QListView>
#include <QPixmap>
#include <QScrollBar>
#include <QtTest>

class PoemCardDelegateTest : public QObject {
    Q_OBJECT

private slots:
    void hugeValuesGiveAnOrdinaryCard();
    void cardHeightsFollowTheExactWidths();
    void layingOutTheListMakesNoRows();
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

// A card's title and excerpt take one line or two by their exact widths in the card's fonts,
// though the list judges most of them from the widths of single characters and makes no row
// for that: texts of every length around the edge of the line, kerned pairs ("Te", "AV",
// "Wa") and letters with accents among them.
void PoemCardDelegateTest::cardHeightsFollowTheExactWidths()
{
    const QStringList words{
        QStringLiteral("Te"),      QStringLiteral("AVo"),    QStringLiteral("Wald"),   QStringLiteral("über"),
        QStringLiteral("Brücke"),  QStringLiteral("Licht,"), QStringLiteral("fiel"),   QStringLiteral("Yves"),
        QStringLiteral("mmm"),     QStringLiteral("iiiii"),  QStringLiteral("Straße"), QStringLiteral("Œuvre"),
        QStringLiteral("„Worte“"), QStringLiteral("W"),      QStringLiteral("a"),      QStringLiteral("Ähre")};
    QRandomGenerator random(7);
    const auto text = [&](int minLength, int maxLength) {
        const int length = random.bounded(minLength, maxLength + 1);
        QString t;
        while (t.size() < length)
            t += (t.isEmpty()             ? QString()
                      : random.bounded(4) ? QStringLiteral(" ")
                                          : QStringLiteral("\n  "))
                + words[random.bounded(int(words.size()))];
        return t;
    };
    LibraryTestArchive archive;
    archive.add({.title = QStringLiteral("Kurz"), .text = QStringLiteral("kurz"), .changedMinutesAgo = 1});
    for (int i = 0; i < 400; ++i)
        archive.add({.title = text(10, 70), .text = i % 5 ? text(15, 90) : text(100, 400), .changedMinutesAgo = 2 + i});
    archive.save();
    auto library = archive.controller();
    library->reloadRows();

    QListView view;
    view.resize(420, 600);
    view.setSpacing(5);
    PoemListModel model;
    auto* delegate = new PoemCardDelegate(&view);
    view.setItemDelegate(delegate);
    view.setModel(&model);
    model.setRows(library->rows());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const int textWidth = view.viewport()->width() - 2 * view.spacing() - 2 * PoemCardDelegate::padding;
    const QFontMetrics titleMetrics(RobotoFont::font(16, QFont::Medium));
    const QFontMetrics excerptMetrics(RobotoFont::font(13));
    const auto lines = [&](const QFontMetrics& metrics, const QString& shown) {
        return metrics.horizontalAdvance(ShownText::prefix(shown)) <= textWidth ? 1 : 2;
    };
    const QStyleOptionViewItem option;
    const int base = delegate->sizeHint(option, model.index(0)).height();
    int twoLineTitles = 0;
    int twoLineExcerpts = 0;
    for (int row = 1; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        const int height = delegate->sizeHint(option, index).height(); // before the row is made
        const int titleLines = lines(titleMetrics, index.data(Qt::DisplayRole).toString());
        const int excerptLines = lines(excerptMetrics, index.data(PoemListModel::ExcerptRole).toString());
        twoLineTitles += titleLines - 1;
        twoLineExcerpts += excerptLines - 1;
        QCOMPARE(height,
                 base + (titleLines - 1) * titleMetrics.lineSpacing() + (excerptLines - 1) * excerptMetrics.lineSpacing());
        QCOMPARE(delegate->sizeHint(option, index).height(), height); // the same once the row is made
    }
    // Both kinds of each are met.
    QVERIFY(twoLineTitles > 20 && twoLineTitles < 380);
    QVERIFY(twoLineExcerpts > 20 && twoLineExcerpts < 380);
}

// The list asks for the height of every card when it lays out; the cards are measured without
// making their rows (excerpt, date text, identity), which only the painted cards need.
void PoemCardDelegateTest::layingOutTheListMakesNoRows()
{
    LibraryTestArchive archive;
    const QString text = QStringLiteral("Abendlicht über der Brücke, die Schwalben fliegen tief\n").repeated(6);
    for (int i = 0; i < 3000; ++i)
        archive.add({.title = QStringLiteral("Gedicht %1").arg(i), .text = text, .changedMinutesAgo = 1 + i});
    archive.save();
    auto library = archive.controller();
    library->reloadRows();

    QListView view;
    view.resize(420, 600);
    view.setLayoutMode(QListView::Batched);
    view.setBatchSize(200);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    PoemListModel model;
    view.setItemDelegate(new PoemCardDelegate(&view));
    view.setModel(&model);
    model.setRows(library->rows());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Every card measured, the last ones too: the batches of the layout run on.
    QTRY_VERIFY(view.verticalScrollBar()->maximum() > 3000 * 60);
    QPixmap frame(view.viewport()->size());
    view.viewport()->render(&frame);

    QVERIFY(model.cardMeasure(0).excerptMade); // painted
    int made = 0;
    for (int row = 0; row < model.rowCount(); ++row)
        made += model.cardMeasure(row).excerptMade ? 1 : 0;
    QVERIFY2(made < 50, qPrintable(QString::number(made)));
}

QTEST_MAIN(PoemCardDelegateTest)
#include "tst_PoemCardDelegate.moc"
