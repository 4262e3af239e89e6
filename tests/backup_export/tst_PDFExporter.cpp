/*
 * Checks the PDF exporter in two ways. `makeAttributedText` and `normalizedRichBody` are inspected
 * directly as `QTextDocument`s: block texts, fonts, sizes, colours, spacing and margins.
 * `PDFExporter::write` is checked through the poppler command-line tools, which extract text,
 * count pages, list fonts and render pages to PNG. The rendered pages are scanned pixel by pixel
 * for pictures and the footer logo. The file-based tests skip when those tools are missing. The
 * shared helper `document` builds every input, so the first five blocks of each styled text are
 * always the title, three metadata lines and a separator.
 */
#include "ExportTestSupport.h"
#include "app/AppTheme.h"
#include "backup_export/PDFExporter.h"
#include "backup_export/QuillLogo.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QtTest>

using namespace ExportTestSupport;
using Document = PDFExporter::Document;

namespace {

// Builds an export input with a fixed set of three metadata pairs, the last with an empty value,
// so every styled text starts with the same five blocks. A null `rich` leaves the plain `text` as
// the body.
Document document(const QString& title, const QString& text, std::shared_ptr<QTextDocument> rich = nullptr)
{
    Document d;
    d.title = title;
    d.metadata = {{QStringLiteral("Datum"), QStringLiteral("17.05.2024")},
                  {QStringLiteral("Kategorie"), QStringLiteral("Natur")},
                  {QStringLiteral("Podcast"), QString()}};
    d.text = text;
    d.richBody = std::move(rich);
    return d;
}

// Returns `count` lines numbered from 1 and joined by single newlines, with no trailing break.
// Tests use it to push the body past page ends by a known number of lines.
QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("Zeile %1 der langen Ballade").arg(i));
    return lines.join(u'\n');
}

// Collects the text of each block in document order, so a whole styled document can be compared as
// one string list.
QStringList blockTexts(const QTextDocument& text)
{
    QStringList list;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
        list.append(block.text());
    return list;
}

// Gives the character format of the first fragment in the block, which is how the tests read a
// block's font, size and colour.
QTextCharFormat firstRun(const QTextBlock& block)
{
    return block.begin().fragment().charFormat();
}

// Clears the logo resource path for the lifetime of the object and restores the default path in
// the destructor. That path is restored even when a `QCOMPARE` returns early from the test.
struct LogoHidden {
    LogoHidden() { QuillLogo::setResourcePath(QString()); }
    ~LogoHidden() { QuillLogo::setResourcePath(QStringLiteral(":/images/QuillLogo.svg")); }
};

// All three tools are required. `pdffonts` is not in the list, so the font check in `writtenText`
// runs only when it happens to be available.
bool hasPopplerTools()
{
    return hasTool(QStringLiteral("pdftotext")) && hasTool(QStringLiteral("pdfinfo")) && hasTool(QStringLiteral("pdftoppm"));
}

// `page` 0 extracts the whole file. A positive page limits `pdftotext` to that single page via
// `-f`/`-l`. The `-` sends output to stdout. A failed run yields an empty string, so `contains`
// checks then fail rather than crash.
QString pdfText(const QString& path, int page = 0)
{
    QStringList arguments;
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    arguments << path << QStringLiteral("-");
    const std::optional<ToolResult> result = runTool(QStringLiteral("pdftotext"), arguments);
    return result ? QString::fromUtf8(result->out) : QString();
}

