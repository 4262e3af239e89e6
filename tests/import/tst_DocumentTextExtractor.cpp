/*
 * Tests DocumentTextExtractor as a whole and in its parts: how a reader is picked from the file
 * name, which error kind and description each bad file raises, how plain and attributed text is
 * cleaned, how PDF lines are ordered and split into paragraphs, how DOCX formatting, styles and
 * pictures come through, and whether extraction works from many threads at once. The helpers in
 * the anonymous namespace build small QTextDocuments from text and find fragment formats and
 * blocks by the text they contain. initTestCase points the XDG config and data variables at a
 * temporary folder before any test runs. cleanup removes the editor font setting after every test,
 * so a value written by editorFontSetting cannot reach later tests. Each data-driven slot reads
 * its columns with QFETCH from the matching _data method.
 */
#include "import/DocumentTextExtractor.h"

#include "platform/RichTextFormat.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>

#include <zip.h>

using Extractor = DocumentTextExtractor;
using Kind = DocumentTextExtractor::ExtractError::Kind;
// Registers Kind as a metatype so failures_data can use it as a column type and failures can
// QFETCH it.
Q_DECLARE_METATYPE(Kind)

namespace {

// Joins the name onto the compile-time QUILL_TEST_DATA folder's extract subfolder without checking
// that the file exists. The rows for missing files depend on this.
QString fixture(const QString& name)
{
    return QStringLiteral(QUILL_TEST_DATA "/extract/") + name;
}

// A document whose paragraphs are the pieces of `text` between "\n" (each one ending with
// its paragraph break, as the DOCX reader delivers them).
std::unique_ptr<QTextDocument> paragraphs(const QString& text, const QTextCharFormat& format = {})
{
    // insertText turns every remaining "\n" into a block break. Dropping one final "\n" means
    // "A\nB\n" gives two blocks, not three. Likewise "Zeile\n\n\nZwei" gives the four blocks
    // "Zeile", "", "" and "Zwei".
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    cursor.insertText(text.endsWith(u'\n') ? text.chopped(1) : text, format);
    return document;
}

// Collects the format of every fragment whose text contains the given string, walking blocks in
// document order. With an empty string every fragment matches, and docxFormatting uses that to
// visit them all.
QList<QTextCharFormat> formatsOf(const QTextDocument& document, const QString& text)
{
    QList<QTextCharFormat> out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text().contains(text))
                out.append(it.fragment().charFormat());
        }
    }
    return out;
}

QTextCharFormat formatOf(const QTextDocument& document, const QString& text)
{
    const QList<QTextCharFormat> formats = formatsOf(document, text);
    // If nothing matches, a default format comes back. A missing text then fails on default values
    // instead of indexing an empty list.
    return formats.isEmpty() ? QTextCharFormat() : formats.first();
}

// Returns the first block whose text contains the string, or an invalid block when none does.
QTextBlock blockOf(const QTextDocument& document, const QString& text)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text().contains(text))
            return block;
    }
    return {};
}

// Reads one entry of a ZIP archive with libzip. If the archive or the entry cannot be opened, the
// result is an empty array.
QByteArray zipEntry(const QString& archive, const char* name)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    QByteArray out;
    if (zip_file_t* file = zip_fopen(zip, name, 0)) {
        char buffer[4096];
        zip_int64_t n;
        // zip_fread returns 0 at the end and -1 on an error, and either one stops the loop.
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
            out.append(buffer, n);
        zip_fclose(file);
    }
    // zip_discard closes the archive without writing anything, which is all a read-only open
    // needs.
    zip_discard(zip);
    return out;
}

// The expected text of both kurzes_gedicht fixtures, and of every successful row in extensions. It
// has no final line break.
const QString poem = QStringLiteral("Herbstmond\n\nDer Mond steigt über kahle Äste,\ndie Nacht legt sich auf Feld und Rain.\n"
                                    "Ich zähle still die letzten Gäste\nund lösche dann das Licht allein.");

} // namespace

class DocumentTextExtractorTest : public QObject {
    Q_OBJECT

private:
    // Kept as a member so the folder, and the settings under it, last for the whole test run.
    QTemporaryDir m_home;

    static Extractor::PDFLine line(const QString& text, double minX, double midY)
    {
        return Extractor::PDFLine{text, QRectF(minX, midY - 5, 100, 10)};
    }

private slots:
    void initTestCase();
    void cleanup();

    void extensions_data();
    void extensions();
    void failures_data();
    void failures();

    void lineCleanup_data();
    void lineCleanup();
    void plainCleanup_data();
    void plainCleanup();
    void editorLook_data();
    void editorLook();
    void editorLookKeepsTheRest();
    void editorFontSetting();

    void lineOrder_data();
    void lineOrder();
    void paragraphGaps_data();
    void paragraphGaps();
    void lineDistance_data();
    void lineDistance();
    void median_data();
    void median();

    void officeFiles_data();
    void officeFiles();
    void docxStructure_data();
    void docxStructure();
    void docxFormatting();
    void docxStyles();
    void docxPicture();
    void docxPictureConverted();
    void docxOnePass_data();
    void docxOnePass();
    void pdfPositions();
    void pdfFallsBackToWholeText();

    void worksOnSeveralThreads();
};

void DocumentTextExtractorTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Set in initTestCase so the variables are in place before any test reads or writes a setting.
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
}

void DocumentTextExtractorTest::cleanup()
{
    // Runs after every test function, so each test starts with no editor font chosen and the
    // default family applies.
    UserDefaults::remove(QStringLiteral("editorFontName"));
}

// ---------------------------------------------------------------------------------------
// Dispatch and errors

