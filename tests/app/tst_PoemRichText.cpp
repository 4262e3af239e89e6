/*
 * Tests that poems stored as rich text survive PoemRichText's encoding into a flat RTFD buffer and
 * its decoding back. Most tests build a QTextDocument through the small format helpers or
 * fillRichPoem. They then compare the result by its paragraph text (textOf) and by
 * describeRichText, or compare the raw bytes from encode. Other tests check the layout the
 * platform expects, the entry names it reads back through entryNames, and how appendingImage
 * sizes, places and rejects pictures. The last test has LibreOffice and python-docx read the
 * stored RTF as an outside check.
 */
#include "app/PoemRichText.h"
#include "platform/CocoaError.h"
#include "platform/FlatRtfd.h"
#include "platform/RichTextFormat.h"
#include "support/RichTextTesting.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QtConcurrent>
#include <QtEndian>
#include <QtTest>

using RichTextFormat::Alignment;

namespace {

// Expected description of the CocoaError that appendingImage throws for unreadable input;
// appendingWhatIsNoPictureFails compares it word for word.
const QString corruptFileDescription =
    QStringLiteral("Die Datei konnte nicht geöffnet werden, da sie nicht das richtige Format hat.");

// Builds a character format holding only a font family, set through RichTextFormat, and a point
// size. Callers add weight, colour and other attributes on top.
QTextCharFormat font(const QString& family, double size)
{
    QTextCharFormat format;
    RichTextFormat::setFontFamily(format, family);
    format.setFontPointSize(size);
    return format;
}

// A paragraph format holding only an alignment, set through RichTextFormat so it uses the same
// representation that describeRichText reads back.
QTextBlockFormat paragraph(Alignment alignment)
{
    QTextBlockFormat format;
    RichTextFormat::setAlignment(format, alignment);
    return format;
}

// QVERIFY returns from this helper only, so a failed insert is recorded but the calling test goes
// on to its next step.
void insertPicture(QTextCursor& cursor, const QString& fixtureName, const QString& fileName, const QString& type, QSizeF size)
{
    QVERIFY(RichTextFormat::insertPicture(cursor, {richTextFixture(fixtureName), fileName, type, size}));
}

// Every attribute the stored format keeps, on a few paragraphs.
void fillRichPoem(QTextDocument& document)
{
    // The document has seven paragraphs: a title holding a U+2028 line break, a centred spaced
    // one, an indented one, a right-aligned one, a justified one with an inline picture, an empty
    // one, and a centred one with three pictures in a row.
    QTextCursor cursor(&document);
    cursor.setBlockFormat(paragraph(Alignment::natural));
    QTextCharFormat title = font(QStringLiteral("Georgia"), 17);
    title.setFontWeight(QFont::Bold);
    title.setForeground(QColor(200, 30, 40));
    cursor.insertText(QStringLiteral("Grüße 😀 𝄞 „Zitat“ – €"), title);
    QTextCharFormat marked = font(QStringLiteral("Times New Roman"), 10.5);
    marked.setFontItalic(true);
    marked.setFontUnderline(true);
    marked.setBackground(QColor(255, 240, 0, 128));
    cursor.insertText(QStringLiteral("\u2028zweite Zeile"), marked);

    QTextBlockFormat spaced = paragraph(Alignment::center);
    spaced.setTopMargin(6);
    spaced.setBottomMargin(12.5);
    RichTextFormat::setLineHeightMultiple(spaced, 1.5);
    RichTextFormat::setLineSpacing(spaced, 4);
    QTextCharFormat struck = font(QStringLiteral("Roboto"), 14.1);
    struck.setFontStrikeOut(true);
    struck.setForeground(QColor(0, 0, 255));
    cursor.insertBlock(spaced, struck);
    cursor.insertText(QStringLiteral("Mitte {mit} \\ Klammern\tund Tab"), struck);

    QTextBlockFormat indented = paragraph(Alignment::left);
    indented.setLeftMargin(18);
    indented.setTextIndent(-9);
    indented.setRightMargin(4);
    const QTextCharFormat plain = font(QStringLiteral("Roboto"), 12);
    cursor.insertBlock(indented, plain);
    cursor.insertText(QStringLiteral("links"), plain);
    cursor.insertBlock(paragraph(Alignment::right), plain);
    cursor.insertText(QStringLiteral("rechts"), plain);

    cursor.insertBlock(paragraph(Alignment::justified), plain);
    cursor.insertText(QStringLiteral("Bild "), plain);
    insertPicture(cursor, QStringLiteral("dpi144.png"), QStringLiteral("Skizze.png"), QStringLiteral("public.png"),
                  QSizeF(20, 10));
    cursor.insertText(QStringLiteral(" im Satz"), plain);

    cursor.insertBlock(paragraph(Alignment::natural), plain); // an empty paragraph
    cursor.insertBlock(paragraph(Alignment::center), plain);
    insertPicture(cursor, QStringLiteral("photo.jpg"), QStringLiteral("Foto.jpg"), QStringLiteral("public.jpeg"), QSizeF(80, 40));
    insertPicture(cursor, QStringLiteral("nodpi.png"), QStringLiteral("Raster.png"), QStringLiteral("public.png"),
                  QSizeF(40, 20));
    insertPicture(cursor, QStringLiteral("scan.tiff"), QStringLiteral("Scan.tiff"), QStringLiteral("public.tiff"), QSizeF(8, 4));
}

// The text with paragraphs joined by line feeds; line breaks (U+2028) stay what they are.
QString textOf(const QTextDocument& document)
{
    // Walks every block, including a trailing empty one. Blocks "a", "" and "b" give "a\n\nb", and
    // an empty document gives "" from its single empty block.
    QStringList paragraphs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        paragraphs.append(block.text());
    return paragraphs.join(u'\n');
}

std::unique_ptr<QTextDocument> roundTrip(const QTextDocument& document)
{
    // Returns null when decode rejects its own output, so callers check the pointer with QVERIFY
    // before dereferencing it.
    return PoemRichText::decode(PoemRichText::encode(document));
}

// The entry names of a flat RTFD buffer's root directory, in stored order.
QStringList entryNames(const QByteArray& buffer)
{
    // Reads the layout this test relies on: an entry count as a little-endian 32-bit value at
    // offset 12, then from offset 16 one 4-byte length and that many UTF-8 bytes for each name.
    // With "TXT.rtf" first (7 bytes), the next name starts at 16 + 4 + 7 = 27. There is no bounds
    // check, so the buffer must follow this layout.
    QStringList names;
    const char* data = buffer.constData();
    const quint32 count = qFromLittleEndian<quint32>(data + 12);
    qsizetype offset = 16;
    for (quint32 i = 0; i < count; ++i) {
        const quint32 length = qFromLittleEndian<quint32>(data + offset);
        names.append(QString::fromUtf8(data + offset + 4, length));
        offset += 4 + length;
    }
    return names;
}

} // namespace

