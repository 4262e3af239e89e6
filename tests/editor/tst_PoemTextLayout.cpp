/*
 * Checks that PoemTextLayout gives the same results as Qt's own document layout, and that
 * ParagraphHeights keeps correct sums. Pair builds two documents from the same HTML with identical
 * settings that differ only in the layout. compare then matches the sizes, every block and line, a
 * grid of hit tests and a pixel drawing with caret and selection. Data rows cover fixed content
 * and edits applied to both documents. Two further tests check that a long text is laid out only
 * at its start until marked dirty, and that ParagraphHeights agrees with a plain vector over 400
 * random replacements.
 */
#include "editor/ParagraphHeights.h"
#include "editor/PoemTextLayout.h"
#include "editor/PointPictureHandler.h"
#include "editor/RichPoemTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <functional>
#include <memory>

using Edit = std::function<void(QTextDocument&)>;
// Registers the function type with Qt's meta-type system, which QTest::addColumn<Edit> and QFETCH
// need in order to carry one change per data row.
Q_DECLARE_METATYPE(Edit)

namespace {

// Resource name under which both documents hold the same 40 by 30 picture, so img tags in the test
// HTML resolve to it in both.
const QString picture = QStringLiteral("quill://bild");

// The same text twice: laid out by Qt's own layout and by ours, both as the editor lays out
// (in points, its frame's margins, pictures through the editor's handler).
struct Pair {
    std::unique_ptr<QTextDocument> qt = std::make_unique<QTextDocument>();
    std::unique_ptr<QTextDocument> ours = std::make_unique<QTextDocument>();

    // The width is the text width in points; 360 unless a data row passes another.
    explicit Pair(const QString& html, double width = 360)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        for (QTextDocument* doc : {qt.get(), ours.get()}) {
            // Our layout goes in before anything else touches documentLayout(), because the paint
            // device set below belongs to the layout object and would otherwise land on the layout
            // that is then replaced.
            if (doc == ours.get())
                doc->setDocumentLayout(new PoemTextLayout(doc));
            doc->setDocumentMargin(0);
            doc->setDefaultFont(QFont(QStringLiteral("Roboto"), 17));
            doc->documentLayout()->setPaintDevice(&RichPoemTextView::pointDevice());
            doc->addResource(QTextDocument::ImageResource, QUrl(picture), image);
            PointPictureHandler::install(*doc);
            doc->setHtml(html);
            // Different margins on all four sides make any mix-up of left with right or top with
            // bottom show up in the compared positions.
            QTextFrameFormat frame = doc->rootFrame()->frameFormat();
            frame.setLeftMargin(24);
            frame.setRightMargin(16);
            frame.setTopMargin(30);
            frame.setBottomMargin(12);
            doc->rootFrame()->setFrameFormat(frame);
            // Setting the width last makes both layouts run with every setting above already in
            // place.
            doc->setTextWidth(width);
        }
    }

    // Applies one change to both documents, Qt's first; the change must touch only the document it
    // is given so both see the same edit.
    void edit(const Edit& change)
    {
        change(*qt);
        change(*ours);
    }
};

// Paints the whole layout into a white image with the caret at a character position and the
// selection's range filled yellow; the clip spans the full image so no part is skipped.
QImage drawn(QTextDocument& doc, const QSize& size, int cursor, const QTextCursor& selection)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QAbstractTextDocumentLayout::PaintContext context;
    context.cursorPosition = cursor;
    context.clip = QRectF(QPointF(0, 0), QSizeF(size));
    QAbstractTextDocumentLayout::Selection selected;
    selected.cursor = selection;
    selected.format.setBackground(Qt::yellow);
    context.selections << selected;
    doc.documentLayout()->draw(&painter, context);
    return image;
}

// Renders one line as text of the form "block/line at (x, y) chars start+length", so a failed
// QCOMPARE prints which paragraph and line differ and in what.
QString lineAt(const QTextDocument& doc, int block, int line)
{
    const QTextLine l = doc.findBlockByNumber(block).layout()->lineAt(line);
    return QStringLiteral("%1/%2 at (%3, %4) chars %5+%6")
        .arg(block)
        .arg(line)
        .arg(l.x())
        .arg(l.y())
        .arg(l.textStart())
        .arg(l.textLength());
}