void DocumentTextExtractorTest::extensions_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    // Rows where a read should succeed leave this empty, and rich says whether a rich document is
    // expected.
    QTest::addColumn<QString>("error"); // empty: read
    QTest::addColumn<bool>("rich");

    // These rows show that the reader is chosen from the last file-name suffix alone, ignoring
    // case and ignoring the content and any dot in a folder name.
    QTest::newRow("DOCX in capitals") << "kurzes_gedicht.docx"
                                      << "Gedicht.DOCX" << QString() << true;
    QTest::newRow("PDF in capitals") << "kurzes_gedicht.pdf"
                                     << "Scan.PDF" << QString() << false;
    QTest::newRow("doc") << "kurzes_gedicht.docx"
                         << "Gedicht.doc"
                         << "Nicht unterstütztes Dateiformat: doc" << false;
    QTest::newRow("no extension") << "kurzes_gedicht.docx"
                                  << "Gedicht"
                                  << "Nicht unterstütztes Dateiformat: " << false;
    QTest::newRow("trailing dot") << "kurzes_gedicht.docx"
                                  << "Gedicht."
                                  << "Nicht unterstütztes Dateiformat: " << false;
    QTest::newRow("dot in folder only") << "kurzes_gedicht.docx"
                                        << "ordner.docx/Gedicht"
                                        << "Nicht unterstütztes Dateiformat: " << false;
    // An empty source means the path names a folder, not a copied file. Each reader then fails
    // with its usual "could not open" or "could not read" message.
    QTest::newRow("folder named .pdf") << ""
                                       << "Ordner.pdf/"
                                       << "Extraktion fehlgeschlagen: PDF konnte nicht geöffnet werden." << false;
    QTest::newRow("folder named .docx") << ""
                                        << "Ordner.docx/"
                                        << "Extraktion fehlgeschlagen: Die Datei konnte nicht gelesen werden." << false;
    // A PDF renamed to .docx goes to the DOCX reader, which rejects it as not a valid DOCX.
    QTest::newRow("content is not examined") << "kurzes_gedicht.pdf"
                                             << "Gedicht.docx"
                                             << "Extraktion fehlgeschlagen: Die Datei ist kein gültiges DOCX-Dokument." << false;
}

void DocumentTextExtractorTest::extensions()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    QFETCH(QString, error);
    QFETCH(bool, rich);

    QTemporaryDir dir;
    QString path = dir.filePath(name);
    // For "Ordner.pdf/", absolutePath is the folder itself, so mkpath creates it. For
    // "ordner.docx/Gedicht", it creates the parent folder that the copy goes into.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    if (source.isEmpty())
        path.chop(1); // the folder itself
    else
        QVERIFY(QFile::copy(fixture(source), path));
    // Either the read succeeds with the poem and a rich document only for DOCX, or the error text
    // matches. If an error is expected but none is thrown, QVERIFY2 fails. If an unexpected error
    // is thrown, its description fails to match the empty string.
    try {
        const Extractor::ExtractedDocument document = Extractor::extractDocument(path);
        QVERIFY2(error.isEmpty(), "expected an error");
        QCOMPARE(document.text, poem);
        QCOMPARE(document.richText != nullptr, rich);
    } catch (const Extractor::ExtractError& e) {
        QCOMPARE(e.description(), error);
        // what() must carry the same text as description(), as UTF-8.
        QCOMPARE(QString::fromUtf8(e.what()), error);
    }
}

void DocumentTextExtractorTest::failures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("description");

    const QString failed = QStringLiteral("Extraktion fehlgeschlagen: ");
    const QString pdf = failed + QStringLiteral("PDF konnte nicht geöffnet werden.");
    const QString empty = QStringLiteral("Kein Text extrahiert (leer).");

    // All rows use Kind::failed except the two blank files, which raise Kind::emptyText with their
    // own description.
    QTest::newRow("not a ZIP") << "kein_zip.docx" << Kind::failed << failed + "Die Datei ist kein gültiges DOCX-Dokument.";
    QTest::newRow("no document part") << "ohne_dokument.docx" << Kind::failed
                                      << failed + "Dem DOCX-Dokument fehlt der Textteil (word/document.xml).";
    QTest::newRow("encrypted document") << "verschluesselt.docx" << Kind::failed
                                        << failed + "Das DOCX-Dokument ist verschlüsselt.";
    QTest::newRow("encrypted ZIP entries") << "zip_passwort.docx" << Kind::failed
                                           << failed + "Das DOCX-Dokument ist verschlüsselt.";
    // The two size rows differ only in which limit they break, as their names say. Both give the
    // same "too large" description.
    QTest::newRow("entry over 64 MB") << "bombe.docx" << Kind::failed << failed + "Ein Teil des DOCX-Dokuments ist zu groß.";
    QTest::newRow("entry over 100x beyond 1 MB")
        << "verhaeltnis.docx" << Kind::failed << failed + "Ein Teil des DOCX-Dokuments ist zu groß.";
    QTest::newRow("too many paragraphs") << "zu_viele_absaetze.docx" << Kind::failed
                                         << failed + "Das DOCX-Dokument ist zu umfangreich.";
    QTest::newRow("too many line breaks") << "zu_viele_umbrueche.docx" << Kind::failed
                                          << failed + "Das DOCX-Dokument ist zu umfangreich.";
    QTest::newRow("DTD with entities") << "dtd.docx" << Kind::failed
                                       << failed
            + "Das DOCX-Dokument enthält unzulässige XML-Deklarationen (DTD oder Entitäten).";
    QTest::newRow("broken XML") << "kaputtes_xml.docx" << Kind::failed << failed + "Das DOCX-Dokument ist beschädigt.";
    QTest::newRow("broken deflate stream") << "kaputt.docx" << Kind::failed << failed + "Das DOCX-Dokument ist beschädigt.";
    // A missing DOCX gets the "could not read" description. A missing PDF shares the single PDF
    // open message with damaged and password-protected files.
    QTest::newRow("missing DOCX") << "gibt_es_nicht.docx" << Kind::failed << failed + "Die Datei konnte nicht gelesen werden.";
    QTest::newRow("blank DOCX") << "leer.docx" << Kind::emptyText << empty;
    QTest::newRow("damaged PDF") << "kaputt.pdf" << Kind::failed << pdf;
    QTest::newRow("PDF with user password") << "passwort.pdf" << Kind::failed << pdf;
    QTest::newRow("missing PDF") << "gibt_es_nicht.pdf" << Kind::failed << pdf;
    QTest::newRow("PDF without text") << "ohne_text.pdf" << Kind::emptyText << empty;
}