// Reads the `Pages:` line of `pdfinfo`. Returns -1 when the tool fails or the line is missing, so
// a page-count comparison then fails visibly.
int pageCount(const QString& path)
{
    const std::optional<ToolResult> info = runTool(QStringLiteral("pdfinfo"), {path});
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    const QRegularExpressionMatch match = pages.match(info ? QString::fromUtf8(info->out) : QString());
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Page pictures at 72 dpi (one pixel per point), rendered by poppler.
QList<QImage> renderPages(const QString& path, const QString& prefix)
{
    // `pdftoppm` writes one file per page named from `prefix`. The pages are gathered back by
    // matching that prefix and sorting by name, so the list is in page order.
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"), path, prefix});
    QList<QImage> pages;
    const QFileInfo info(prefix);
    for (const QFileInfo& file :
         QDir(info.path()).entryInfoList({info.fileName() + QStringLiteral("*.png")}, QDir::Files, QDir::Name))
        pages.append(QImage(file.filePath()));
    return pages;
}

// Counts pixels darker than grey level 200 within `area`. Both edges are inclusive, using
// `QRect::bottom`/`right`. An area of 110 × 36 therefore checks 3960 pixels.
int inkedPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 200)
                ++count;
        }
    }
    return count;
}

// The footer box (110 x 36 points, lower edge 28 above the bottom) and the strip between
// the text area and the footer box.
const QRect footerBox(297 - 55, 842 - 28 - 36, 110, 36);

} // namespace

// Each slot covers one part of the exporter. The first four need no external tools; `writtenText`,
// `pageCounts`, `noTrailingEmptyPage` and `footerOnEveryPage` write real PDFs and skip without
// poppler.
class PDFExporterTest : public QObject {
    Q_OBJECT
private slots:
    void styledText();
    void plainBody_data();
    void plainBody();
    void normalizedRichBody_data();
    void normalizedRichBody();
    void richBodyInTheStyledText();
    void writtenText();
    void pageCounts();
    void noTrailingEmptyPage();
    void footerOnEveryPage();
    void unwritableDestination();
};

void PDFExporterTest::styledText()
{
    // Plain body text with no rich body, so the expected blocks are the five header blocks
    // followed by the single body line.
    const std::unique_ptr<QTextDocument> text =
        PDFExporter::makeAttributedText(document(QStringLiteral("Herbst"), QStringLiteral("Eine Zeile")));
    // An empty metadata value still produces its line, with nothing after the colon. The empty
    // string is the separator block between header and body.
    QCOMPARE(blockTexts(*text),
             (QStringList{QStringLiteral("Herbst"), QStringLiteral("Datum: 17.05.2024"), QStringLiteral("Kategorie: Natur"),
                          QStringLiteral("Podcast: "), QString(), QStringLiteral("Eine Zeile")}));

    const QTextBlock heading = text->begin();
    const QTextCharFormat headingRun = firstRun(heading);
    QCOMPARE(RichTextFormat::fontFamily(headingRun), QStringLiteral("Roboto"));
    QCOMPARE(headingRun.fontPointSize(), 22.0);
    QVERIFY(RichTextFormat::isBold(headingRun));
    QCOMPARE(headingRun.foreground().color(), AppTheme::accentNSColor());
    // `PreferNoShaping` keeps the heading free of ligatures, so extracted text matches the typed
    // letters.
    QCOMPARE(headingRun.fontStyleStrategy() & QFont::PreferNoShaping, QFont::PreferNoShaping);
    QCOMPARE(heading.blockFormat().bottomMargin(), 18.0);

    const QTextBlock meta = heading.next();
    QCOMPARE(firstRun(meta).fontPointSize(), 10.0);
    QVERIFY(!RichTextFormat::isBold(firstRun(meta)));
    // Reads the grey tone through its red component: 0.36 for metadata here and 0.12 for the body
    // below. Rounding to hundredths avoids float noise in the comparison.
    QCOMPARE(qRound(firstRun(meta).foreground().color().redF() * 100), 36);
    QCOMPARE(RichTextFormat::lineSpacing(meta.blockFormat()), 1.0);
    QCOMPARE(meta.blockFormat().bottomMargin(), 2.0);

    // Block 4 is the separator, after title (0) and the three metadata lines (1–3). The body
    // therefore starts at block 5.
    const QTextBlock separator = text->findBlockByNumber(4);
    const QTextBlock body = separator.next();
    for (const QTextBlock& block : {separator, body}) {
        QCOMPARE(RichTextFormat::lineSpacing(block.blockFormat()), 5.0);
        QCOMPARE(block.blockFormat().bottomMargin(), 0.0);
    }
    // The empty separator has no fragment, so its size is read from the block's own char format
    // instead of `firstRun`.
    QCOMPARE(separator.charFormat().fontPointSize(), 12.5);
    QCOMPARE(firstRun(body).fontPointSize(), 12.5);
    QCOMPARE(qRound(firstRun(body).foreground().color().redF() * 100), 12);
}