// Everything a person and the editor read off a layout: its size, where each paragraph and
// line lies, what a click hits, and the picture drawn.
void compare(Pair& pair, bool drawToo = true)
{
    // Counts, sizes and each line are compared before hits and pixels, so a mismatch is reported
    // at the first paragraph that differs rather than as a pixel difference.
    QTextDocument& qt = *pair.qt;
    QTextDocument& ours = *pair.ours;
    QCOMPARE(ours.blockCount(), qt.blockCount());
    QCOMPARE(ours.documentLayout()->documentSize(), qt.documentLayout()->documentSize());
    QCOMPARE(ours.documentLayout()->frameBoundingRect(ours.rootFrame()), qt.documentLayout()->frameBoundingRect(qt.rootFrame()));
    // Both documents got the same HTML and edits, so walking them side by side pairs equal
    // paragraphs; the block count check above keeps b valid while a is.
    for (QTextBlock a = qt.begin(), b = ours.begin(); a.isValid(); a = a.next(), b = b.next()) {
        QCOMPARE(ours.documentLayout()->blockBoundingRect(b), qt.documentLayout()->blockBoundingRect(a));
        QCOMPARE(b.layout()->lineCount(), a.layout()->lineCount());
        for (int i = 0; i < a.layout()->lineCount(); ++i)
            QCOMPARE(lineAt(ours, b.blockNumber(), i), lineAt(qt, a.blockNumber(), i));
    }
    const QSizeF size = qt.documentLayout()->documentSize();
    // Samples a grid every 23 points across and 7 down, from 5 outside the top-left to 10 past the
    // size, so points in margins, between lines and beyond the text are hit-tested both fuzzily
    // and exactly.
    for (double y = -5; y < size.height() + 10; y += 7) {
        for (double x = -5; x < size.width() + 10; x += 23) {
            const QPointF at(x, y);
            QCOMPARE(ours.documentLayout()->hitTest(at, Qt::FuzzyHit), qt.documentLayout()->hitTest(at, Qt::FuzzyHit));
            QCOMPARE(ours.documentLayout()->hitTest(at, Qt::ExactHit), qt.documentLayout()->hitTest(at, Qt::ExactHit));
        }
    }
    // Callers pass false when layout and hit agreement is all they need.
    if (!drawToo)
        return;
    // With 300 characters, for example, the caret sits at 150 and the selection runs from 100 to
    // 200; the same anchor and position are copied to our cursor so both drawings show the same
    // caret and selection.
    const int cursor = qt.characterCount() / 2;
    QTextCursor a(&qt);
    a.setPosition(qt.characterCount() / 3);
    a.setPosition(qt.characterCount() * 2 / 3, QTextCursor::KeepAnchor);
    QTextCursor b(&ours);
    b.setPosition(a.anchor());
    b.setPosition(a.position(), QTextCursor::KeepAnchor);
    // The image is slightly larger than the document so drawing right at its edges is compared
    // too.
    const QSize area = size.toSize() + QSize(4, 4);
    QVERIFY(drawn(ours, area, cursor, b) == drawn(qt, area, cursor, a));
}

// Builds count numbered paragraphs of the same sentence, each with the given inline CSS; an empty
// style leaves the style attribute empty.
QString paragraphs(int count, const QString& style = QString())
{
    QString html;
    for (int i = 0; i < count; ++i)
        html += QStringLiteral("<p style=\"%1\">Zeile %2 vom Wind über den Feldern</p>").arg(style).arg(i);
    return html;
}

} // namespace

class tst_PoemTextLayout : public QObject {
    Q_OBJECT

private slots:
    void laysOutAndDrawsAsQtDoes_data();
    void laysOutAndDrawsAsQtDoes();
    void changesLayOutAsQtDoes_data();
    void changesLayOutAsQtDoes();
    void longTextIsLaidOutAtOnceOnlyAtItsStart();
    void heightsFollowEveryReplacement();
};

