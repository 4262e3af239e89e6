/*
 * Tests StepwiseLayout, which follows one QTextDocument laid out by PoemTextLayout. For text
 * longer than stepwiseCharacters, giving a width lays out the beginning at once and later blocks
 * over later event-loop turns, emitting laidOutHeightChanged as the laid-out height grows.
 * layOutUpTo lays out everything up to a position at once, a new width starts the steps over, and
 * following another document ends the steps for the first. Separately, long paragraphs get their
 * QTextLayout cache enabled. textOfLines builds the documents, and hasLines tells whether a block
 * has been laid out yet.
 */
#include "editor/PoemTextLayout.h"
#include "editor/StepwiseLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

namespace {

// A text of `lines` lines of some 60 characters with the editor's layout, no margin around it
// (so that the height laid out is the bottom of its last line).
std::unique_ptr<QTextDocument> textOfLines(int lines)
{
    // Setting the layout with the document as parent gives the document ownership of it.
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentLayout(new PoemTextLayout(document.get()));
    document->setDocumentMargin(0);
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text << QStringLiteral("Zeile %1 des langen Gedichts über Wäldern und stillen Dächern").arg(i);
    // Each '\n' becomes a block separator, so every line is its own block.
    QTextCursor(document.get()).insertText(text.join(QLatin1Char('\n')));
    return document;
}

bool hasLines(const QTextBlock& block)
{
    // A block that has not been laid out yet has no lines.
    return block.layout()->lineCount() > 0;
}

} // namespace

class tst_StepwiseLayout : public QObject {
    Q_OBJECT

private slots:
    void longTextIsLaidOutInStepsToItsEnd();
    void newWidthLaysTheTextOutAgainInSteps();
    void layingOutUpToAPlaceTakesTheTextBeforeItAtOnce();
    void shortTextIsLaidOutAtOnce();
    void anotherDocumentEndsTheStepsOfTheFirst();
    void longParagraphsKeepTheirShapes();
};

void tst_StepwiseLayout::longTextIsLaidOutInStepsToItsEnd()
{
    const auto document = textOfLines(6000);
    // Checks the precondition: 6000 lines of about 60 characters are well above the stepwise
    // threshold.
    QVERIFY(document->characterCount() > StepwiseLayout::stepwiseCharacters);
    StepwiseLayout layout;
    QSignalSpy grown(&layout, &StepwiseLayout::laidOutHeightChanged);
    layout.follow(document.get());
    QVERIFY(layout.isStepwise());

    // Given a width, the beginning is laid out at once; the end waits for the steps.
    document->setTextWidth(500);
    QVERIFY(hasLines(document->firstBlock()));
    QVERIFY(!hasLines(document->lastBlock()));
    QVERIFY(!layout.isLaidOut());

    QTRY_VERIFY_WITH_TIMEOUT(layout.isLaidOut(), 60000);
    // More than two height changes show that the text grew over several steps, not at once.
    QVERIFY(grown.count() > 2);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        QVERIFY(hasLines(block));
    // The height laid out is the whole text's.
    QCOMPARE(layout.laidOutHeight(), document->documentLayout()->blockBoundingRect(document->lastBlock()).bottom());
    // With no margin, the laid-out height equals the document's own height.
    QCOMPARE(layout.laidOutHeight(), document->size().height());
}

void tst_StepwiseLayout::newWidthLaysTheTextOutAgainInSteps()
{
    const auto document = textOfLines(6000);
    StepwiseLayout layout;
    layout.follow(document.get());
    document->setTextWidth(500);
    QTRY_VERIFY_WITH_TIMEOUT(layout.isLaidOut(), 60000);
    const double wide = layout.laidOutHeight();

    document->setTextWidth(250);
    // The new width drops the end's lines again, and only the beginning is laid out at once.
    QVERIFY(!hasLines(document->lastBlock()));
    QVERIFY(!layout.isLaidOut());
    QVERIFY(layout.laidOutHeight() < wide);
    QTRY_VERIFY_WITH_TIMEOUT(layout.isLaidOut(), 60000);
    // Narrower, every line is broken once more.
    QVERIFY(layout.laidOutHeight() > 1.5 * wide);
    QCOMPARE(layout.laidOutHeight(), document->size().height());
}