void PDFExporterTest::plainBody_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("body");
    // Empty or whitespace-only input is replaced by this placeholder line rather than an empty
    // body.
    const QStringList none{QStringLiteral("— kein Text —")};
    QTest::newRow("empty") << QString() << none;
    QTest::newRow("blank lines only") << QStringLiteral("\n \n\t\n") << none;
    // Leading and trailing blank lines and outer spaces are stripped, but the blank line between
    // the two verses stays as an empty block.
    QTest::newRow("outer blank lines trimmed, inner kept")
        << QStringLiteral("\n\n  Erste Zeile\n\nZweite Zeile  \n\n")
        << QStringList{QStringLiteral("Erste Zeile"), QString(), QStringLiteral("Zweite Zeile")};
    // `\r\n`, `\r` and `\n` each end exactly one line, so this input gives three lines, not four.
    QTest::newRow("CR LF is one break") << QStringLiteral("a\r\nb\rc")
                                        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // Base letters followed by combining diaeresis must come out as single precomposed characters.
    QTest::newRow("decomposed letters composed")
        << QStringLiteral("U\u0308ber Bru\u0308cken") << QStringList{QStringLiteral("Über Brücken")};
}

void PDFExporterTest::plainBody()
{
    QFETCH(QString, text);
    QFETCH(QStringList, body);
    // A rich body of length 0 is no body: the plain text is printed.
    const std::unique_ptr<QTextDocument> styled =
        PDFExporter::makeAttributedText(document(QStringLiteral("T"), text, std::make_shared<QTextDocument>()));
    // `mid(5)` skips the title, three metadata blocks and the separator, leaving only body blocks.
    QCOMPARE(blockTexts(*styled).mid(5), body);
}

void PDFExporterTest::normalizedRichBody_data()
{
    QTest::addColumn<QTextCharFormat>("source");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    // Sizes are scaled by 25/34, so 17 points become exactly 12.5.
    QTest::newRow("17 points") << runFormat(QStringLiteral("DejaVu Serif"), 17) << 12.5 << false << false;
    // 8 × 25/34 would be about 5.88, but 8.0 is expected, so small sizes are not scaled below this
    // value.
    QTest::newRow("8 points: floor") << runFormat(QStringLiteral("DejaVu Serif"), 8) << 8.0 << false << false;
    // 40 × 25/34 ≈ 29.41. Large sizes get no upper cap.
    QTest::newRow("40 points") << runFormat(QStringLiteral("DejaVu Serif"), 40) << 40 * 25.0 / 34 << false << false;
    QTest::newRow("bold and italic survive") << runFormat(QStringLiteral("DejaVu Serif"), 17, true, true) << 12.5 << true << true;
    QTextCharFormat red = runFormat(QStringLiteral("Roboto"), 17, false, true);
    red.setForeground(Qt::red);
    red.setBackground(Qt::yellow);
    red.setFontUnderline(true);
    QTest::newRow("red, underlined, marked") << red << 12.5 << false << true;
    // A run with no font size is treated as 12.5 points and then scaled, giving 12.5 × 25/34 ≈
    // 9.19.
    QTest::newRow("no font: body font") << QTextCharFormat() << 12.5 * 25 / 34 << false << false;
}

