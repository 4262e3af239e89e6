/*
 * Tests RichTextSnapshot, which is taken with RichTextSnapshot::of and then given each
 * contentsChange report (position, removed, added) through update. Each row applies one edit twice
 * to a poem document, either short or with 3000 extra lines. After each edit, expectSame compares
 * the snapshot with the document. It checks the plain text, the character count, and the RTF with
 * its picture files that RtfWriter produces from each. A further test reports only the second of
 * two changes and expects the snapshot to match anyway.
 */
#include "platform/FlatRtfd.h"
#include "platform/RichTextDocument.h"
#include "platform/RichTextFormat.h"
#include "platform/RichTextSnapshot.h"
#include "platform/RtfWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <functional>

// A snapshot kept up to date through the document's change reports holds what the document
// holds: the same stored text and the same RTF, byte for byte, with the same picture files.
class tst_RichTextSnapshot : public QObject {
    Q_OBJECT

private slots:
    void followsEdits_data();
    void followsEdits();
    void takesAChangeItWasNotToldOf();
};

namespace {

using Edit = std::function<void(QTextDocument&)>;

// A small PNG encoded in memory, used as picture data.
QByteArray png()
{
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void insertPicture(QTextCursor& cursor, const QString& name)
{
    // Each picture is given a display size of 120 x 80 and the type identifier public.png.
    RichTextFormat::insertPicture(cursor, {png(), name, QStringLiteral("public.png"), QSizeF(120, 80)});
}

// Three stanzas in two fonts, a bold word, a centred picture paragraph, and as many plain lines
// after them as asked for.
std::unique_ptr<QTextDocument> poem(int moreLines = 0)
{
    auto document = std::make_unique<RichTextDocument>();
    document->documentLayout(); // a document reports its changes once it has a layout
    document->setDefaultFont(QFont(QStringLiteral("Roboto"), 17));
    QTextCursor cursor(document.get());
    QTextCharFormat plain;
    plain.setFontPointSize(17);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat other;
    other.setFontFamilies({QStringLiteral("Georgia")});
    other.setForeground(QColor(200, 40, 40));
    cursor.insertText(QStringLiteral("Der Abend kommt"), plain);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("über "), plain);
    cursor.insertText(QStringLiteral("Wälder"), bold);
    cursor.insertText(QStringLiteral(" – leise {still}"), plain);
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("Zweite Strophe\tmit Tab"), other);
    QTextBlockFormat centred;
    RichTextFormat::setAlignment(centred, RichTextFormat::Alignment::center);
    cursor.insertBlock(centred);
    insertPicture(cursor, QStringLiteral("Bild.png"));
    // The new block takes plain as its char format, so text after the picture keeps the 17-point
    // size.
    cursor.insertBlock(QTextBlockFormat(), plain);
    cursor.insertText(QStringLiteral("Ende"), plain);
    QStringList lines;
    for (int i = 0; i < moreLines; ++i)
        lines.append(QStringLiteral("Zeile %1").arg(i));
    // The extra lines go into the last paragraph as one string joined with \n; insertText turns
    // each \n into a block break, so moreLines 3000 adds 3000 paragraphs after Ende.
    if (moreLines > 0)
        cursor.insertText(QLatin1Char('\n') + lines.join(QLatin1Char('\n')), plain);
    return document;
}

// Gives a cursor at from, or one selecting from to to when to is given.
QTextCursor at(QTextDocument& document, int from, int to = -1)
{
    QTextCursor cursor(&document);
    cursor.setPosition(from);
    if (to >= 0)
        cursor.setPosition(to, QTextCursor::KeepAnchor);
    return cursor;
}

// Gives the position of the first character of the block with that number.
int startOf(QTextDocument& document, int block)
{
    return document.findBlockByNumber(block).position();
}

void expectSame(const RichTextSnapshot& snapshot, const QTextDocument& document)
{
    QString stored = document.toRawText();
    // toRawText keeps U+2029 between paragraphs, but the snapshot's plainText is expected to use
    // \n instead.
    stored.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QCOMPARE(snapshot.plainText(), stored);
    QCOMPARE(snapshot.characterCount(), document.characterCount());
    const QFont font = document.defaultFont();
    QList<FlatRtfd::File> fromDocument;
    QList<FlatRtfd::File> fromSnapshot;
    // Both writes get the same default font, so any difference in the RTF comes from the content.
    QCOMPARE(RtfWriter::write(snapshot, &fromSnapshot, &font), RtfWriter::write(document, &fromDocument, &font));
    QCOMPARE(fromSnapshot.size(), fromDocument.size());
    for (qsizetype i = 0; i < fromDocument.size(); ++i) {
        QCOMPARE(fromSnapshot[i].name, fromDocument[i].name);
        QCOMPARE(fromSnapshot[i].data, fromDocument[i].data);
    }
}

} // namespace