void tst_StepwiseLayout::layingOutUpToAPlaceTakesTheTextBeforeItAtOnce()
{
    const auto document = textOfLines(6000);
    StepwiseLayout layout;
    layout.follow(document.get());
    document->setTextWidth(500);
    const QTextBlock middle = document->findBlockByNumber(3000);
    QVERIFY(!hasLines(middle));

    // Three characters into block 3000, so every block up to and including it must be laid out.
    layout.layOutUpTo(middle.position() + 3);
    for (QTextBlock block = document->begin(); block != middle.next(); block = block.next())
        QVERIFY(hasLines(block));
    QVERIFY(!hasLines(document->lastBlock()));
    QCOMPARE(layout.laidOutHeight(), document->documentLayout()->blockBoundingRect(middle).bottom());
    // The steps go on after layOutUpTo returns.
    QVERIFY(layout.isStepping());
    // The steps go on from there.
    QTRY_VERIFY_WITH_TIMEOUT(layout.isLaidOut(), 60000);
}

void tst_StepwiseLayout::shortTextIsLaidOutAtOnce()
{
    const auto document = textOfLines(50);
    StepwiseLayout layout;
    QSignalSpy grown(&layout, &StepwiseLayout::laidOutHeightChanged);
    layout.follow(document.get());
    QVERIFY(!layout.isStepwise());
    document->setTextWidth(500);
    QVERIFY(layout.isLaidOut());
    QVERIFY(!layout.isStepping());
    // Gives any queued step a chance to run; none may.
    QTest::qWait(50);
    QVERIFY(!layout.isStepping());
    QCOMPARE(grown.count(), 0);
}

void tst_StepwiseLayout::anotherDocumentEndsTheStepsOfTheFirst()
{
    const auto first = textOfLines(6000);
    const auto second = textOfLines(20);
    StepwiseLayout layout;
    layout.follow(first.get());
    first->setTextWidth(500);
    QVERIFY(!hasLines(first->lastBlock()));

    layout.follow(second.get());
    QCOMPARE(layout.document(), second.get());
    // Following a new document resets the laid-out height to 0.
    QCOMPARE(layout.laidOutHeight(), 0.0);
    QVERIFY(!layout.isStepping());
    // No step is taken for the first text any more.
    second->setTextWidth(500);
    QVERIFY(layout.isLaidOut());
    QTest::qWait(100);
    QVERIFY(!layout.isStepping());
}

void tst_StepwiseLayout::longParagraphsKeepTheirShapes()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    // A paragraph of exactly keptShapesCharacters characters between two four-letter ones; only it
    // is expected to keep its cache.
    cursor.insertText(QStringLiteral("kurz\n") + QString(StepwiseLayout::keptShapesCharacters, QLatin1Char('a'))
                      + QStringLiteral("\nkurz"));
    StepwiseLayout layout;
    layout.follow(&document);
    QList<bool> kept;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        kept << block.layout()->cacheEnabled();
    QCOMPARE(kept, (QList<bool>{false, true, false}));

    // A paragraph that grows long keeps its shapes from its change on.
    QTextCursor last(document.lastBlock());
    const int position = last.position();
    last.insertText(QString(StepwiseLayout::keptShapesCharacters, QLatin1Char('b')));
    // Inserting text alone does not enable the cache; keepShapesOfLongParagraphs must be called
    // with the changed range.
    QVERIFY(!document.lastBlock().layout()->cacheEnabled());
    layout.keepShapesOfLongParagraphs(position, position + StepwiseLayout::keptShapesCharacters);
    QVERIFY(document.lastBlock().layout()->cacheEnabled());
    QVERIFY(!document.firstBlock().layout()->cacheEnabled());
}

QTEST_MAIN(tst_StepwiseLayout)
#include "tst_StepwiseLayout.moc"