// Qt Test slots. Each *_data slot supplies rows for the slot of the same name without the suffix.
class tst_PoemRichText : public QObject {
    Q_OBJECT

private slots:
    void roundTripKeepsTextFormatsAndPictures()
    {
        QTextDocument document;
        fillRichPoem(document);
        const std::unique_ptr<QTextDocument> decoded = roundTrip(document);
        QVERIFY(decoded);
        // Text is compared before formats, so a lost character shows up as a text mismatch rather
        // than being hidden in the format descriptions.
        QCOMPARE(textOf(*decoded), textOf(document));
        QCOMPARE(describeRichText(*decoded), describeRichText(document));
        // Pictures keep their bytes, whatever their format.
        const QList<RichTextFormat::Picture> pictures = picturesOf(*decoded);
        // fillRichPoem inserts four pictures in document order: PNG, JPEG, PNG, TIFF. Index 1 and
        // 3 are the two that are not PNG, and their bytes must come back unchanged.
        QCOMPARE(pictures.size(), 4);
        QCOMPARE(pictures[1].data, richTextFixture(QStringLiteral("photo.jpg")));
        QCOMPARE(pictures[3].data, richTextFixture(QStringLiteral("scan.tiff")));
        // Writing what was read gives the same bytes again.
        QCOMPARE(PoemRichText::encode(*decoded), PoemRichText::encode(document));
    }