void tst_RichTextSnapshot::followsEdits_data()
{
    QTest::addColumn<int>("moreLines");
    QTest::addColumn<Edit>("edit");
    QTest::newRow("a letter in a line") << 0 << Edit([](QTextDocument& d) {
        at(d, startOf(d, 1) + 3).insertText(QStringLiteral("x"));
    });
    // Block 1 reads 'über Wälder…', so position 7 falls inside the bold word, which starts at 5.
    QTest::newRow("a letter in the bold word")
        << 0 << Edit([](QTextDocument& d) { at(d, startOf(d, 1) + 7).insertText(QStringLiteral("ä")); });
    QTest::newRow("a new paragraph") << 0 << Edit([](QTextDocument& d) { at(d, startOf(d, 1) + 4).insertBlock(); });
    QTest::newRow("two paragraphs joined") << 0 << Edit([](QTextDocument& d) {
        // Removing the separator just before block 1 joins the first two paragraphs.
        at(d, startOf(d, 1) - 1, startOf(d, 1)).removeSelectedText();
    });
    // Runs from position 4 in the first line to 6 characters into block 3, across the empty block
    // 2.
    QTest::newRow("a span over three paragraphs removed")
        << 0 << Edit([](QTextDocument& d) { at(d, 4, startOf(d, 3) + 6).removeSelectedText(); });
    QTest::newRow("lines pasted") << 0 << Edit([](QTextDocument& d) {
        at(d, startOf(d, 0) + 3).insertFragment(QTextDocumentFragment::fromPlainText(QStringLiteral("eins\nzwei\ndrei")));
    });
    QTest::newRow("bold over two paragraphs") << 0 << Edit([](QTextDocument& d) {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        at(d, 2, startOf(d, 1) + 3).mergeCharFormat(bold);
    });
    QTest::newRow("paragraphs centred") << 0 << Edit([](QTextDocument& d) {
        QTextBlockFormat centred;
        RichTextFormat::setAlignment(centred, RichTextFormat::Alignment::center);
        at(d, 0, startOf(d, 1) + 1).mergeBlockFormat(centred);
    });
    QTest::newRow("a second picture") << 0 << Edit([](QTextDocument& d) {
        QTextCursor cursor = at(d, startOf(d, 2));
        insertPicture(cursor, QStringLiteral("Bild.png"));
    });
    QTest::newRow("the picture removed") << 0 << Edit([](QTextDocument& d) {
        // Block 4 is the centred paragraph whose only character is the picture.
        const int picture = startOf(d, 4);
        at(d, picture, picture + 1).removeSelectedText();
    });
    QTest::newRow("a paste undone") << 0 << Edit([](QTextDocument& d) {
        at(d, 3).insertFragment(QTextDocumentFragment::fromPlainText(QStringLiteral("a\nb\nc\nd")));
        // After the undo, the reports cancel out, so the snapshot must end where it began.
        d.undo();
    });
    QTest::newRow("everything removed") << 0 << Edit([](QTextDocument& d) {
        QTextCursor all(&d);
        all.select(QTextCursor::Document);
        all.removeSelectedText();
    });
    QTest::newRow("text after the end") << 0 << Edit([](QTextDocument& d) {
        QTextCursor end(&d);
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("!\nNeu"));
    });
    // A long text, kept in many parts: changes within one of them, across several, at both ends.
    QTest::newRow("long: a letter far down")
        << 3000 << Edit([](QTextDocument& d) { at(d, startOf(d, 2000) + 2).insertText(QStringLiteral("x")); });
    QTest::newRow("long: lines pasted amid it") << 3000 << Edit([](QTextDocument& d) {
        QStringList lines;
        for (int i = 0; i < 1500; ++i)
            lines.append(QStringLiteral("neu %1").arg(i));
        at(d, startOf(d, 700) + 1).insertFragment(QTextDocumentFragment::fromPlainText(lines.join(QLatin1Char('\n'))));
    });
    QTest::newRow("long: 1,200 paragraphs removed")
        << 3000 << Edit([](QTextDocument& d) { at(d, startOf(d, 300) + 1, startOf(d, 1500) + 2).removeSelectedText(); });
    QTest::newRow("long: a paragraph split at each end") << 3000 << Edit([](QTextDocument& d) {
        // Splits the last paragraph and then the first, changing both ends in one row.
        at(d, startOf(d, d.blockCount() - 1) + 2).insertBlock();
        at(d, 1).insertBlock();
    });
    QTest::newRow("long: a paste undone") << 3000 << Edit([](QTextDocument& d) {
        at(d, startOf(d, 1024)).insertFragment(QTextDocumentFragment::fromPlainText(QStringLiteral("a\nb\nc\nd").repeated(400)));
        d.undo();
    });
    QTest::newRow("long: everything removed") << 3000 << Edit([](QTextDocument& d) {
        QTextCursor all(&d);
        all.select(QTextCursor::Document);
        all.removeSelectedText();
    });
}

void tst_RichTextSnapshot::followsEdits()
{
    QFETCH(int, moreLines);
    QFETCH(Edit, edit);
    const std::unique_ptr<QTextDocument> document = poem(moreLines);
    RichTextSnapshot snapshot = RichTextSnapshot::of(*document);
    // A copy taken before any edit; it must not change as snapshot is updated.
    const RichTextSnapshot before = snapshot;
    // Every report from the document goes straight to update, in the order the reports arrive.
    connect(document.get(), &QTextDocument::contentsChange, this,
            [&](int position, int removed, int added) { snapshot.update(*document, position, removed, added); });
    // Twice: each change is taken in on top of the one before.
    edit(*document);
    expectSame(snapshot, *document);
    edit(*document);
    expectSame(snapshot, *document);
    // A copy taken earlier keeps the text of its moment.
    const std::unique_ptr<QTextDocument> original = poem(moreLines);
    expectSame(before, *original);
}

void tst_RichTextSnapshot::takesAChangeItWasNotToldOf()
{
    const std::unique_ptr<QTextDocument> document = poem();
    RichTextSnapshot snapshot = RichTextSnapshot::of(*document);
    // No connection exists here, so the snapshot never hears of this insertion.
    at(*document, 2).insertText(QStringLiteral("eins\nzwei"));
    // Told of a later change only, with the paragraphs and characters no longer adding up.
    at(*document, startOf(*document, 3)).insertText(QStringLiteral("x"));
    // The reported counts alone do not account for the earlier insertion, yet expectSame must
    // still pass.
    snapshot.update(*document, startOf(*document, 3), 0, 1);
    expectSame(snapshot, *document);
}

QTEST_MAIN(tst_RichTextSnapshot)
#include "tst_RichTextSnapshot.moc"