void DocumentTextExtractorTest::failures()
{
    QFETCH(QString, file);
    QFETCH(Kind, kind);
    QFETCH(QString, description);
    // QFAIL ends the test if extraction returns normally. Every row must throw, and throw with the
    // expected kind and description.
    try {
        Extractor::extractDocument(fixture(file));
        QFAIL("no error");
    } catch (const Extractor::ExtractError& e) {
        QCOMPARE(e.kind(), kind);
        QCOMPARE(e.description(), description);
    }
}

// ---------------------------------------------------------------------------------------
// Clean-up

void DocumentTextExtractorTest::lineCleanup_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    // Trace: after paragraphs() the blocks are "  Titel  ", "", "", "", "Zeile 1\r", "Zeile 2  "
    // and "". Each block is trimmed, the blank run collapses to one empty line, CR LF becomes one
    // break, and the trailing empty block leaves a single final break.
    QTest::newRow("blank runs, CR LF, one final break") << "  Titel  \n\n\n\nZeile 1\r\nZeile 2  \n\n"
                                                        << "Titel\n\nZeile 1\nZeile 2\n";
    // U+2028, U+0085 and a lone CR inside a paragraph count as line ends, and leading blank lines
    // are dropped. Two U+2028 in a row give one empty line between A and B.
    QTest::newRow("line terminators inside paragraphs") << "\n \n\tA\u2028\u2028B\u0085C\rD"
                                                        << "A\n\nB\nC\nD";
    QTest::newRow("line break ending the last paragraph") << "A\u2028"
                                                          << "A\n";
    // No-break space, tab and ideographic space all count as white space, so nothing is left.
    QTest::newRow("only white space") << "  \n\u00A0\n\t\u2028\u3000"
                                      << "";
    // Only the ends of a line are trimmed. White space inside it stays exactly as it was.
    QTest::newRow("inner spaces stay") << "a\u00A0 b\t c"
                                       << "a\u00A0 b\t c";
}

void DocumentTextExtractorTest::lineCleanup()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    // characters() gives the cleaned document's plain text, with a "\n" between blocks.
    const auto cleaned = Extractor::cleanupAttributed(*paragraphs(input));
    QCOMPARE(Extractor::characters(*cleaned), output);
}

void DocumentTextExtractorTest::plainCleanup_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    // Unlike the attributed clean-up, the plain one trims the end completely, so no final break
    // survives the same input as the first lineCleanup row.
    QTest::newRow("blank runs, CR LF, end trimmed") << "  Titel  \n\n\n\nZeile 1\r\nZeile 2  \n\n"
                                                    << "Titel\n\nZeile 1\nZeile 2";
    // A lone CR counts as a break. The three CR LF after " b" give two empty lines, which collapse
    // to one.
    QTest::newRow("lone CR and leading blanks") << "\n\n a \r b\r\n\r\n\r\nc \n"
                                                << "a\nb\n\nc";
    QTest::newRow("white space only") << " \n\t\n"
                                      << "";
}

void DocumentTextExtractorTest::plainCleanup()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QCOMPARE(Extractor::cleanup(input), output);
}

void DocumentTextExtractorTest::editorLook_data()
{
    // A size of 0 leaves the point size unset, so the editor's default size is expected.
    QTest::addColumn<double>("size"); // 0: no size
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<double>("expectedSize");

    // Without a size the text gets 17 points. Set sizes are held between 8 and 48, so 6 becomes 8
    // and 72 becomes 48, while 8, 12 and 48 stay as they are.
    QTest::newRow("no font") << 0.0 << false << false << 17.0;
    QTest::newRow("6 points") << 6.0 << false << false << 8.0;
    QTest::newRow("8 points") << 8.0 << false << false << 8.0;
    QTest::newRow("12 points") << 12.0 << false << false << 12.0;
    QTest::newRow("48 points") << 48.0 << false << false << 48.0;
    QTest::newRow("72 points") << 72.0 << false << false << 48.0;
    QTest::newRow("bold") << 12.0 << true << false << 12.0;
    QTest::newRow("italic") << 12.0 << false << true << 12.0;
    QTest::newRow("bold italic") << 0.0 << true << true << 17.0;
}