    void roundTripOfSmallTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        const QString roboto = QStringLiteral("Roboto");
        // A null text leaves a document with one empty paragraph.
        QTest::newRow("empty") << QString() << roboto;
        QTest::newRow("one empty line") << QStringLiteral("\n") << roboto;
        QTest::newRow("ends with an empty paragraph") << QStringLiteral("Vers\n") << roboto;
        QTest::newRow("empty paragraphs between") << QStringLiteral("eins\n\n\nzwei") << roboto;
        // Control words and braces written as plain text; the encoder must escape them rather than
        // let them act as RTF.
        QTest::newRow("RTF specials") << QStringLiteral("\\par {\\b nicht fett} ;\\'e4 \\u8364 ") << roboto;
        QTest::newRow("leading blanks and tabs") << QStringLiteral("   eingerückt\n\tTab 1\t2") << roboto;
        QTest::newRow("outside the BMP only") << QStringLiteral("𝄞😀🏳️‍🌈") << roboto;
        QTest::newRow("C1 range and cp1252 specials") << QStringLiteral("\u0080\u009F €‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ ¡ÿ") << roboto;
        QTest::newRow("family outside ASCII") << QStringLiteral("Schrift") << QStringLiteral("Schrift Ää 字");
    }

    void roundTripOfSmallTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QTextDocument document;
        QTextCursor cursor(&document);
        const QTextCharFormat plain = font(family, 12);
        // Gives the first paragraph the same character format as its text, so that empty rows and
        // empty paragraphs are described alike before and after the round trip.
        cursor.setBlockCharFormat(plain);
        cursor.insertText(text, plain);
        const std::unique_ptr<QTextDocument> decoded = roundTrip(document);
        QVERIFY(decoded);
        QCOMPARE(textOf(*decoded), textOf(document));
        QCOMPARE(describeRichText(*decoded), describeRichText(document));
    }

    void writesTheFormThePlatformReads()
    {
        QTextDocument document;
        QTextCursor cursor(&document);
        QTextCharFormat bold = font(QStringLiteral("Helvetica"), 12);
        bold.setFontWeight(QFont::Bold);
        cursor.insertText(QStringLiteral("Hallo"), bold);
        const QByteArray textOnly = PoemRichText::encode(document);
        // The encoded bytes are parsed again with the platform's own FlatRtfd reader, independent
        // of PoemRichText::decode.
        const std::optional<FlatRtfd> package = FlatRtfd::read(textOnly);
        QVERIFY(package);
        // For a package holding only the text entry, the test expects exactly 91 bytes beyond the
        // RTF itself.
        QCOMPARE(textOnly.size(), 91 + package->rtf.size());
        // The text entry comes first and the "." entry last.
        QCOMPARE(entryNames(textOnly), (QStringList{QStringLiteral("TXT.rtf"), QStringLiteral(".")}));
        QVERIFY(package->rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\cocoartf2822\n\\cocoatextscaling0\\cocoaplatform0"
                                        "{\\fonttbl\\f0\\fnil\\fcharset0 Helvetica;}\n"));
        QVERIFY(package->rtf.contains("\\f0\\fs24\\b\\cf0 Hallo}"));

        insertPicture(cursor, QStringLiteral("nodpi.png"), QStringLiteral("Bild.png"), QStringLiteral("public.png"),
                      QSizeF(20, 10));
        const QByteArray withPicture = PoemRichText::encode(document);
        QCOMPARE(entryNames(withPicture),
                 (QStringList{QStringLiteral("TXT.rtf"), QStringLiteral("Bild.png"), QStringLiteral(".")}));
        const QByteArray rtf = FlatRtfd::read(withPicture)->rtf;
        // The picture's display size is written in twips (1/20 point), so 20 × 10 points become
        // \width400 \height200.
        QVERIFY(rtf.contains("Hallo{{\\NeXTGraphic Bild.png \\width400 \\height200 \\appleattachmentpadding0 "
                             "\\appleembedtype0 \\appleaqc\n}\xAC}}"));
        // The graphic must not be written as an ignorable destination, the \* form.
        QVERIFY(!rtf.contains("\\*\\NeXTGraphic"));
    }

    // Formats come back in turn (runs, paragraphs, line ends of empty paragraphs): each is
    // written as it is wherever it stands, and the bytes depend on the text alone, not on
    // the order in which the document came to know its formats.
    void formatsUsedAgainAreWrittenAlike()
    {
        QTextDocument document;
        QTextCursor cursor(&document);
        QTextCharFormat bold = font(QStringLiteral("Georgia"), 17);
        bold.setFontWeight(QFont::Bold);
        QTextCharFormat red = font(QStringLiteral("Roboto"), 12);
        red.setForeground(QColor(200, 0, 0));
        const QTextCharFormat plain = font(QStringLiteral("Roboto"), 12);
        QTextCharFormat italic = font(QStringLiteral("Georgia"), 9.5);
        italic.setFontItalic(true);
        // Four rounds reuse the same formats in changing places. i % 2 alternates italic/plain
        // paragraphs and red/bold first words, i % 3 makes "Welle" red for i = 0 and 3 and bold
        // for i = 1 and 2, and each round ends with an empty right-aligned paragraph and a
        // picture.
        for (int i = 0; i < 4; ++i) {
            if (i > 0)
                cursor.insertBlock(paragraph(i % 2 ? Alignment::center : Alignment::natural), i % 2 ? italic : plain);
            cursor.insertText(QStringLiteral("Wind "), i % 2 ? red : bold);
            cursor.insertText(QStringLiteral("und "), plain);
            cursor.insertText(QStringLiteral("Welle"), i % 3 ? bold : red);
            cursor.insertBlock(paragraph(Alignment::right), i % 2 ? bold : italic); // empty
            insertPicture(cursor, QStringLiteral("nodpi.png"), QStringLiteral("Bild %1.png").arg(i), QStringLiteral("public.png"),
                          QSizeF(4, 2));
        }
        const QByteArray bytes = PoemRichText::encode(document);
        // Encoding the same document twice must give the same bytes, so nothing in the output
        // depends on state left over from the first call.
        QCOMPARE(PoemRichText::encode(document), bytes);
        QCOMPARE(describeRichText(*roundTrip(document)), describeRichText(document));

        // The same text built in another order of formats.
        QTextDocument reordered;
        QTextCursor other(&reordered);
        // Typing and deleting three runs makes this document register italic, red and plain first.
        // Its internal format order then differs from the source's, while insertFragment still
        // copies the same text.
        other.insertText(QStringLiteral("x"), italic);
        other.insertText(QStringLiteral("y"), red);
        other.insertText(QStringLiteral("z"), plain);
        other.select(QTextCursor::Document);
        other.removeSelectedText();
        other.insertFragment(QTextDocumentFragment(&document));
        QCOMPARE(textOf(reordered), textOf(document));
        // Equal bytes show that the output depends on the text and its formats alone, not on the
        // order in which the document learned its formats.
        QCOMPARE(PoemRichText::encode(reordered), bytes);
    }

    void namesAttachmentsUniquelyAndSafely()
    {
        QTextDocument document;
        QTextCursor cursor(&document);
        const QStringList given{QStringLiteral("Bild.png"),
                                QStringLiteral("Bild.png"),
                                QStringLiteral("BILD.png"),
                                QStringLiteral("../a{b}\\c.png"),
                                QString(),
                                QStringLiteral("TXT.rtf"),
                                QStringLiteral("Blüte.png")};
        for (const QString& name : given)
            insertPicture(cursor, QStringLiteral("nodpi.png"), name, QStringLiteral("public.png"), QSizeF(4, 2));
        const QByteArray bytes = PoemRichText::encode(document);
        // The expected names trace these rules. A repeat gets " 1". "BILD.png" clashes with
        // "Bild.png" when case is ignored, and "BILD 1.png" clashes with "Bild 1.png", so it gets
        // " 2". Path and RTF characters and non-ASCII letters become "_". A null name becomes
        // "Attachment.png", and "TXT.rtf" gives way to the text entry as "TXT 1.rtf".
        const QStringList expected{QStringLiteral("Bild.png"),    QStringLiteral("Bild 1.png"),     QStringLiteral("BILD 2.png"),
                                   QStringLiteral("_a_b__c.png"), QStringLiteral("Attachment.png"), QStringLiteral("TXT 1.rtf"),
                                   QStringLiteral("Bl_te.png")};
        QCOMPARE(entryNames(bytes), QStringList{QStringLiteral("TXT.rtf")} + expected + QStringList{QStringLiteral(".")});
        // Decoding must hand the stored, adjusted names back to the pictures in the same order.
        const std::unique_ptr<QTextDocument> decoded = PoemRichText::decode(bytes);
        QVERIFY(decoded);
        QStringList names;
        for (const RichTextFormat::Picture& picture : picturesOf(*decoded))
            names.append(picture.fileName);
        QCOMPARE(names, expected);
    }

    void decodesRtfdFirstThenRtf_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A null string in this column means the row expects decode to return nothing.
        QTest::addColumn<QString>("text"); // null: nothing decodes
        QTest::newRow("flat RTFD") << richTextFixture(QStringLiteral("minimal.rtfd")) << QStringLiteral("Hallo");
        QTest::newRow("RTF") << richTextFixture(QStringLiteral("mac-roman.rtf")) << QStringLiteral("Grüße “Zitat” €");
        // Replacing the closing brace leaves the RTFD's text unterminated. The row expects this to
        // fail as a whole rather than be read as something else.
        QTest::newRow("RTFD whose text is broken")
            << QByteArray(richTextFixture(QStringLiteral("minimal.rtfd"))).replace("Hallo}", "Hallo ") << QString();
        QTest::newRow("plain text") << QByteArray("Hallo") << QString();
        QTest::newRow("nothing") << QByteArray() << QString();
    }

    void decodesRtfdFirstThenRtf()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const std::unique_ptr<QTextDocument> decoded = PoemRichText::decode(bytes);
        // decode signals failure with a null pointer, not an empty document, and a plain text
        // input is not accepted.
        QCOMPARE(bool(decoded), !text.isNull());
        if (decoded)
            QCOMPARE(decoded->toPlainText(), text);
    }

    void picturesKeepTheSizeTheirFileDeclares_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSizeF>("points");
        // Points are pixels × 72 / dpi, so a file declaring 144 dpi is shown at half its pixel
        // count. A PNG without a pHYs chunk counts each pixel as one point.
        QTest::newRow("PNG at 144 dpi") << "dpi144.png" << QSizeF(20, 10);
        QTest::newRow("PNG without pHYs") << "nodpi.png" << QSizeF(40, 20);
        QTest::newRow("JPEG at 144 dpi") << "photo.jpg" << QSizeF(8, 4);
    }

    void picturesKeepTheSizeTheirFileDeclares()
    {
        QFETCH(QString, file);
        QFETCH(QSizeF, points);
        QCOMPARE(RichTextFormat::naturalSizeInPoints(richTextFixture(file)), std::optional<QSizeF>(points));
        // An appended picture stays PNG at full pixel size and declares the same resolution.
        QTextDocument empty;
        const std::unique_ptr<QTextDocument> appended = PoemRichText::appendingImage(richTextFixturePath(file), empty);
        const RichTextFormat::Picture picture = picturesOf(*appended).value(0);
        // Whatever format the source has, JPEG included, the appended picture is stored as PNG;
        // the check looks at the PNG signature.
        QVERIFY(picture.data.startsWith("\x89PNG"));
        QCOMPARE(picture.typeIdentifier, QStringLiteral("public.png"));
        QCOMPARE(QImage::fromData(richTextFixture(file)).size(), QImage::fromData(picture.data).size());
        const std::optional<QSizeF> stored = RichTextFormat::naturalSizeInPoints(picture.data);
        QVERIFY(stored);
        // Within 0.01 point, because a resolution stored as whole pixels per metre, as PNG does,
        // cannot hold 144 dpi exactly.
        QVERIFY(qAbs(stored->width() - points.width()) < 0.01 && qAbs(stored->height() - points.height()) < 0.01);
    }

    void appendedPicturesAreShownAtMost500By650_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSizeF>("shown");
        // The shown size is scaled by the smallest of 500 / width, 650 / height and 1. 1000 × 1000
        // scales by 0.5 to 500 × 500, 400 × 2600 scales by 0.25 to 100 × 650, and 200 × 100 stays
        // as it is.
        QTest::newRow("1000 x 1000") << "square-1000.png" << QSizeF(500, 500);
        QTest::newRow("400 x 2600") << "tall-400x2600.png" << QSizeF(100, 650);
        QTest::newRow("200 x 100 keeps its size") << "wide-200x100.png" << QSizeF(200, 100);
        // The limit applies to the size in points from the file's resolution, here 20 × 10, not to
        // the pixel count.
        QTest::newRow("size from the file's resolution") << "dpi144.png" << QSizeF(20, 10);
    }

    void appendedPicturesAreShownAtMost500By650()
    {
        QFETCH(QString, file);
        QFETCH(QSizeF, shown);
        QTextDocument empty;
        const std::unique_ptr<QTextDocument> appended = PoemRichText::appendingImage(richTextFixturePath(file), empty);
        QCOMPARE(picturesOf(*appended).value(0).displaySize, shown);
        // The size survives storing.
        QCOMPARE(picturesOf(*roundTrip(*appended)).value(0).displaySize, shown);
    }

    void appendedPictureSitsOnItsOwnCentredLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<QString>("expected");
        // An empty text gets no line feed before the picture. A trailing line feed is reused as
        // the picture's paragraph. A U+2028 line break does not end a paragraph, so a new
        // paragraph still starts after it.
        QTest::newRow("empty text: no line feed before") << QString() << 1 << QStringLiteral("\uFFFC\n");
        QTest::newRow("text without line feed") << QStringLiteral("Vers") << 1 << QStringLiteral("Vers\n\uFFFC\n");
        QTest::newRow("text ending with a line feed") << QStringLiteral("Vers\n") << 1 << QStringLiteral("Vers\n\uFFFC\n");
        QTest::newRow("text ending with a line break")
            << QStringLiteral("Vers\u2028") << 1 << QStringLiteral("Vers\u2028\n\uFFFC\n");
        QTest::newRow("two pictures") << QStringLiteral("Vers") << 2 << QStringLiteral("Vers\n\uFFFC\n\uFFFC\n");
    }

    void appendedPictureSitsOnItsOwnCentredLine()
    {
        QFETCH(QString, text);
        QFETCH(int, pictures);
        QFETCH(QString, expected);
        QTextDocument document;
        QTextCursor(&document).insertText(text, font(QStringLiteral("Roboto"), 17));
        const QStringList before = describeRichText(document);

        std::unique_ptr<QTextDocument> result;
        for (int i = 0; i < pictures; ++i)
            result = PoemRichText::appendingImage(richTextFixturePath(QStringLiteral("nodpi.png")), result ? *result : document);
        QCOMPARE(describeRichText(document), before);
        QCOMPARE(textOf(*result), expected);
        // The given text keeps its paragraphs; every picture paragraph and the one after are centred.
        const int textBlocks = text.isEmpty() ? 0 : int(text.count(u'\n')) + 1 - (text.endsWith(u'\n') ? 1 : 0);
        int index = 0;
        for (QTextBlock block = result->begin(); block.isValid(); block = block.next(), ++index) {
            const Alignment alignment = RichTextFormat::alignment(block.blockFormat());
            // Every paragraph after the original text must be centred, the one that follows each
            // picture included.
            QCOMPARE(alignment, index < textBlocks ? Alignment::natural : Alignment::center);
        }
        QCOMPARE(picturesOf(*result).size(), pictures);
        QCOMPARE(describeRichText(*roundTrip(*result)), describeRichText(*result));
    }

    void appendingKeepsTheGivenTextAsItWas()
    {
        QTextDocument document;
        fillRichPoem(document);
        const QStringList before = describeRichText(document);
        const std::unique_ptr<QTextDocument> result =
            PoemRichText::appendingImage(richTextFixturePath(QStringLiteral("nodpi.png")), document);
        // The description of the result must begin with the original's, line for line; the picture
        // only adds to the end.
        QCOMPARE(describeRichText(*result).mid(0, before.size()), before);
        QCOMPARE(picturesOf(*result).size(), picturesOf(document).size() + 1);
    }

    void appendingWhatIsNoPictureFails_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("text file named like a picture") << richTextFixturePath(QStringLiteral("not-a-picture.png"));
        QTest::newRow("missing file") << richTextFixturePath(QStringLiteral("gibt-es-nicht.png"));
        // An empty file is named by the Unix path /dev/null.
        QTest::newRow("empty file") << QStringLiteral("/dev/null");
    }

    void appendingWhatIsNoPictureFails()
    {
        QFETCH(QString, file);
        QTextDocument document;
        QTextCursor(&document).insertText(QStringLiteral("Vers"), font(QStringLiteral("Roboto"), 17));
        const QStringList before = describeRichText(document);
        try {
            PoemRichText::appendingImage(file, document);
            QFAIL("no error");
        } catch (const CocoaError& error) {
            // A missing file, an empty one and a text file all fail with the same corrupt-file
            // code and description.
            QCOMPARE(error.code(), CocoaError::Code::fileReadCorruptFile);
            QCOMPARE(error.description(), corruptFileDescription);
        }
        // The failed append must leave the given document exactly as it was.
        QCOMPARE(describeRichText(document), before);
    }

    void worksOffTheMainThread()
    {
        QTextDocument document;
        fillRichPoem(document);
        const QByteArray bytes = PoemRichText::encode(document);
        // bytes is captured by value, so the worker thread works on its own copy. result() blocks
        // until the thread has encoded the decoded document again.
        const QByteArray again = QtConcurrent::run([bytes] {
                                     const std::unique_ptr<QTextDocument> decoded = PoemRichText::decode(bytes);
                                     return decoded ? PoemRichText::encode(*decoded) : QByteArray();
                                 }).result();
        QCOMPARE(again, bytes);
    }

    // LibreOffice, an outside RTF reader, reads the text we store with its formats.
    void libreOfficeReadsOurRtf()
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        // Skipped rather than failed when LibreOffice is not installed.
        if (soffice.isEmpty())
            QSKIP("LibreOffice (soffice) is not installed");
        QTextDocument document;
        QTextCursor cursor(&document);
        QTextCharFormat title = font(QStringLiteral("Georgia"), 14);
        title.setFontWeight(QFont::Bold);
        title.setForeground(QColor(255, 0, 0));
        cursor.insertText(QStringLiteral("Grüße aus Köln 😀 – „Zitat“"), title);
        QTextCharFormat verse = font(QStringLiteral("Georgia"), 10.5);
        verse.setFontItalic(true);
        verse.setForeground(QColor(0, 0, 255));
        cursor.insertBlock(QTextBlockFormat(), verse);
        cursor.insertText(QStringLiteral("kursiv blau\u2028neue Zeile {x} \\ y\tz"), verse);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString rtfPath = dir.filePath(QStringLiteral("gedicht.rtf"));
        {
            QFile file(rtfPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Only the RTF part of the encoded package is written, since the outside reader is
            // given a plain .rtf file.
            file.write(FlatRtfd::read(PoemRichText::encode(document))->rtf);
        }
        // Each conversion runs with its own user profile under the temporary directory, and is
        // counted as a success only if it ends with exit code 0 within 180 seconds.
        const auto convert = [&](const QString& filter, const QString& profile) {
            QProcess process;
            process.start(soffice,
                          {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(profile), QStringLiteral("--headless"),
                           QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), dir.path(), rtfPath});
            return process.waitForFinished(180000) && process.exitCode() == 0;
        };
        QVERIFY(convert(QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("profile-text")));
        QFile text(dir.filePath(QStringLiteral("gedicht.txt")));
        QVERIFY(text.open(QIODevice::ReadOnly));
        QString converted = QString::fromUtf8(text.readAll());
        // A leading byte order mark from the UTF-8 export is removed before comparing.
        if (converted.startsWith(QChar(0xFEFF)))
            converted.remove(0, 1);
        // trimmed() drops whitespace the converter adds at either end; the document's own text has
        // none there.
        QCOMPARE(converted.trimmed(), textOf(document));

        QVERIFY(convert(QStringLiteral("docx"), QStringLiteral("profile-docx")));
        QProcess python;
        // The inline script prints one JSON object per run of the converted .docx, with its text,
        // bold and italic flags, size in points (0 if unset) and RGB colour ("" if unset).
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QStringLiteral(R"(
import docx, json, sys
runs = []
for paragraph in docx.Document(sys.argv[1]).paragraphs:
    for run in paragraph.runs:
        color = run.font.color
        runs.append({"text": run.text, "bold": bool(run.bold), "italic": bool(run.italic),
                     "size": run.font.size.pt if run.font.size else 0,
                     "color": str(color.rgb) if color is not None and color.type is not None else ""})
print(json.dumps(runs))
)"),
                      dir.filePath(QStringLiteral("gedicht.docx"))});
        QVERIFY(python.waitForFinished(60000));
        QCOMPARE(python.exitCode(), 0);
        const QJsonArray runs = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
        // Returns the first run whose text contains the word, or an empty object. With an empty
        // object, every following comparison fails instead of crashing.
        const auto runWith = [&](const QString& word) {
            for (const QJsonValue& run : runs) {
                if (run[QStringLiteral("text")].toString().contains(word))
                    return run.toObject();
            }
            return QJsonObject();
        };
        const QJsonObject first = runWith(QStringLiteral("Grüße"));
        QCOMPARE(first[QStringLiteral("bold")].toBool(), true);
        QCOMPARE(first[QStringLiteral("italic")].toBool(), false);
        QCOMPARE(first[QStringLiteral("size")].toDouble(), 14.0);
        // QColor(255, 0, 0) from the title format must come back as the hex value FF0000.
        QCOMPARE(first[QStringLiteral("color")].toString(), QStringLiteral("FF0000"));
        const QJsonObject second = runWith(QStringLiteral("kursiv"));
        QCOMPARE(second[QStringLiteral("bold")].toBool(), false);
        QCOMPARE(second[QStringLiteral("italic")].toBool(), true);
        QCOMPARE(second[QStringLiteral("size")].toDouble(), 10.5);
        QCOMPARE(second[QStringLiteral("color")].toString(), QStringLiteral("0000FF"));
    }
};

// Creates the application object and runs every private slot in declaration order.
QTEST_MAIN(tst_PoemRichText)
#include "tst_PoemRichText.moc"