void PDFExporterTest::normalizedRichBody()
{
    QFETCH(QTextCharFormat, source);
    QFETCH(double, size);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QTextDocument rich;
    QTextCursor cursor(&rich);
    cursor.insertText(QStringLiteral("Mondnacht"), source);

    // Every run must come back in the body font and body colour. Size, weight and slant follow the
    // data row; underline and background are compared with the source.
    const std::unique_ptr<QTextDocument> normalized = PDFExporter::normalizedRichBody(rich);
    const QTextCharFormat run = firstRun(normalized->begin());
    QCOMPARE(RichTextFormat::fontFamily(run), QStringLiteral("Roboto"));
    // Compared within 1e-9 because the expected sizes, such as 40 × 25/34, are not exact in
    // binary.
    QVERIFY(qAbs(run.fontPointSize() - size) < 1e-9);
    QCOMPARE(RichTextFormat::isBold(run), bold);
    QCOMPARE(run.fontItalic(), italic);
    QCOMPARE(run.foreground().color(), QColor::fromRgbF(0.12f, 0.12f, 0.12f));
    // Other attributes stay.
    QCOMPARE(run.fontUnderline(), source.fontUnderline());
    QCOMPARE(run.background(), source.background());
    // The source is left alone.
    QCOMPARE(firstRun(rich.begin()), source);
}

void PDFExporterTest::richBodyInTheStyledText()
{
    QTextDocument rich;
    QTextCursor cursor(&rich);
    // The cursor's first block gets centre alignment, line spacing 0 and bottom margin 6; the next
    // block gets right alignment and spacing 3.
    cursor.setBlockFormat(paragraphFormat(RichTextFormat::Alignment::center, 0, 6));
    cursor.insertText(QStringLiteral("Erste"), runFormat(QStringLiteral("Roboto"), 17));
    cursor.insertBlock(paragraphFormat(RichTextFormat::Alignment::right, 3));
    cursor.insertText(QStringLiteral("Zweite"), runFormat(QStringLiteral("Roboto"), 17));
    // Adds a 10 × 10 pixel red PNG shown at 30 × 30 points, so the check below can tell display
    // size from pixel size.
    insertPicture(cursor, pngBytes(QSize(10, 10), Qt::red), QSizeF(30, 30));
    cursor.insertBlock(paragraphFormat(RichTextFormat::Alignment::natural)); // the poem ends with a line break

    const std::unique_ptr<QTextDocument> text = PDFExporter::makeAttributedText(
        document(QStringLiteral("T"), QStringLiteral("nicht gedruckt"), std::shared_ptr<QTextDocument>(rich.clone())));
    // The picture shows up as the object replacement character U+FFFC at the end of the second
    // block's text. The final empty block comes from the trailing paragraph break.
    QCOMPARE(blockTexts(*text).mid(5), (QStringList{QStringLiteral("Erste"), QStringLiteral("Zweite\uFFFC"), QString()}));
    const QTextBlock first = text->findBlockByNumber(5);
    QCOMPARE(RichTextFormat::alignment(first.blockFormat()), RichTextFormat::Alignment::center);
    QCOMPARE(RichTextFormat::lineSpacing(first.blockFormat()), 5.0); // 0 becomes 5
    QCOMPARE(first.blockFormat().bottomMargin(), 6.0);
    const QTextBlock second = first.next();
    QCOMPARE(RichTextFormat::lineSpacing(second.blockFormat()), 3.0);
    QCOMPARE(RichTextFormat::alignment(second.blockFormat()), RichTextFormat::Alignment::right);
    // The picture keeps its bytes and size.
    QTextCharFormat pictureFormat;
    // Scans every fragment of the second block and keeps the last image format found. That one is
    // decoded below to check the picture's size survived.
    for (auto it = second.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isImageFormat())
            pictureFormat = it.fragment().charFormat();
    }
    const std::optional<RichTextFormat::Picture> picture = RichTextFormat::picture(pictureFormat);
    QVERIFY(picture);
    QCOMPARE(picture->displaySize, QSizeF(30, 30));
    QCOMPARE(firstRun(first).fontPointSize(), 12.5);
}