void DocumentTextExtractorTest::editorLook()
{
    QFETCH(double, size);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(double, expectedSize);

    QTextCharFormat format;
    // The source family is always replaced. With no setting stored, cleanup() having removed it,
    // the expected family is Roboto.
    RichTextFormat::setFontFamily(format, QStringLiteral("Liberation Serif"));
    if (size > 0)
        format.setFontPointSize(size);
    if (bold)
        format.setFontWeight(QFont::Bold);
    format.setFontItalic(italic);
    // The four source blocks, Zeile, two empties and Zwei, become three, so "Zeile\n\nZwei" is
    // expected.
    const auto cleaned = Extractor::cleanupAttributed(*paragraphs(QStringLiteral("Zeile\n\n\nZwei"), format));
    QCOMPARE(Extractor::characters(*cleaned), QStringLiteral("Zeile\n\nZwei"));

    const QTextCharFormat result = formatOf(*cleaned, QStringLiteral("Zeile"));
    QCOMPARE(RichTextFormat::fontFamily(result), QStringLiteral("Roboto"));
    QCOMPARE(result.fontPointSize(), expectedSize);
    QCOMPARE(RichTextFormat::isBold(result), bold);
    QCOMPARE(result.fontItalic(), italic);

    // The line breaks and the empty line the clean-up makes are in the editor font at 17.
    const QTextBlock empty = cleaned->begin().next();
    QVERIFY(empty.text().isEmpty());
    QCOMPARE(RichTextFormat::fontFamily(empty.charFormat()), QStringLiteral("Roboto"));
    QCOMPARE(empty.charFormat().fontPointSize(), 17.0);
    // The inserted empty line also gets natural alignment, not the alignment of a neighbouring
    // paragraph.
    QCOMPARE(RichTextFormat::alignment(empty.blockFormat()), RichTextFormat::Alignment::natural);
}

// Checks what the clean-up keeps and what it drops. Foreground and background colours go, while
// underline, strike-out, superscript, block alignment and bottom margin stay.
void DocumentTextExtractorTest::editorLookKeepsTheRest()
{
    QTextCharFormat format;
    format.setForeground(QColor(Qt::red));
    format.setBackground(QColor(Qt::yellow));
    format.setFontUnderline(true);
    format.setFontStrikeOut(true);
    format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    auto source = paragraphs(QStringLiteral("  bunt  "), format);
    QTextBlockFormat block;
    RichTextFormat::setAlignment(block, RichTextFormat::Alignment::center);
    block.setBottomMargin(6);
    // Applies the centred block format with a 6-point bottom margin to the one block of the
    // source.
    QTextCursor(source.get()).setBlockFormat(block);

    const auto cleaned = Extractor::cleanupAttributed(*source);
    // The surrounding spaces are trimmed from the single paragraph.
    QCOMPARE(Extractor::characters(*cleaned), QStringLiteral("bunt"));
    const QTextCharFormat result = formatOf(*cleaned, QStringLiteral("bunt"));
    QVERIFY(!result.hasProperty(QTextFormat::ForegroundBrush));
    QVERIFY(!result.hasProperty(QTextFormat::BackgroundBrush));
    QVERIFY(result.fontUnderline());
    QVERIFY(result.fontStrikeOut());
    QCOMPARE(result.verticalAlignment(), QTextCharFormat::AlignSuperScript);
    QCOMPARE(RichTextFormat::alignment(cleaned->begin().blockFormat()), RichTextFormat::Alignment::center);
    QCOMPARE(cleaned->begin().blockFormat().bottomMargin(), 6.0);
}

void DocumentTextExtractorTest::editorFontSetting()
{
    const auto source = paragraphs(QStringLiteral("Wort"));
    // An installed family from the setting is used as it is.
    UserDefaults::setValue(QStringLiteral("editorFontName"), QStringLiteral("DejaVu Sans"));
    QCOMPARE(RichTextFormat::fontFamily(formatOf(*Extractor::cleanupAttributed(*source), QStringLiteral("Wort"))),
             QStringLiteral("DejaVu Sans"));
    // A family that does not exist falls back to Roboto, just as when no setting is stored.
    UserDefaults::setValue(QStringLiteral("editorFontName"), QStringLiteral("Keine solche Schrift"));
    QCOMPARE(RichTextFormat::fontFamily(formatOf(*Extractor::cleanupAttributed(*source), QStringLiteral("Wort"))),
             QStringLiteral("Roboto"));

    // A run that read the setting once passes the family in: that family holds, whatever
    // the setting says by now, for the text and the lines the clean-up adds.
    const Extractor::ExtractedDocument given =
        Extractor::extractDocument(fixture(QStringLiteral("strophen.docx")), QStringLiteral("DejaVu Sans"));
    // Checks the block character format too, not only the fragments, so empty lines the clean-up
    // adds also carry the passed family.
    for (QTextBlock block = given.richText->begin(); block.isValid(); block = block.next()) {
        QCOMPARE(RichTextFormat::fontFamily(block.charFormat()), QStringLiteral("DejaVu Sans"));
        for (auto it = block.begin(); !it.atEnd(); ++it)
            QCOMPARE(RichTextFormat::fontFamily(it.fragment().charFormat()), QStringLiteral("DejaVu Sans"));
    }
    // The family only affects formatting. The plain text matches a run that reads the setting
    // itself.
    QCOMPARE(given.text, Extractor::extractDocument(fixture(QStringLiteral("strophen.docx"))).text);
}

// ---------------------------------------------------------------------------------------
// Lines of a PDF page

