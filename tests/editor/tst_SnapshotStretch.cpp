// A stretch taken from a snapshot of a document is the stretch the document itself gives: the
// same HTML, the same words, the same text and formats pasted, wherever it starts and ends.

#include "editor/CopiedPoemText.h"
#include "editor/SnapshotStretch.h"
#include "platform/RichTextDocument.h"
#include "platform/RichTextFormat.h"
#include "platform/RichTextSnapshot.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>

namespace {

QByteArray pngBytes()
{
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Four stanzas of a poem as the editor holds it: a centred title in its own font, bold and
// italic runs, a soft line break, an empty line, a picture on a line of its own, spacing after
// a stanza, and a last line with no end.
std::unique_ptr<RichTextDocument> poem()
{
    auto document = std::make_unique<RichTextDocument>();
    QTextCursor cursor(document.get());
    QTextCharFormat plain;
    plain.setFontPointSize(17);
    QTextCharFormat title = plain;
    title.setFontPointSize(24);
    RichTextFormat::setFontFamily(title, QStringLiteral("Georgia"));
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic = plain;
    italic.setFontItalic(true);
    QTextBlockFormat centred;
    RichTextFormat::setAlignment(centred, RichTextFormat::Alignment::center);
    QTextBlockFormat stanzaEnd;
    stanzaEnd.setBottomMargin(12);

    cursor.setBlockFormat(centred);
    cursor.setBlockCharFormat(title);
    cursor.insertText(QStringLiteral("Herbst"), title);
    for (int stanza = 1; stanza <= 4; ++stanza) {
        cursor.insertBlock(QTextBlockFormat(), plain);
        cursor.insertText(QStringLiteral("Blätter fallen "), plain);
        cursor.insertText(QStringLiteral("leise"), bold);
        cursor.insertText(QStringLiteral(" im Wind") + QChar(QChar::LineSeparator) + QStringLiteral("über "), plain);
        cursor.insertText(QStringLiteral("Strophe %1").arg(stanza), italic);
        cursor.insertBlock(stanzaEnd, plain);
        cursor.insertText(QStringLiteral("und bleiben liegen"), plain);
        cursor.insertBlock(QTextBlockFormat(), plain);
        if (stanza == 2) {
            RichTextFormat::Picture picture{pngBytes(), QStringLiteral("Bild 1.png"), QStringLiteral("public.png"),
                                            QSizeF(12, 8)};
            cursor.setBlockFormat(centred);
            RichTextFormat::insertPicture(cursor, picture);
            cursor.insertBlock(QTextBlockFormat(), plain);
        }
    }
    cursor.insertText(QStringLiteral("Ende"), italic);
    return document;
}

// What a paste of `fragment` into an empty editor holds: its text and the formats of its runs
// and paragraphs, as HTML.
QString pasted(const QTextDocumentFragment& fragment)
{
    RichTextDocument target;
    QTextCursor(&target).insertFragment(fragment);
    return target.toHtml();
}

} // namespace

class tst_SnapshotStretch : public QObject {
    Q_OBJECT

private slots:
    void sameAsTheDocumentsOwn_data();
    void sameAsTheDocumentsOwn();
    void aListDoesNotFit();
};

void tst_SnapshotStretch::sameAsTheDocumentsOwn_data()
{
    QTest::addColumn<int>("startBlock");
    QTest::addColumn<int>("startOffset");
    QTest::addColumn<int>("endBlock");
    QTest::addColumn<int>("endOffset"); // -1: the paragraph's end

    QTest::newRow("the whole text") << 0 << 0 << -1 << -1;
    QTest::newRow("from the title's start into the first stanza") << 0 << 0 << 1 << 9;
    QTest::newRow("from within a line to within another") << 1 << 5 << 5 << 7;
    QTest::newRow("from a line's start (not the first) to another's start") << 2 << 0 << 6 << 0;
    QTest::newRow("over the picture, to the end") << 5 << 3 << -1 << -1;
    QTest::newRow("the picture's line alone") << 6 << 0 << 7 << 0;
    QTest::newRow("within one line, over the bold word") << 4 << 10 << 4 << 24;
}

void tst_SnapshotStretch::sameAsTheDocumentsOwn()
{
    QFETCH(int, startBlock);
    QFETCH(int, startOffset);
    QFETCH(int, endBlock);
    QFETCH(int, endOffset);
    const std::unique_ptr<RichTextDocument> document = poem();
    const QTextBlock first = document->findBlockByNumber(startBlock);
    const QTextBlock last = endBlock < 0 ? document->lastBlock() : document->findBlockByNumber(endBlock);
    QVERIFY(first.isValid() && last.isValid());
    QTextCursor selection(document.get());
    selection.setPosition(first.position() + startOffset);
    selection.setPosition(last.position() + (endOffset < 0 ? last.length() - 1 : endOffset), QTextCursor::KeepAnchor);

    const SnapshotStretch::Range range{.firstBlock = first.blockNumber(),
                                       .lastBlock = last.blockNumber(),
                                       .firstPosition = first.position(),
                                       .start = selection.selectionStart(),
                                       .end = selection.selectionEnd()};
    const RichTextSnapshot snapshot = RichTextSnapshot::of(*document);
    QVERIFY(SnapshotStretch::fits(snapshot, range));
    const CopiedPoemText atOnce(selection.selection());
    const std::unique_ptr<CopiedPoemText> later = CopiedPoemText::later(
        [snapshot, range](const std::function<bool()>& cancelled) {
            return SnapshotStretch::fragment(snapshot, range, cancelled);
        },
        range.lastBlock - range.firstBlock + 1);

    QCOMPARE(later->formats(), atOnce.formats());
    QCOMPARE(later->html(), atOnce.html());
    QCOMPARE(later->text(), atOnce.text());
    QCOMPARE(later->data(QStringLiteral("text/plain")), atOnce.data(QStringLiteral("text/plain")));
    QCOMPARE(pasted(later->fragment()), pasted(atOnce.fragment()));
}

// A paragraph of a list belongs to the list's object, which a snapshot does not hold: such a
// stretch is copied from the document itself.
void tst_SnapshotStretch::aListDoesNotFit()
{
    const std::unique_ptr<RichTextDocument> document = poem();
    QTextCursor cursor(document->findBlockByNumber(3));
    cursor.createList(QTextListFormat::ListDisc);
    const RichTextSnapshot snapshot = RichTextSnapshot::of(*document);
    const auto range = [&](int from, int to) {
        return SnapshotStretch::Range{.firstBlock = from,
                                      .lastBlock = to,
                                      .firstPosition = document->findBlockByNumber(from).position(),
                                      .start = document->findBlockByNumber(from).position(),
                                      .end = document->findBlockByNumber(to).position()};
    };
    QVERIFY(!SnapshotStretch::fits(snapshot, range(1, 5)));
    QVERIFY(SnapshotStretch::fits(snapshot, range(4, 6)));
}

QTEST_MAIN(tst_SnapshotStretch)
#include "tst_SnapshotStretch.moc"