void PDFExporterTest::writtenText()
{
    // Without the poppler tools nothing written could be checked, so the whole test is skipped.
    if (!hasPopplerTools())
        QSKIP("poppler-utils not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Gedicht.pdf"));
    {
        // A 3,000,000-byte file is pre-seeded at the target path. The later size check below
        // 1,000,000 bytes proves the export replaced it instead of writing into it.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(3'000'000, 'x'));
    }
    auto rich = samplePoem(true);
    QTextCursor cursor(rich.get());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    // Written with decomposed umlauts in a 17-point run, to show both composition and size
    // normalisation in the written PDF.
    cursor.insertText(QStringLiteral("Die Vo\u0308gel fliegen offen u\u0308ber das Schiff"),
                      runFormat(QStringLiteral("Roboto"), 17));
    // A picture known only by its bytes (no decoded image in the document) is drawn too.
    cursor.insertBlock();
    QTextImageFormat bytesOnly;
    // Only the bytes under `PictureDataProperty` and a 100 × 50 display size are set, so the
    // exporter must decode the picture itself.
    bytesOnly.setName(QStringLiteral("quill-picture:bytes-only"));
    bytesOnly.setProperty(RichTextFormat::PictureDataProperty, pngBytes(QSize(10, 10), QColor(20, 160, 60)));
    bytesOnly.setWidth(100);
    bytesOnly.setHeight(50);
    cursor.insertImage(bytesOnly);
    PDFExporter::write(document(QStringLiteral("Herbstlied"), QString(), rich), path);

    // The old file is replaced as a whole, with no temporary file left behind.
    QVERIFY(QFileInfo(path).size() < 1'000'000);
    // Checked before `renderPages` and the screenshot run add their PNGs, so the PDF must be the
    // only file present.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Gedicht.pdf")});

    const QString text = pdfText(path);
    // The header must be the first extracted text in the same order as the styled blocks. On
    // failure the whole extraction is printed.
    QVERIFY2(text.startsWith(QStringLiteral("Herbstlied\nDatum: 17.05.2024\nKategorie: Natur\nPodcast:")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Die Blätter fallen leise, ganz sacht\nder Wind erzählt vom Sommer")));
    QVERIFY(text.contains(QStringLiteral("und findet keine Ruh.")));
    // Plain letters, no ligatures, composed umlauts.
    QVERIFY2(text.contains(QStringLiteral("Die Vögel fliegen offen über das Schiff")), qPrintable(text));

    const std::optional<ToolResult> info = runTool(QStringLiteral("pdfinfo"), {path});
    QVERIFY(info);
    // `pdfinfo` must report the A4 size in points. The exact spacing follows the tool's own output
    // format.
    QVERIFY2(info->out.contains("Page size:       595 x 842 pts (A4)"), info->out);

    const std::optional<ToolResult> fonts = runTool(QStringLiteral("pdffonts"), {path});
    // Runs only when `pdffonts` exists, since it is not among the tools required by
    // `hasPopplerTools`.
    if (fonts) {
        for (const char* face : {"Roboto-Bold", "Roboto-Regular", "Roboto-Italic"})
            QVERIFY2(fonts->out.contains(face), fonts->out);
    }

    // Both pictures are on the page at their size in points (200 x 100 and 100 x 50).
    const QList<QImage> pages = renderPages(path, dir.filePath(QStringLiteral("page")));
    QCOMPARE(pages.size(), 1);
    // Counts pixels whose summed RGB distance to `colour` is below 30, tolerating anti-aliased
    // edges. Because pages are rendered at 72 dpi, a 200 × 100 point picture covers about 20,000
    // pixels.
    const auto pixelsNear = [&](QColor colour) {
        int count = 0;
        for (int y = 0; y < pages[0].height(); ++y) {
            for (int x = 0; x < pages[0].width(); ++x) {
                const QColor c = pages[0].pixelColor(x, y);
                if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) < 30)
                    ++count;
            }
        }
        return count;
    };
    // Allows 800 pixels either way around 20,000, about the edge pixels of a 200 × 100 rectangle.
    // The second check allows 400 around 5,000.
    QVERIFY2(qAbs(pixelsNear(QColor(40, 90, 160)) - 200 * 100) < 800,
             qPrintable(QString::number(pixelsNear(QColor(40, 90, 160)))));
    QVERIFY2(qAbs(pixelsNear(QColor(20, 160, 60)) - 100 * 50) < 400,
             qPrintable(QString::number(pixelsNear(QColor(20, 160, 60)))));

    // A picture of the first page for people to look at.
    const QString screenshots = QStringLiteral(QUILL_BUILD_DIR "/screenshots");
    QDir().mkpath(screenshots);
    // Removing the old screenshot first makes the existence check prove this run produced it.
    QFile::remove(screenshots + QStringLiteral("/pdf-export-1.png"));
    // Renders only page 1 at 100 dpi. `pdftoppm` appends the page number to the prefix, giving
    // `pdf-export-1.png`.
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), path, screenshots + QStringLiteral("/pdf-export")});
    QVERIFY(QFileInfo::exists(screenshots + QStringLiteral("/pdf-export-1.png")));
}