void DocumentTextExtractorTest::lineOrder_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<QPointF>>("positions"); // (minX, midY)
    QTest::addColumn<QString>("text");             // empty: only finishing counts

    // A larger midY sorts first. Here a at 124 comes before b at 112, which comes before c at 100.
    QTest::newRow("top to bottom") << QStringList{"c", "a", "b"} << QList<QPointF>{{0, 100}, {0, 124}, {0, 112}} << "a\nb\nc";
    // Centres up to 2.0 apart count as one row and sort by minX. At 2.1 apart they become two
    // rows.
    QTest::newRow("2.0 apart is one row, left first")
        << QStringList{"rechts", "links"} << QList<QPointF>{{300, 102}, {72, 100}} << "links\nrechts";
    QTest::newRow("2.1 apart are two rows, higher first")
        << QStringList{"tiefer", "hoeher"} << QList<QPointF>{{72, 100}, {300, 102.1}} << "hoeher\ntiefer";
    // Identical positions keep the input order.
    QTest::newRow("equal lines keep their order")
        << QStringList{"eins", "zwei", "drei"} << QList<QPointF>{{72, 100}, {72, 100}, {72, 100}} << "eins\nzwei\ndrei";
    // Not transitive: rows 1.5 apart chain over more than 2 points.
    QStringList texts;
    QList<QPointF> positions;
    for (int i = 0; i < 40; ++i) {
        texts.append(QString::number(i));
        // midY runs from 100 to 109 in steps of 1.5. Each neighbour is within 2 of the next while
        // the ends are 9 apart, so "same row" does not form consistent groups.
        positions.append(QPointF((i * 37) % 11, 100 + (i % 7) * 1.5));
    }
    QTest::newRow("chained rows") << texts << positions << QString();
}

void DocumentTextExtractorTest::lineOrder()
{
    QFETCH(QStringList, texts);
    QFETCH(QList<QPointF>, positions);
    QFETCH(QString, text);
    QList<Extractor::PDFLine> lines;
    for (qsizetype i = 0; i < texts.size(); ++i)
        lines.append(line(texts.at(i), positions.at(i).x(), positions.at(i).y()));
    Extractor::sortLines(lines);
    QStringList sorted;
    for (const auto& l : lines)
        sorted.append(l.text);
    QCOMPARE(sorted.size(), texts.size());
    // For the chained row only, the test checks that sorting finishes and returns every line
    // exactly once, since the texts are distinct numbers.
    if (!text.isEmpty())
        QCOMPARE(sorted.join(u'\n'), text);
    else
        QCOMPARE(QSet<QString>(sorted.begin(), sorted.end()).size(), texts.size());
}

void DocumentTextExtractorTest::paragraphGaps_data()
{
    QTest::addColumn<QList<double>>("midYs"); // top to bottom
    // Each row's gaps are the differences of consecutive midYs, and a blank line goes in only
    // where a gap is strictly above the threshold.
    QTest::addColumn<QString>("text");

    // Median gap 12: threshold 16.2.
    QTest::newRow("gap 16.0 under 16.2") << QList<double>{700, 688, 676, 660} << "0\n1\n2\n3";
    QTest::newRow("gap 16.5 over 16.2") << QList<double>{700, 688, 676, 659.5} << "0\n1\n2\n\n3";
    // Median gap 6: threshold 6 + 3 = 9 (6 x 1.35 is less).
    QTest::newRow("gap 9.0 at 9") << QList<double>{700, 694, 688, 679} << "0\n1\n2\n3";
    QTest::newRow("gap 9.1 over 9") << QList<double>{700, 694, 688, 678.9} << "0\n1\n2\n\n3";
    // One row only: d = 12, threshold 16.2.
    QTest::newRow("single line") << QList<double>{700} << "0";
}

// Lines are labelled with their index, so the expected text shows where pageText put blank lines.
void DocumentTextExtractorTest::paragraphGaps()
{
    QFETCH(QList<double>, midYs);
    QFETCH(QString, text);
    QList<Extractor::PDFLine> lines;
    for (int i = 0; i < midYs.size(); ++i)
        lines.append(line(QString::number(i), 72, midYs.at(i)));
    QCOMPARE(Extractor::pageText(lines), text);
}

void DocumentTextExtractorTest::lineDistance_data()
{
    QTest::addColumn<QList<double>>("midYs");
    QTest::addColumn<double>("distance");
    // Gaps of 0.5, 14 and 14. The 0.5 gap is dropped, so the median is 14.
    QTest::newRow("gaps of 1.0 or less do not count") << QList<double>{128.5, 128, 114, 100} << 14.0;
    // Both gaps are 0.5 and both are dropped. With no gaps left, the median falls back to 12, the
    // same as for a single line.
    QTest::newRow("one row in pieces") << QList<double>{100.5, 100, 99.5} << 12.0;
    QTest::newRow("single line") << QList<double>{100} << 12.0;
}

void DocumentTextExtractorTest::lineDistance()
{
    QFETCH(QList<double>, midYs);
    QFETCH(double, distance);
    QList<Extractor::PDFLine> lines;
    for (double y : midYs)
        lines.append(line(QStringLiteral("x"), 0, y));
    QCOMPARE(Extractor::medianLineDistance(lines), distance);
}

void DocumentTextExtractorTest::median_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("median");
    // 10, 14, 20 sorted gives 14 in the middle. 10, 14, 20, 30 gives the mean of 14 and 20, which
    // is 17. An empty list gives 12.
    QTest::newRow("odd") << QList<double>{20, 10, 14} << 14.0;
    QTest::newRow("even") << QList<double>{30, 10, 20, 14} << 17.0;
    QTest::newRow("empty") << QList<double>{} << 12.0;
}

void DocumentTextExtractorTest::median()
{
    QFETCH(QList<double>, values);
    QFETCH(double, median);
    QCOMPARE(Extractor::median(values), median);
}

// ---------------------------------------------------------------------------------------
// Files written by an office program