void tst_PoemTextLayout::laysOutAndDrawsAsQtDoes_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<double>("width");
    QTest::newRow("lines") << paragraphs(12) << 360.0;
    // Empty paragraphs at the start, between text and twice at the end, which still need a height
    // and a line.
    QTest::newRow("empty paragraphs") << QStringLiteral("<p></p><p>Mitte</p><p></p><p></p>") << 360.0;
    QTest::newRow("long paragraph wraps")
        << QStringLiteral("<p>%1</p>").arg(QStringLiteral("Abendlied und Morgenrot ").repeated(30)) << 300.0;
    QTest::newRow("word wider than the line") << QStringLiteral("<p>%1 kurz</p>").arg(QStringLiteral("Ü").repeated(60)) << 200.0;
    // Bottom and top margins of different sizes meet between paragraphs, so both layouts must
    // agree on how they combine.
    QTest::newRow("margins collapse") << QStringLiteral(
        "<p style=\"margin-top:20px; margin-bottom:6px\">Eins</p><p style=\"margin-top:4px; "
        "margin-bottom:30px\">Zwei</p><p style=\"margin-top:40px\">Drei</p><p>Vier</p>")
                                      << 360.0;
    QTest::newRow("alignments") << QStringLiteral("<p align=\"center\">Mitte</p><p align=\"right\">Rechts</p>"
                                                  "<p align=\"justify\">%1</p>")
                                       .arg(QStringLiteral("gleich verteilt über die ganze Zeile ").repeated(4))
                                << 360.0;
    // One group per line-height kind: proportional, added distance, fixed and minimum.
    QTest::newRow("line heights") << paragraphs(3, QStringLiteral("line-height:150%"))
            + paragraphs(2, QStringLiteral("line-height:8px; -qt-line-height-type:line-distance"))
            + paragraphs(2, QStringLiteral("line-height:40px; -qt-line-height-type:fixed"))
            + paragraphs(2, QStringLiteral("line-height:30px; -qt-line-height-type:minimum"))
                                  << 360.0;
    QTest::newRow("indents") << QStringLiteral("<p style=\"margin-left:30px; margin-right:20px; text-indent:25px\">%1</p>"
                                               "<p style=\"-qt-block-indent:2\">eingerückt</p>")
                                    .arg(QStringLiteral("eingezogen und fortgeführt ").repeated(6))
                             << 360.0;
    // Hebrew with no direction set, Arabic marked rtl, a left-to-right paragraph, and a long
    // indented right-to-left paragraph that wraps.
    QTest::newRow("right to left") << QStringLiteral("<p>שלום עולם, ערב טוב לכולם</p><p dir=\"rtl\">مرحبا بالعالم</p>"
                                                     "<p>links</p><p style=\"text-indent:20px\">%1</p>")
                                          .arg(QStringLiteral("שיר ארוך מאוד ").repeated(8))
                                   << 360.0;
    // One picture inline within a line and one stretched to 300 by 90 from its 40 by 30 source.
    QTest::newRow("pictures") << QStringLiteral("<p>Bild <img src=\"%1\"> im Text</p><p><img src=\"%1\" width=\"300\" "
                                                "height=\"90\"></p><p>danach</p>")
                                     .arg(picture)
                              << 360.0;
    // A 60-point width forces many short lines.
    QTest::newRow("narrow") << paragraphs(5) << 60.0;
}

void tst_PoemTextLayout::laysOutAndDrawsAsQtDoes()
{
    QFETCH(QString, html);
    QFETCH(double, width);
    Pair pair(html, width);
    compare(pair);
}