void PDFExporterTest::pageCounts()
{
    if (!hasPopplerTools())
        QSKIP("poppler-utils not installed");
    QTemporaryDir dir;
    const QString shortPoem = dir.filePath(QStringLiteral("kurz.pdf"));
    // Two lines plus the header fit on one page.
    PDFExporter::write(document(QStringLiteral("Kurz"), QStringLiteral("Eine Zeile\nund noch eine")), shortPoem);
    QCOMPARE(pageCount(shortPoem), 1);

    // A body line takes 12.5-point Roboto plus 5 points of line spacing: about 35 lines a
    // text area, so 87 lines are two and a half areas.
    const QString longPoem = dir.filePath(QStringLiteral("lang.pdf"));
    PDFExporter::write(document(QStringLiteral("Lang"), numberedLines(87)), longPoem);
    QCOMPARE(pageCount(longPoem), 3);
    QVERIFY(pdfText(longPoem, 3).contains(QStringLiteral("Zeile 87 der langen Ballade")));
    QVERIFY(!pdfText(longPoem, 2).contains(QStringLiteral("Zeile 87 ")));
}

void PDFExporterTest::noTrailingEmptyPage()
{
    if (!hasPopplerTools())
        QSKIP("poppler-utils not installed");
    QTemporaryDir dir;
    // Around the end of the first page, the last page always holds the last line.
    int previousPages = 1;
    // From 26 to 40 lines the body crosses the end of the first page. Each added line may raise
    // the count by at most one, and the extracted last page must contain the final line. The loop
    // must end at exactly two pages.
    for (int lines = 26; lines <= 40; ++lines) {
        const QString path = dir.filePath(QStringLiteral("n%1.pdf").arg(lines));
        PDFExporter::write(document(QStringLiteral("Rand"), numberedLines(lines)), path);
        const int pages = pageCount(path);
        QVERIFY2(pages == previousPages || pages == previousPages + 1,
                 qPrintable(QStringLiteral("%1 lines: %2 pages").arg(lines).arg(pages)));
        QVERIFY2(pdfText(path, pages).contains(QStringLiteral("Zeile %1 der").arg(lines)),
                 qPrintable(QStringLiteral("%1 lines: last page %2 lacks the last line").arg(lines).arg(pages)));
        previousPages = pages;
    }
    QCOMPARE(previousPages, 2);

    // Line spacing after the last line opens no page of its own.
    auto rich = std::make_shared<QTextDocument>();
    QTextCursor cursor(rich.get());
    // Twenty verses in 17-point runs, one paragraph each, are well short of a page.
    for (int i = 1; i <= 20; ++i) {
        if (i > 1)
            cursor.insertBlock(paragraphFormat(RichTextFormat::Alignment::natural));
        cursor.insertText(QStringLiteral("Vers %1").arg(i), runFormat(QStringLiteral("Roboto"), 17));
    }
    // Gives only the last paragraph line spacing 300 and bottom margin 400, more than the rest of
    // the page holds. Only one page may still be produced.
    cursor.setBlockFormat(paragraphFormat(RichTextFormat::Alignment::natural, 300, 400));
    const QString spaced = dir.filePath(QStringLiteral("spaced.pdf"));
    PDFExporter::write(document(QStringLiteral("Abstand"), QString(), rich), spaced);
    QCOMPARE(pageCount(spaced), 1);
    QVERIFY(pdfText(spaced).contains(QStringLiteral("Vers 20")));
}