void DocumentTextExtractorTest::officeFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");

    const QString stanzas =
        QStringLiteral("Abendlied\n\nErste Strophe, erste Zeile,\nerste Strophe, zweite Zeile,\nerste Strophe, dritte Zeile,\n"
                       "erste Strophe, vierte Zeile.\n\nZweite Strophe, eingerückt,\nzweite Strophe, zweite Zeile,\n"
                       "zweite Strophe, dritte Zeile,\nzweite Strophe, Ende.\n\nDritte Strophe nach drei Leerzeilen.");
    const QString quotes = QStringLiteral("„Über Brücken“ gehen wir,\n‚Öl‘ und »Grüße« – Straße…\nÄÖÜ äöü ß");
    const QString metadata =
        QStringLiteral("Titel:\nAbendlied\nDatum:\n12.03.2021\nKategorie:\nNatur\n\nStill ruht der See,\ndie Vöglein schlafen.");

    QTest::newRow("short poem, DOCX") << "kurzes_gedicht.docx" << poem;
    QTest::newRow("short poem, PDF") << "kurzes_gedicht.pdf" << poem;
    // A PDF locked only by an owner password still opens and yields the poem, unlike the
    // user-password row in failures_data.
    QTest::newRow("owner password only") << "nur_besitzer.pdf" << poem;
    QTest::newRow("page turned by a quarter") << "gedreht.pdf" << poem;
    // Blank lines at the end leave one final line break in the DOCX text.
    QTest::newRow("stanzas, DOCX") << "strophen.docx" << stanzas + "\n";
    QTest::newRow("stanzas, PDF") << "strophen.pdf" << stanzas;
    QTest::newRow("umlauts and quotes, DOCX") << "umlaute.docx" << quotes;
    QTest::newRow("umlauts and quotes, PDF") << "umlaute.pdf" << quotes;
    // The same expected text for DOCX and PDF shows that labels and values set side by side come
    // out as separate lines, label first.
    QTest::newRow("metadata in two columns, DOCX") << "metadaten.docx" << metadata;
    QTest::newRow("metadata in two columns, PDF") << "metadaten.pdf" << metadata;
    // A page break is no line of its own in DOCX; PDF pages are set apart by a blank line.
    QTest::newRow("two pages, DOCX") << "zwei_seiten.docx"
                                     << "Seite eins, Zeile eins,\nSeite eins, Zeile zwei.\n"
                                        "Seite zwei, Zeile eins,\nSeite zwei, Zeile zwei.";
    QTest::newRow("two pages, PDF") << "zwei_seiten.pdf"
                                    << "Seite eins, Zeile eins,\nSeite eins, Zeile zwei.\n\n"
                                       "Seite zwei, Zeile eins,\nSeite zwei, Zeile zwei.";
    QTest::newRow("bold and italic runs, DOCX") << "formatiert.docx"
                                                << "Normal fett kursiv beides\nwinzig riesig\n"
                                                   "rot markiert unterstrichen\nMitte\nRechts";
}

void DocumentTextExtractorTest::officeFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    const Extractor::ExtractedDocument document = Extractor::extractDocument(fixture(file));
    QCOMPARE(document.text, text);
    // A DOCX yields a rich document whose characters match the plain text exactly. A PDF yields
    // only plain text.
    if (file.endsWith(u".docx"))
        QCOMPARE(Extractor::characters(*document.richText), document.text);
    else
        QVERIFY(!document.richText);
}

void DocumentTextExtractorTest::docxStructure_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    // Links are their text, field results stay and codes go, deleted text goes, inserted
    // text stays, a line break starts a line, the first alternative is read, and a linked
    // picture is neither fetched nor shown.
    QTest::newRow("structure") << "struktur.docx"
                               << "Siehe die Seite.\nFeld: 1.1.2020\nalt neu\nZeile eins\nZeile zwei\tnach Tab\n"
                                  "gewählt\nFernbild:";
    QTest::newRow("styles") << "stile.docx"
                            << "Überschrift\nText betont\nSchleife";
    // An inline picture appears in the text as U+FFFC on its own line.
    QTest::newRow("picture") << "bild.docx" << QStringLiteral("Vor dem Bild\n\uFFFC\nNach dem Bild");
}

void DocumentTextExtractorTest::docxStructure()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    const Extractor::ExtractedDocument document = Extractor::extractDocument(fixture(file));
    QCOMPARE(document.text, text);
    // Fragments holding U+FFFC must be as many as U+FFFC characters in the text. For "structure"
    // both counts are zero, because the linked picture is not shown.
    QVERIFY(formatsOf(*document.richText, QStringLiteral("\uFFFC")).size() == text.count(QChar(0xFFFC)));
}