void tst_PoemTextLayout::changesLayOutAsQtDoes_data()
{
    QTest::addColumn<Edit>("change");
    // Clamps positions into the document, so rows still work after earlier removals, and the "text
    // at the end" row lands on the last valid position.
    const auto at = [](QTextDocument& doc, int position) {
        QTextCursor cursor(&doc);
        cursor.setPosition(std::clamp(position, 0, doc.characterCount() - 1));
        return cursor;
    };
    QTest::newRow("a letter") << Edit([at](QTextDocument& doc) { at(doc, 40).insertText(QStringLiteral("ä")); });
    QTest::newRow("a new paragraph") << Edit([at](QTextDocument& doc) { at(doc, 70).insertBlock(); });
    QTest::newRow("paragraphs pasted") << Edit([at](QTextDocument& doc) {
        at(doc, 100).insertText(QStringLiteral("neu\nund noch eine Zeile\n\nzum Schluss").repeated(5));
    });
    // Removes from inside the first paragraph through several later ones.
    QTest::newRow("paragraphs removed") << Edit([](QTextDocument& doc) {
        QTextCursor cursor(&doc);
        cursor.setPosition(30);
        cursor.setPosition(260, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    });
    // Deleting at the end of the first block removes its separator and joins it with the second.
    QTest::newRow("the first paragraph joined") << Edit([](QTextDocument& doc) {
        QTextCursor cursor(doc.firstBlock());
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.deleteChar();
    });
    // QTextDocument keeps one empty block after everything is removed.
    QTest::newRow("all removed") << Edit([](QTextDocument& doc) {
        QTextCursor cursor(&doc);
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
    });
    QTest::newRow("margin of one paragraph") << Edit([](QTextDocument& doc) {
        QTextCursor cursor(doc.findBlockByNumber(3));
        QTextBlockFormat format = cursor.blockFormat();
        format.setBottomMargin(25);
        format.setTopMargin(9);
        cursor.setBlockFormat(format);
    });
    QTest::newRow("bold stretch") << Edit([](QTextDocument& doc) {
        QTextCursor cursor(&doc);
        cursor.setPosition(50);
        cursor.setPosition(400, QTextCursor::KeepAnchor);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.mergeCharFormat(bold);
    });
    // Undo after a large paste must bring every laid-out paragraph back to its state before the
    // paste.
    QTest::newRow("paste undone") << Edit([at](QTextDocument& doc) {
        at(doc, 120).insertText(QStringLiteral("Strophe\n").repeated(40));
        doc.undo();
    });
    QTest::newRow("removal undone and redone") << Edit([](QTextDocument& doc) {
        QTextCursor cursor(&doc);
        cursor.setPosition(10);
        cursor.setPosition(500, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        doc.undo();
        doc.redo();
    });
    QTest::newRow("text at the end") << Edit(
        [at](QTextDocument& doc) { at(doc, doc.characterCount()).insertText(QStringLiteral("\nEnde")); });
    // A width change with no text change must lay out all paragraphs again.
    QTest::newRow("new width") << Edit([](QTextDocument& doc) { doc.setTextWidth(250); });
    QTest::newRow("frame margins") << Edit([](QTextDocument& doc) {
        QTextFrameFormat frame = doc.rootFrame()->frameFormat();
        frame.setTopMargin(3);
        frame.setLeftMargin(50);
        doc.rootFrame()->setFrameFormat(frame);
    });
}

void tst_PoemTextLayout::changesLayOutAsQtDoes()
{
    QFETCH(Edit, change);
    // 53 paragraphs, of which the 31st to 33rd carry a 12px bottom margin, long enough that every
    // row's positions fall inside the text.
    Pair pair(paragraphs(30) + paragraphs(3, QStringLiteral("margin-bottom:12px")) + paragraphs(20));
    pair.edit(change);
    compare(pair);
    // And a few more keys after it.
    pair.edit([](QTextDocument& doc) {
        QTextCursor cursor(doc.lastBlock());
        cursor.insertText(QStringLiteral("Nachtrag"));
        cursor.insertBlock();
    });
    compare(pair, false);
}

void tst_PoemTextLayout::longTextIsLaidOutAtOnceOnlyAtItsStart()
{
    // A bare document with our layout and no frame margins or paint device.
    QTextDocument doc;
    auto* layout = new PoemTextLayout(&doc);
    doc.setDocumentLayout(layout);
    // 4000 identical lines, far beyond laidOutAtOnceCharacters, as the next check asserts.
    QTextCursor(&doc).insertText(QStringLiteral("Zeile um Zeile im langen Gedicht\n").repeated(4000));
    QVERIFY(doc.characterCount() > PoemTextLayout::laidOutAtOnceCharacters);
    // The spy starts before the width is set, so it counts size changes from the very first
    // layout.
    QSignalSpy sized(layout, &QAbstractTextDocumentLayout::documentSizeChanged);
    doc.setTextWidth(400);

    // The start is laid out, the rest takes no room until it is marked.
    QVERIFY(doc.firstBlock().layout()->lineCount() > 0);
    QCOMPARE(doc.lastBlock().layout()->lineCount(), 0);
    const double start = layout->documentSize().height();
    // The partial height reaches laidOutAtOnceHeight but stays below twice that, so layout stops
    // soon after passing it.
    QVERIFY(start >= PoemTextLayout::laidOutAtOnceHeight);
    QVERIFY(start < 2 * PoemTextLayout::laidOutAtOnceHeight);
    QCOMPARE(sized.size(), 1);
    // A fuzzy hit far below the partial height lands in the laid-out start, before the middle of
    // the text, since the rest has no height yet.
    QVERIFY(layout->hitTest(QPointF(10, 1e6), Qt::FuzzyHit) < doc.characterCount() / 2);

    // Marking all text dirty lays out every block: the last one gets lines, the height grows more
    // than tenfold, and a point far below hits the last position, characterCount minus one.
    doc.markContentsDirty(0, doc.characterCount());
    QVERIFY(doc.lastBlock().layout()->lineCount() > 0);
    QVERIFY(layout->documentSize().height() > 10 * start);
    QCOMPARE(layout->hitTest(QPointF(10, 1e9), Qt::FuzzyHit), doc.characterCount() - 1);
    // Exactly one more size change, for the full pass.
    QCOMPARE(sized.size(), 2);
}

void tst_PoemTextLayout::heightsFollowEveryReplacement()
{
    // Against a plain list of heights, over many replacements small and large.
    ParagraphHeights heights;
    // The reference: one height per paragraph, summed in order to get each top.
    std::vector<std::int64_t> plain;
    // A fixed seed makes any failure repeat.
    QRandomGenerator random(7);
    for (int step = 0; step < 400; ++step) {
        const int size = int(plain.size());
        // first lies in 0..size, so appending at the end is included, and removed never runs past
        // the end. Every 50th step may remove up to 3000 and every 40th may add up to 4999, mixing
        // large replacements with small ones. At step 0 the list is empty, so first and removed
        // are 0 and up to 4999 are added.
        const int first = size ? int(random.bounded(size + 1)) : 0;
        const int removed = int(random.bounded(std::min(size - first, step % 50 == 0 ? 3000 : 40) + 1));
        const int added = int(random.bounded(step % 40 == 0 ? 5000 : 30));
        // replace leaves zero-height paragraphs, matched in plain by inserting zeros; assign then
        // fills them in.
        heights.replace(first, removed, added);
        plain.erase(plain.begin() + first, plain.begin() + first + removed);
        plain.insert(plain.begin() + first, std::size_t(added), 0);
        std::vector<ParagraphHeights::Entry> entries;
        for (int i = 0; i < added; ++i) {
            // About one paragraph in three gets no lines; the others get 1 to 1999.
            const std::int64_t lines = random.bounded(3) == 0 ? 0 : random.bounded(1, 2000);
            // The test expects an entry {64, lines, 0} to count as lines plus 64, and an all-zero
            // entry as no height.
            entries.push_back({lines ? 64 : 0, lines, 0});
            plain[std::size_t(first + i)] = lines ? lines + 64 : 0;
        }
        heights.assign(first, entries);
        QCOMPARE(heights.size(), int(plain.size()));
    }
    std::int64_t top = 0;
    // Checks top() at every 97th index to keep the run short, and for each paragraph with height
    // that both its first and its last unit map back to it through indexAt.
    for (int i = 0; i < int(plain.size()); ++i) {
        if (i % 97 == 0)
            QCOMPARE(heights.top(i), top);
        if (plain[std::size_t(i)] > 0) {
            QCOMPARE(heights.indexAt(top), i);
            QCOMPARE(heights.indexAt(top + plain[std::size_t(i)] - 1), i);
        }
        top += plain[std::size_t(i)];
    }
    QCOMPARE(heights.total(), top);
    // Trailing zero-height paragraphs are skipped, because a point past the total must map to the
    // last paragraph that has height.
    int lastWithHeight = int(plain.size()) - 1;
    while (lastWithHeight >= 0 && plain[std::size_t(lastWithHeight)] == 0)
        --lastWithHeight;
    QCOMPARE(heights.indexAt(top + 1000), lastWithHeight);
}

QTEST_MAIN(tst_PoemTextLayout)
#include "tst_PoemTextLayout.moc"