void PDFExporterTest::footerOnEveryPage()
{
    if (!hasPopplerTools())
        QSKIP("poppler-utils not installed");
    QTemporaryDir dir;
    const QString withLogo = dir.filePath(QStringLiteral("logo.pdf"));
    // 87 lines give three pages, so the footer is checked on first, middle and last page.
    PDFExporter::write(document(QStringLiteral("Lang"), numberedLines(87)), withLogo);
    const QList<QImage> pages = renderPages(withLogo, dir.filePath(QStringLiteral("logo")));
    QCOMPARE(pages.size(), 3);
    for (const QImage& page : pages) {
        QCOMPARE(page.size(), QSize(595, 842));
        // More than 50 dark pixels in the footer box means the logo was drawn on that page.
        QVERIFY(inkedPixels(page, footerBox) > 50);
        // The band from two points below the box to the page bottom (y 816–841) must stay blank.
        QCOMPARE(inkedPixels(page, QRect(0, 842 - 28 + 2, 595, 26)), 0);      // nothing below the logo box
        // The adjusted rectangle covers x 92–151 on the footer rows, well left of the box starting
        // at 242. Ink there would mean the footer is not centred.
        QCOMPARE(inkedPixels(page, footerBox.adjusted(-150, 0, -200, 0)), 0); // centred: nothing left of it
    }

    // From here to the end of the test the logo resource path is empty, so the next export has no
    // logo.
    LogoHidden hidden;
    const QString withoutLogo = dir.filePath(QStringLiteral("ohne.pdf"));
    PDFExporter::write(document(QStringLiteral("Lang"), numberedLines(87)), withoutLogo);
    const QList<QImage> plainPages = renderPages(withoutLogo, dir.filePath(QStringLiteral("ohne")));
    QCOMPARE(plainPages.size(), 3);
    for (int i = 0; i < plainPages.size(); ++i) {
        QCOMPARE(inkedPixels(plainPages[i], footerBox), 0);
        // Everything else is unchanged.
        QCOMPARE(inkedPixels(plainPages[i], QRect(0, 0, 595, 780)), inkedPixels(pages[i], QRect(0, 0, 595, 780)));
    }
}

void PDFExporterTest::unwritableDestination()
{
    QTemporaryDir dir;
    // The `fehlt` directory does not exist, so the PDF cannot be created there.
    const QString path = dir.filePath(QStringLiteral("fehlt/Gedicht.pdf"));
    try {
        PDFExporter::write(document(QStringLiteral("T"), QStringLiteral("x")), path);
        // Reached only if `write` returns normally, which counts as a failure.
        QFAIL("no error");
    } catch (const PDFExporter::ExportError& error) {
        // The error carries both a code and a German user-facing message. Both are checked.
        QCOMPARE(error.code(), PDFExporter::ExportError::Code::couldNotCreatePDF);
        QCOMPARE(error.description(), QStringLiteral("PDF konnte nicht erstellt werden."));
    }
    // A failed export must leave no file at the target path.
    QVERIFY(!QFileInfo::exists(path));
}

QTEST_MAIN(PDFExporterTest)
#include "tst_PDFExporter.moc"