void DocumentTextExtractorTest::docxFormatting()
{
    // runs.docx is the hand-made file and formatiert.docx the office-program one. Both share the
    // checks before the branch.
    for (const QString& file : {QStringLiteral("runs.docx"), QStringLiteral("formatiert.docx")}) {
        const Extractor::ExtractedDocument document = Extractor::extractDocument(fixture(file));
        const QTextDocument& rich = *document.richText;
        // Every fragment gets the editor family, which is Roboto since no setting is stored, and
        // loses its colours.
        for (const QTextCharFormat& f : formatsOf(rich, QString())) {
            QCOMPARE(RichTextFormat::fontFamily(f), QStringLiteral("Roboto"));
            QVERIFY(!f.hasProperty(QTextFormat::ForegroundBrush));
            QVERIFY(!f.hasProperty(QTextFormat::BackgroundBrush));
        }
        const bool handMade = file == u"runs.docx";
        // The smallest and largest runs end up at 8 and 48, the same bounds the clean-up keeps in
        // editorLook.
        QCOMPARE(formatOf(rich, handMade ? "klein" : "winzig").fontPointSize(), 8.0);
        QCOMPARE(formatOf(rich, "riesig").fontPointSize(), 48.0);
        QCOMPARE(formatOf(rich, "unterstrichen").fontUnderline(), true);
        QCOMPARE(RichTextFormat::alignment(blockOf(rich, handMade ? "farbig" : "Mitte").blockFormat()),
                 RichTextFormat::Alignment::center);
        QCOMPARE(RichTextFormat::alignment(blockOf(rich, "Rechts").blockFormat()), RichTextFormat::Alignment::right);
        if (handMade) {
            // A run with no size of its own gets the editor default of 17, and its paragraph is
            // aligned naturally.
            QCOMPARE(formatOf(rich, "ohne Schrift").fontPointSize(), 17.0);
            QCOMPARE(formatOf(rich, "normal").fontPointSize(), 12.0);
            const QTextCharFormat both = formatOf(rich, "fett kursiv");
            QVERIFY(RichTextFormat::isBold(both) && both.fontItalic());
            QCOMPARE(both.fontPointSize(), 14.0);
            QVERIFY(!RichTextFormat::isBold(formatOf(rich, "nicht fett")));
            const QTextBlockFormat right = blockOf(rich, "Rechts").blockFormat();
            QCOMPARE(right.topMargin(), 12.0);
            QCOMPARE(right.bottomMargin(), 6.0);
            // Paragraph spacing and a line height of 1.5 pass through to the block format.
            QCOMPARE(RichTextFormat::lineHeightMultiple(right), 1.5);
            QCOMPARE(RichTextFormat::alignment(blockOf(rich, "ohne Schrift").blockFormat()), RichTextFormat::Alignment::natural);
        } else {
            // Each of the four words checks a different pair of bold and italic, so a swapped flag
            // would show.
            QCOMPARE(formatOf(rich, "Normal").fontPointSize(), 12.0);
            QVERIFY(RichTextFormat::isBold(formatOf(rich, "fett")) && !formatOf(rich, "fett").fontItalic());
            QVERIFY(!RichTextFormat::isBold(formatOf(rich, "kursiv")) && formatOf(rich, "kursiv").fontItalic());
            QVERIFY(RichTextFormat::isBold(formatOf(rich, "beides")) && formatOf(rich, "beides").fontItalic());
        }
    }
}

void DocumentTextExtractorTest::docxStyles()
{
    const Extractor::ExtractedDocument document = Extractor::extractDocument(fixture("stile.docx"));
    const QTextDocument& rich = *document.richText;
    // Titel is based on Base (centred, 20 points) and adds bold; document defaults give 11
    // points and 8 points after each paragraph; the character style makes italic.
    const QTextCharFormat title = formatOf(rich, "Überschrift");
    // The title size and alignment come from the base style, and its bold from the Titel style
    // itself.
    QCOMPARE(title.fontPointSize(), 20.0);
    QVERIFY(RichTextFormat::isBold(title));
    QCOMPARE(RichTextFormat::alignment(blockOf(rich, "Überschrift").blockFormat()), RichTextFormat::Alignment::center);
    QCOMPARE(blockOf(rich, "Text").blockFormat().bottomMargin(), 8.0);
    QCOMPARE(formatOf(rich, "Text").fontPointSize(), 11.0);
    QVERIFY(formatOf(rich, "betont").fontItalic());
    QVERIFY(!formatOf(rich, "Text").fontItalic());
    // A style that is based on itself through another is read without looping.
    QCOMPARE(formatOf(rich, "Schleife").fontPointSize(), 11.0);
}

void DocumentTextExtractorTest::docxPicture()
{
    const Extractor::ExtractedDocument document = Extractor::extractDocument(fixture("bild.docx"));
    const QTextDocument& rich = *document.richText;
    const QList<QTextCharFormat> pictures = formatsOf(rich, QStringLiteral("\uFFFC"));
    QCOMPARE(pictures.size(), 1);
    const std::optional<RichTextFormat::Picture> picture = RichTextFormat::picture(pictures.first());
    QVERIFY(picture);
    // The picture bytes match the archive entry byte for byte, so a PNG is kept unchanged.
    QCOMPARE(picture->data, zipEntry(fixture("bild.docx"), "word/media/image1.png"));
    QCOMPARE(picture->typeIdentifier, QStringLiteral("public.png"));
    QCOMPARE(picture->fileName, QStringLiteral("image1.png"));
    // 4 cm x 2 cm as the document shows it.
    QCOMPARE(qRound(picture->displaySize.width() * 10), 1134);
    QCOMPARE(qRound(picture->displaySize.height() * 10), 567);
    // The image format's name must resolve to an image resource registered in the document.
    QVERIFY(!rich.resource(QTextDocument::ImageResource, QUrl(pictures.first().toImageFormat().name())).isNull());
    QCOMPARE(RichTextFormat::alignment(blockOf(rich, QStringLiteral("\uFFFC")).blockFormat()), RichTextFormat::Alignment::center);
}

void DocumentTextExtractorTest::docxPictureConverted()
{
    // A BMP becomes PNG; a picture whose part is missing is left out.
    const Extractor::ExtractedDocument document = Extractor::extractDocument(fixture("bild_bmp.docx"));
    // Only one U+FFFC remains, because the picture whose part is missing adds no character.
    QCOMPARE(document.text, QStringLiteral("Bild:\uFFFC"));
    const std::optional<RichTextFormat::Picture> picture =
        RichTextFormat::picture(formatOf(*document.richText, QStringLiteral("\uFFFC")));
    QVERIFY(picture);
    QCOMPARE(picture->typeIdentifier, QStringLiteral("public.png"));
    QCOMPARE(picture->fileName, QStringLiteral("bild.png"));
    // The data starts with the PNG signature, so it was re-encoded and not just relabelled.
    QVERIFY(picture->data.startsWith("\x89PNG"));
    QCOMPARE(QImage::fromData(picture->data).size(), QSize(40, 20));
    // A 40 × 20 pixel image is shown at 72 × 36 points.
    QCOMPARE(picture->displaySize, QSizeF(72, 36));
}

// Reading and cleaning in one pass gives the document that reading the whole file and
// then cleaning it gives: the same blocks, block formats, texts and formats per fragment
// (pictures: all but their generated names), and an image behind every picture.
void DocumentTextExtractorTest::docxOnePass_data()
{
    QTest::addColumn<QString>("file");
    // Covers every DOCX fixture that reads without an error from extractDocument, plus the blank
    // one.
    for (const char* name : {"kurzes_gedicht.docx", "formatiert.docx", "stile.docx", "struktur.docx", "runs.docx", "umlaute.docx",
                             "strophen.docx", "zwei_seiten.docx", "metadaten.docx", "bild.docx", "bild_bmp.docx", "leer.docx"})
        QTest::newRow(name) << fixture(QString::fromLatin1(name));
}

void DocumentTextExtractorTest::docxOnePass()
{
    QFETCH(QString, file);
    // The reference reads the whole DOCX first and cleans it afterwards. The one-pass reader must
    // match it.
    const std::unique_ptr<QTextDocument> twoPasses = Extractor::cleanupAttributed(*Extractor::extractDOCX(file));
    const std::unique_ptr<QTextDocument> onePass = Extractor::extractCleanedDOCX(file);

    // Flattens a document into one "¶" entry with the block format per block, followed by one
    // entry per fragment. Comparing these lists checks structure and formats together.
    auto fragments = [](const QTextDocument& document) {
        QList<std::pair<QString, QTextFormat>> out;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            out.append({QStringLiteral("¶"), block.blockFormat()});
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                QTextCharFormat format = it.fragment().charFormat();
                if (format.isImageFormat()) {
                    const QString name = format.toImageFormat().name();
                    // A "no image" marker is added when nothing is registered under the name. A
                    // picture without an image then changes the list length or order.
                    if (!document.resource(QTextDocument::ImageResource, QUrl(name)).isValid())
                        out.append({QStringLiteral("no image"), QTextFormat()});
                    // The image name is cleared before comparing, because each pass may generate a
                    // different name.
                    format.clearProperty(QTextFormat::ImageName);
                }
                out.append({it.fragment().text(), format});
            }
        }
        return out;
    };
    const auto expected = fragments(*twoPasses);
    const auto actual = fragments(*onePass);
    // Sizes are compared first so that at(i) stays within both lists in the loop.
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        QCOMPARE(actual.at(i).first, expected.at(i).first);
        // QTextFormat equality compares all properties. The message names the fragment text that
        // differs.
        QVERIFY2(actual.at(i).second == expected.at(i).second, qPrintable(actual.at(i).first));
    }
}

void DocumentTextExtractorTest::pdfPositions()
{
    // Drawn bottom to top; see make_fixtures.py for the positions.
    const Extractor::ExtractedDocument document = Extractor::extractDocument(fixture("positionen.pdf"));
    // The expected text follows row order, not drawing order. Left comes before right within a
    // row, and blank lines appear where gaps or pages separate paragraphs.
    QCOMPARE(document.text,
             QStringLiteral("Titel\n\nhoeher\ntiefer\nZeile eins\nZeile zwei\nlinks\nrechts\n\n"
                            "Absatz zwei\nLetzte Zeile\n\nSeite drei"));
}

void DocumentTextExtractorTest::pdfFallsBackToWholeText()
{
    // Text set at size 0 has no extent, so no line is usable; the whole text stands in.
    QCOMPARE(Extractor::extractDocument(fixture("groesse_null.pdf")).text, QStringLiteral("Unsichtbar"));
}

// ---------------------------------------------------------------------------------------

void DocumentTextExtractorTest::worksOnSeveralThreads()
{
    // Mixes successful DOCX and PDF files with files that raise errors, so both paths run at the
    // same time.
    const QStringList files = {"kurzes_gedicht.docx", "strophen.docx", "bild.docx",  "formatiert.docx", "kurzes_gedicht.pdf",
                               "zwei_seiten.pdf",     "metadaten.pdf", "bombe.docx", "dtd.docx",        "passwort.pdf"};
    // Returns either the text or the error description, so failures can be compared like results.
    auto extract = [](const QString& file) -> QString {
        try {
            const Extractor::ExtractedDocument d = Extractor::extractDocument(fixture(file));
            if (d.richText)
                d.richText->moveToThread(QCoreApplication::instance()->thread());
            return d.text;
        } catch (const Extractor::ExtractError& e) {
            return e.description();
        }
    };
    // The expected results are computed on this thread first, one file at a time.
    QStringList expected;
    for (const QString& file : files)
        expected.append(extract(file));

    QStringList many;
    // Four copies of the list give 40 jobs for up to 8 pool threads.
    for (int i = 0; i < 4; ++i)
        many += files;
    QThreadPool pool;
    pool.setMaxThreadCount(8);
    const QStringList results = QtConcurrent::blockingMapped(&pool, many, extract);
    // blockingMapped keeps input order, so result i belongs to file i modulo the list length.
    for (qsizetype i = 0; i < results.size(); ++i)
        QCOMPARE(results.at(i), expected.at(i % files.size()));
}

// Supplies main, which creates the application object and runs every private slot of the class in
// turn.
QTEST_MAIN(DocumentTextExtractorTest)
#include "tst_DocumentTextExtractor.moc"
