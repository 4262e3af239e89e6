/*
 * Tests for DOCXExporter, which turns a Document (title, metadata pairs, plain text and an
 * optional rich QTextDocument) into the ZIP entries of a DOCX package and writes them to disk.
 * Most tests call the exporter's building blocks directly, from escape and runProperties up to
 * documentXML and makePackageFiles, and compare exact XML strings. Local helpers pick a part by
 * path and split document.xml into its w:p elements. The footer logo is switched through
 * QuillLogo's resource path. The last test passes the written files to unzip, soffice and
 * python-docx when they are installed.
 */
#include "ExportTestSupport.h"
#include "backup_export/DOCXExporter.h"
#include "backup_export/QuillLogo.h"
#include "platform/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QXmlStreamReader>
#include <QtTest>

using namespace ExportTestSupport;
using Document = DOCXExporter::Document;
using Alignment = RichTextFormat::Alignment;

namespace {

// Keeps package order, so a QCOMPARE of the list also checks the order of the parts.
QStringList paths(const QList<ZipArchive::Entry>& files)
{
    QStringList list;
    for (const ZipArchive::Entry& file : files)
        list.append(file.path);
    return list;
}

// Returns an empty string when no entry has the path, so contains checks on it simply fail.
QString part(const QList<ZipArchive::Entry>& files, const QString& path)
{
    for (const ZipArchive::Entry& file : files) {
        if (file.path == path)
            return QString::fromUtf8(file.data);
    }
    return QString();
}

// The w:p elements of a document.xml, in order.
QStringList paragraphsOf(const QString& documentXml)
{
    QStringList list;
    // The lazy .*? ends each match at the first closing tag, giving one entry per paragraph.
    // Without DotMatchesEverythingOption, a paragraph that spans a line break is not matched.
    static const QRegularExpression paragraph(QStringLiteral("<w:p>.*?</w:p>"));
    for (const QRegularExpressionMatch& match : paragraph.globalMatch(documentXml))
        list.append(match.captured());
    return list;
}

// A one-block rich document, giving a non-empty richBody to tests that need one.
std::shared_ptr<QTextDocument> richText(const QString& text, const QTextCharFormat& format = QTextCharFormat(),
                                        const QTextBlockFormat& block = QTextBlockFormat())
{
    auto document = std::make_shared<QTextDocument>();
    QTextCursor cursor(document.get());
    cursor.setBlockFormat(block);
    cursor.insertText(text, format);
    return document;
}

// The empty "Kategorie" value checks that a pair without a value still gets its "Kategorie: "
// line.
Document document(const QString& title, const QString& text, std::shared_ptr<QTextDocument> rich = nullptr)
{
    Document d;
    d.title = title;
    d.metadata = {{QStringLiteral("Datum"), QStringLiteral("17.05.2024")}, {QStringLiteral("Kategorie"), QString()}};
    d.text = text;
    d.richBody = std::move(rich);
    return d;
}

// Restores the bundled logo after a test that hides it.
struct LogoHidden {
    // An empty resource path makes packaging leave out the footer and logo parts, as packageParts
    // expects. The destructor restores the bundled path even when a check returns early.
    LogoHidden() { QuillLogo::setResourcePath(QString()); }
    ~LogoHidden() { QuillLogo::setResourcePath(QStringLiteral(":/images/QuillLogo.svg")); }
};

} // namespace

class DOCXExporterTest : public QObject {
    Q_OBJECT
private slots:
    void packageParts_data();
    void packageParts();
    void everyXmlPartIsWellFormed();
    void plainBody_data();
    void plainBody();
    void titleAndMetadata();
    void corePropertiesShareOneMoment();
    void forbiddenCharactersAreLeftOut();
    void fontSizes_data();
    void fontSizes();
    void runProperties_data();
    void runProperties();
    void paragraphProperties_data();
    void paragraphProperties();
    void richParagraphs();
    void pictureExtents_data();
    void pictureExtents();
    void richImages();
    void writeReplacesAtomically();
    void writeFailureIsReported();
    void outsideToolsReadThePackage();
};

// The seven fixed parts come first. The logo adds the footer, its relationships and the logo
// image, and each picture adds one media part numbered from 10.
void DOCXExporterTest::packageParts_data()
{
    QTest::addColumn<bool>("logo");
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<QStringList>("expected");
    const QStringList fixed{
        QStringLiteral("[Content_Types].xml"),         QStringLiteral("_rels/.rels"),     QStringLiteral("docProps/app.xml"),
        QStringLiteral("docProps/core.xml"),           QStringLiteral("word/styles.xml"), QStringLiteral("word/document.xml"),
        QStringLiteral("word/_rels/document.xml.rels")};
    const QStringList footer{QStringLiteral("word/footer1.xml"), QStringLiteral("word/_rels/footer1.xml.rels"),
                             QStringLiteral("word/media/quill-logo.png")};
    const QStringList media{QStringLiteral("word/media/image-10.png"), QStringLiteral("word/media/image-11.png")};
    QTest::newRow("no logo, no pictures") << false << false << fixed;
    QTest::newRow("logo") << true << false << fixed + footer;
    QTest::newRow("pictures without logo") << false << true << fixed + media;
    QTest::newRow("logo and pictures") << true << true << fixed + footer + media;
}

void DOCXExporterTest::packageParts()
{
    QFETCH(bool, logo);
    QFETCH(bool, pictures);
    QFETCH(QStringList, expected);
    // The optional gives LogoHidden the scope of the whole test, but only in rows without the
    // logo.
    std::optional<LogoHidden> hidden;
    if (!logo)
        hidden.emplace();
    auto rich = samplePoem(false);
    if (pictures) {
        QTextCursor cursor(rich.get());
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
        insertPicture(cursor, pngBytes(QSize(20, 10), Qt::green), QSizeF(100, 50));
        insertPicture(cursor, jpegBytes(QSize(30, 30), Qt::blue), QSizeF(90, 90));
    }
    const QList<ZipArchive::Entry> files = DOCXExporter::makePackageFiles(document(QStringLiteral("Herbst"), QString(), rich));
    QCOMPARE(paths(files), expected);

    const QString contentTypes = part(files, QStringLiteral("[Content_Types].xml"));
    // The footer content type is declared in every row. The document and its relationships refer
    // to rIdFooter only when the logo is present.
    QVERIFY(contentTypes.contains(QStringLiteral("PartName=\"/word/footer1.xml\"")));
    const QString body = part(files, QStringLiteral("word/document.xml"));
    QCOMPARE(body.contains(QStringLiteral("r:id=\"rIdFooter\"")), logo);
    QCOMPARE(body.count(QStringLiteral("<w:drawing>")), pictures ? 2 : 0);
    const QString relationships = part(files, QStringLiteral("word/_rels/document.xml.rels"));
    QVERIFY(relationships.contains(QStringLiteral(
        "Id=\"rIdStyles\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"")));
    QCOMPARE(relationships.contains(QStringLiteral("Id=\"rIdFooter\"")), logo);
    QCOMPARE(relationships.count(QStringLiteral("Target=\"media/image-")), pictures ? 2 : 0);
    if (pictures) {
        // Every picture part is a PNG, also when the original was a JPEG.
        for (const QString& path : {QStringLiteral("word/media/image-10.png"), QStringLiteral("word/media/image-11.png")}) {
            const auto it = std::find_if(files.begin(), files.end(), [&](const ZipArchive::Entry& e) { return e.path == path; });
            // The eight-byte PNG signature shows that the JPEG input was re-encoded.
            QVERIFY(it->data.startsWith("\x89PNG\r\n\x1a\n"));
        }
    }
    if (logo) {
        QImage image;
        // Index 9 is word/media/quill-logo.png: seven fixed parts, then footer1.xml and its
        // relationships. The logo must decode as a square PNG.
        QVERIFY(image.loadFromData(files[9].data, "PNG"));
        QCOMPARE(image.width(), image.height());
    }
}

void DOCXExporterTest::everyXmlPartIsWellFormed()
{
    auto rich = samplePoem(true);
    // The title holds &, <, >, and both kinds of quote, so every part that carries it must escape
    // them to stay parseable.
    const QList<ZipArchive::Entry> files =
        DOCXExporter::makePackageFiles(document(QStringLiteral("Äpfel & <Birnen> \"quoted\" 'single'"), QString(), rich));
    for (const ZipArchive::Entry& file : files) {
        // Only XML and relationship parts are parsed; PNG media is skipped.
        if (!file.path.endsWith(QStringLiteral(".xml")) && !file.path.endsWith(QStringLiteral(".rels")))
            continue;
        // Each part starts with the same declaration line and ends on '>', with no trailing
        // newline.
        QVERIFY2(file.data.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"), qPrintable(file.path));
        QVERIFY2(file.data.endsWith('>'), qPrintable(file.path));
        QXmlStreamReader reader(file.data);
        while (!reader.atEnd())
            reader.readNext();
        QVERIFY2(!reader.hasError(), qPrintable(file.path + QStringLiteral(": ") + reader.errorString()));
    }
}

void DOCXExporterTest::plainBody_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("body");
    const QString empty = QStringLiteral("<w:p></w:p>");
    const auto p = [](const QString& t) { return DOCXExporter::paragraph(t); };
    // Empty text, and text of only whitespace (a tab and a no-break space included), falls back to
    // one placeholder paragraph.
    QTest::newRow("empty") << QString() << QStringList{p(QStringLiteral("— kein Text —"))};
    QTest::newRow("blank lines only") << QStringLiteral(" \n\t\n\u00A0\n") << QStringList{p(QStringLiteral("— kein Text —"))};
    QTest::newRow("word and two empty lines")
        << QStringLiteral("Wort\n\n") << QStringList{p(QStringLiteral("Wort")), empty, empty};
    QTest::newRow("lines kept untrimmed") << QStringLiteral("  eins\nzwei  ")
                                          << QStringList{p(QStringLiteral("  eins")), p(QStringLiteral("zwei  "))};
    // CR and LF each end a line, so CR LF leaves an empty paragraph between "a" and "b"; U+2028
    // splits only once.
    QTest::newRow("CR LF separates twice") << QStringLiteral("a\r\nb")
                                           << QStringList{p(QStringLiteral("a")), empty, p(QStringLiteral("b"))};
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringList{p(QStringLiteral("a")), p(QStringLiteral("b"))};
}

void DOCXExporterTest::plainBody()
{
    QFETCH(QString, text);
    QFETCH(QStringList, body);
    // An empty rich body does not count: the plain text is the body.
    const QString xml =
        DOCXExporter::documentXML(document(QStringLiteral("T"), text, std::make_shared<QTextDocument>()), false, {});
    // An empty rich document is passed so that the plain text must be used as the body.
    const QStringList paragraphs = paragraphsOf(xml);
    // Paragraphs 0 to 2 are the title and the two metadata lines, and paragraph 3 is the blank
    // separator, so the body starts at index 4.
    QCOMPARE(paragraphs.value(3), QStringLiteral("<w:p></w:p>"));
    QCOMPARE(paragraphs.mid(4), body);
}

void DOCXExporterTest::titleAndMetadata()
{
    const QString fonts = QStringLiteral("<w:rFonts w:ascii=\"Roboto\" w:hAnsi=\"Roboto\" w:cs=\"Roboto\"/>");
    const QStringList paragraphs =
        paragraphsOf(DOCXExporter::documentXML(document(QStringLiteral("Salz & <Brot>"), QStringLiteral("x")), false, {}));
    // sz counts half-points, so 44 is the 22 pt title that python-docx reports later. Spacing
    // after is in twentieths of a point, so 360 is 18 pt.
    QCOMPARE(paragraphs.value(0),
             QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Title\"/><w:spacing w:after=\"360\"/></w:pPr>"
                            "<w:r><w:rPr>%1<w:b/><w:color w:val=\"B39043\"/><w:sz w:val=\"44\"/></w:rPr>"
                            "<w:t xml:space=\"preserve\">Salz &amp; &lt;Brot&gt;</w:t></w:r></w:p>")
                 .arg(fonts));
    const QString meta = QStringLiteral(
        "<w:p><w:pPr><w:pStyle w:val=\"Meta\"/><w:spacing w:after=\"40\" w:line=\"220\" w:lineRule=\"auto\"/></w:pPr>"
        "<w:r><w:rPr>%1<w:color w:val=\"666666\"/><w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">%2</w:t></w:r></w:p>");
    QCOMPARE(paragraphs.value(1), meta.arg(fonts, QStringLiteral("Datum: 17.05.2024")));
    QCOMPARE(paragraphs.value(2), meta.arg(fonts, QStringLiteral("Kategorie: ")));

    // An empty title keeps its paragraph properties but has no run.
    QCOMPARE(DOCXExporter::paragraph(QString(), QStringLiteral("Title")),
             QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Title\"/><w:spacing w:after=\"360\"/></w:pPr></w:p>"));

    // dc:title is escaped the same way as the body text.
    const QString core = DOCXExporter::corePropertiesXML(QStringLiteral("Salz & <Brot>"));
    QVERIFY(core.contains(QStringLiteral("<dc:title>Salz &amp; &lt;Brot&gt;</dc:title>")));

    // With the logo the section refers to the footer; the page is A4.
    const QString withLogo = DOCXExporter::bodyXML({QStringLiteral("<w:p></w:p>")}, true);
    QVERIFY(withLogo.endsWith(
        QStringLiteral("<w:p></w:p>\n    <w:sectPr>\n      <w:footerReference w:type=\"default\" r:id=\"rIdFooter\"/>\n"
                       "      <w:pgSz w:w=\"11906\" w:h=\"16838\"/>\n      <w:pgMar w:top=\"1800\" w:right=\"1280\" "
                       "w:bottom=\"1280\" w:left=\"1280\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>\n"
                       "    </w:sectPr>\n  </w:body>\n</w:document>")));
    // Without the logo no footer reference is written, even for an empty paragraph list.
    QVERIFY(!DOCXExporter::bodyXML({}, false).contains(QStringLiteral("footerReference")));
}

void DOCXExporterTest::corePropertiesShareOneMoment()
{
    const QString core = DOCXExporter::corePropertiesXML(QStringLiteral("T"));
    // Both stamps are UTC to the second. The backreference \1 makes the closing tag match the
    // opening one.
    static const QRegularExpression stamp(QStringLiteral(
        "<dcterms:(created|modified) xsi:type=\"dcterms:W3CDTF\">(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ)</dcterms:\\1>"));
    QStringList moments;
    for (const QRegularExpressionMatch& match : stamp.globalMatch(core))
        moments.append(match.captured(2));
    QCOMPARE(moments.size(), 2);
    // Equal values show that both stamps come from one reading of the clock. The 60 second bound
    // checks that it is the current UTC time.
    QCOMPARE(moments[0], moments[1]);
    const QDateTime when = QDateTime::fromString(moments[0], Qt::ISODate);
    QVERIFY(qAbs(when.secsTo(QDateTime::currentDateTimeUtc())) < 60);
}

void DOCXExporterTest::forbiddenCharactersAreLeftOut()
{
    // Controls other than tab, LF and CR, lone surrogates and U+FFFE/U+FFFF make Word refuse
    // the file; a proper surrogate pair (an emoji) stays.
    const QString text =
        QStringLiteral("a\u0001b\u000Bc\tq") + QChar(0xD800) + QStringLiteral("d") + QChar(0xDC00) + QStringLiteral("e\uFFFE🌙");
    QCOMPARE(DOCXExporter::escape(text), QStringLiteral("abc\tqde🌙"));
    // All five XML special characters are escaped, quotes included, so the output fits element
    // text and attribute values alike.
    QCOMPARE(DOCXExporter::escape(QStringLiteral("&<>\"'")), QStringLiteral("&amp;&lt;&gt;&quot;&apos;"));

    // BEL in the title and U+0003 in the rich body must also be dropped inside the package,
    // leaving "Zeile eins".
    const QList<ZipArchive::Entry> files = DOCXExporter::makePackageFiles(
        document(QStringLiteral("Titel\u0007"), QString(), richText(QStringLiteral("Zeile\u0003 eins"))));
    for (const ZipArchive::Entry& file : files) {
        // This filter takes .xml parts but not .rels parts; everyXmlPartIsWellFormed covers both.
        if (!file.path.endsWith(QStringLiteral("xml")))
            continue;
        QXmlStreamReader reader(file.data);
        while (!reader.atEnd())
            reader.readNext();
        QVERIFY2(!reader.hasError(), qPrintable(file.path + QStringLiteral(": ") + reader.errorString()));
    }
    QVERIFY(part(files, QStringLiteral("word/document.xml")).contains(QStringLiteral(">Zeile eins<")));
}

void DOCXExporterTest::fontSizes_data()
{
    // Sizes are half-points but not simply twice the points: 17 pt maps to 25 and 24 pt to 35.
    // Both 10 pt and 8 pt map to 16, the smallest value in the table.
    QTest::addColumn<double>("points");
    QTest::addColumn<int>("halfPoints");
    QTest::newRow("17") << 17.0 << 25;
    QTest::newRow("12") << 12.0 << 18;
    QTest::newRow("24") << 24.0 << 35;
    QTest::newRow("10 floor") << 10.0 << 16;
    QTest::newRow("8 floor") << 8.0 << 16;
    QTest::newRow("40") << 40.0 << 59;
}

void DOCXExporterTest::fontSizes()
{
    QFETCH(double, points);
    QFETCH(int, halfPoints);
    QTextDocument doc;
    QVERIFY(DOCXExporter::runProperties(doc, runFormat(QStringLiteral("Roboto"), points))
                .contains(QStringLiteral("<w:sz w:val=\"%1\"/>").arg(halfPoints)));
}

void DOCXExporterTest::runProperties_data()
{
    QTest::addColumn<QTextCharFormat>("format");
    QTest::addColumn<QString>("expected");
    const QString roboto = QStringLiteral("<w:rFonts w:ascii=\"Roboto\" w:hAnsi=\"Roboto\" w:cs=\"Roboto\"/>");

    // An empty format produces no w:rPr element at all, rather than an empty one.
    QTest::newRow("no attributes") << QTextCharFormat() << QString();
    QTest::newRow("bold italic") << runFormat(QStringLiteral("Roboto"), 17, true, true)
                                 << QStringLiteral("<w:rPr>%1<w:b/><w:i/><w:sz w:val=\"25\"/></w:rPr>").arg(roboto);
    // The run's own family is trimmed and escaped, then written to the ascii, hAnsi and cs slots.
    QTest::newRow("run's own family, trimmed and escaped")
        << runFormat(QStringLiteral("  Noto Serif & Co "), 12)
        << QStringLiteral(
               "<w:rPr><w:rFonts w:ascii=\"Noto Serif &amp; Co\" w:hAnsi=\"Noto Serif &amp; Co\" w:cs=\"Noto Serif &amp; Co\"/>"
               "<w:sz w:val=\"18\"/></w:rPr>");
    QTextCharFormat orange;
    orange.setForeground(QColor::fromRgbF(1, 0.5, 0));
    // The green channel is 0.5 × 255 = 127.5, which rounds to 128 (hex 80), giving FF8000.
    QTest::newRow("colour rounds half up") << orange << QStringLiteral("<w:rPr><w:color w:val=\"FF8000\"/></w:rPr>");
    QTextCharFormat background;
    background.setBackground(QColor(0x12, 0xAB, 0xEF));
    QTest::newRow("background") << background << QStringLiteral("<w:rPr><w:shd w:fill=\"12ABEF\"/></w:rPr>");
    QTextCharFormat noBrush;
    noBrush.setBackground(QBrush(Qt::NoBrush));
    // A background with no brush writes no shading.
    QTest::newRow("background without brush") << noBrush << QString();
    // Every listed underline style, dotted and wavy included, is written as a single underline.
    for (const auto& [name, style] :
         {std::pair{"single", QTextCharFormat::SingleUnderline}, std::pair{"wave", QTextCharFormat::WaveUnderline},
          std::pair{"dash", QTextCharFormat::DashUnderline}, std::pair{"dot", QTextCharFormat::DotLine}}) {
        QTextCharFormat underline;
        underline.setUnderlineStyle(style);
        QTest::newRow(qPrintable(QStringLiteral("underline %1").arg(QLatin1String(name))))
            << underline << QStringLiteral("<w:rPr><w:u w:val=\"single\"/></w:rPr>");
    }
    QTextCharFormat all = runFormat(QStringLiteral("Roboto"), 8, false, true);
    all.setFontUnderline(true);
    all.setFontStrikeOut(true);
    all.setForeground(Qt::black);
    all.setBackground(Qt::white);
    // Fixes the child order inside w:rPr: fonts, italic, size, underline, strike, colour, shading.
    // The 8 pt run also shows the floor of 16 half-points.
    QTest::newRow("order of elements")
        << all
        << QStringLiteral(
               "<w:rPr>%1<w:i/><w:sz w:val=\"16\"/><w:u w:val=\"single\"/><w:strike/><w:color w:val=\"000000\"/><w:shd w:fill=\"FFFFFF\"/></w:rPr>")
               .arg(roboto);
}

void DOCXExporterTest::runProperties()
{
    QFETCH(QTextCharFormat, format);
    QFETCH(QString, expected);
    QTextDocument doc;
    QCOMPARE(DOCXExporter::runProperties(doc, format), expected);
}

// Spacing after is in twentieths of a point (6 pt gives 120), and with lineRule auto the line
// value is in 240ths of a line. Natural alignment is written as left.
void DOCXExporterTest::paragraphProperties_data()
{
    QTest::addColumn<QTextBlockFormat>("format");
    QTest::addColumn<QString>("jc");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("line");
    QTest::newRow("natural, defaults") << paragraphFormat(Alignment::natural) << "left" << 0 << 350;
    QTest::newRow("left") << paragraphFormat(Alignment::left, 5) << "left" << 0 << 350;
    QTest::newRow("right") << paragraphFormat(Alignment::right, 10, 6) << "right" << 120 << 450;
    QTest::newRow("center") << paragraphFormat(Alignment::center, 1) << "center" << 0 << 270;
    QTest::newRow("justified") << paragraphFormat(Alignment::justified) << "both" << 0 << 350;
    QTextBlockFormat negative = paragraphFormat(Alignment::natural);
    negative.setProperty(RichTextFormat::LineSpacingProperty, -2.0);
    negative.setBottomMargin(-3);
    // Negative line spacing and margin are not written as given: after becomes 0 and line becomes
    // 240, single spacing.
    QTest::newRow("negative values") << negative << "left" << 0 << 240;
    // A block format with no properties gives the same output as natural alignment with defaults.
    QTest::newRow("no format at all") << QTextBlockFormat() << "left" << 0 << 350;
}

void DOCXExporterTest::paragraphProperties()
{
    QFETCH(QTextBlockFormat, format);
    QFETCH(QString, jc);
    QFETCH(int, after);
    QFETCH(int, line);
    QCOMPARE(DOCXExporter::paragraphProperties(format),
             QStringLiteral("<w:pPr><w:jc w:val=\"%1\"/><w:spacing w:after=\"%2\" w:line=\"%3\" w:lineRule=\"auto\"/></w:pPr>")
                 .arg(jc)
                 .arg(after)
                 .arg(line));
}

void DOCXExporterTest::richParagraphs()
{
    // Builds four blocks: a centred one with two differently formatted runs, an empty centred one,
    // a centred one holding a picture, and a right-aligned one with a line separator inside.
    QTextDocument doc;
    QTextCursor cursor(&doc);
    const QTextBlockFormat centred = paragraphFormat(Alignment::center);
    cursor.setBlockFormat(centred);
    cursor.insertText(QStringLiteral("a < b"), runFormat(QStringLiteral("Roboto"), 17));
    cursor.insertText(QStringLiteral(" fett"), runFormat(QStringLiteral("Roboto"), 17, true));
    cursor.insertBlock(centred); // empty line inside a centred style
    cursor.insertBlock(centred);
    insertPicture(cursor, pngBytes(QSize(20, 10), Qt::red), QSizeF(200, 100));
    cursor.insertBlock(paragraphFormat(Alignment::right));
    cursor.insertText(QStringLiteral("oben") + QChar(QChar::LineSeparator) + QStringLiteral("unten"));

    const QList<DOCXExporter::ExportImage> images = DOCXExporter::richImages(doc);
    QCOMPARE(images.size(), 1);
    const QStringList paragraphs = DOCXExporter::richParagraphs(doc, images);
    const QString centre = DOCXExporter::paragraphProperties(centred);
    const QString right = DOCXExporter::paragraphProperties(paragraphFormat(Alignment::right));
    // The fourth block's char format, used to build the expected runs of the split line.
    const QTextCharFormat plain = doc.begin().next().next().next().charFormat();
    // The empty centred block becomes a bare paragraph without properties. The line separator
    // splits its block into two paragraphs, both with the right-aligned properties.
    QCOMPARE(paragraphs,
             (QStringList{QStringLiteral("<w:p>") + centre
                              + DOCXExporter::run(QStringLiteral("a < b"), doc, runFormat(QStringLiteral("Roboto"), 17))
                              + DOCXExporter::run(QStringLiteral(" fett"), doc, runFormat(QStringLiteral("Roboto"), 17, true))
                              + QStringLiteral("</w:p>"),
                          QStringLiteral("<w:p></w:p>"),
                          QStringLiteral("<w:p>") + centre + DOCXExporter::imageRun(images[0]) + QStringLiteral("</w:p>"),
                          QStringLiteral("<w:p>") + right + DOCXExporter::run(QStringLiteral("oben"), doc, plain)
                              + QStringLiteral("</w:p>"),
                          QStringLiteral("<w:p>") + right + DOCXExporter::run(QStringLiteral("unten"), doc, plain)
                              + QStringLiteral("</w:p>")}));
    QVERIFY(paragraphs[0].contains(QStringLiteral("<w:t xml:space=\"preserve\">a &lt; b</w:t>")));
    // 200 pt × 12700 EMU per point = 2540000 and 100 pt gives 1270000. Id 10 sets docPr, cNvPr,
    // the file name and the rIdImage10 embed.
    QCOMPARE(
        DOCXExporter::imageRun(images[0]),
        QStringLiteral(
            "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"2540000\" cy=\"1270000\"/>"
            "<wp:docPr id=\"10\" name=\"image-10.png\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
            "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"10\" name=\"image-10.png\"/><pic:cNvPicPr/></pic:nvPicPr>"
            "<pic:blipFill><a:blip r:embed=\"rIdImage10\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
            "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2540000\" cy=\"1270000\"/></a:xfrm>"
            "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>"));
}

void DOCXExporterTest::pictureExtents_data()
{
    QTest::addColumn<QSizeF>("points");
    QTest::addColumn<qint64>("cx");
    QTest::addColumn<qint64>("cy");
    // Width is held between 80 and 440 pt, the height is scaled to match, and both are converted
    // at 12700 EMU per point. For example, 1000 × 500 becomes 440 × 220, that is 5588000 ×
    // 2794000.
    QTest::newRow("wide: reduced to 440") << QSizeF(1000, 500) << qint64(5588000) << qint64(2794000);
    QTest::newRow("small: enlarged to 80") << QSizeF(40, 20) << qint64(1016000) << qint64(508000);
    QTest::newRow("kept") << QSizeF(200, 100) << qint64(2540000) << qint64(1270000);
    // A width of exactly 80 pt is kept, and the height becomes 33.3 × 12700 = 422910.
    QTest::newRow("exactly 80") << QSizeF(80, 33.3) << qint64(1016000) << qint64(422910);
    // A zero width still gives the 80 pt minimum.
    QTest::newRow("width 0") << QSizeF(0, 50) << qint64(1016000) << qint64(670560);
}

void DOCXExporterTest::pictureExtents()
{
    QFETCH(QSizeF, points);
    QFETCH(qint64, cx);
    QFETCH(qint64, cy);
    QCOMPARE(DOCXExporter::imageExtent(points), std::make_pair(cx, cy));
}

void DOCXExporterTest::richImages()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    // A 144 x 72 pixel PNG declaring 144 dpi is 72 x 36 points: shown 80 wide.
    const QByteArray declared = pngBytes(QSize(144, 72), Qt::red, 144);
    // A zero height in the bounds means the picture's own size is used, so the 72 × 36 pt picture
    // is enlarged to 80 × 40 pt.
    insertPicture(cursor, declared, QSizeF(300, 0)); // bounds without height: own size
    cursor.insertText(QStringLiteral(" und "));
    // A picture whose bytes cannot be read gives no picture and uses up no id.
    QTextImageFormat broken;
    broken.setName(QStringLiteral("quill-picture:broken"));
    broken.setProperty(RichTextFormat::PictureDataProperty, QByteArray("not a picture"));
    broken.setWidth(50);
    broken.setHeight(50);
    cursor.insertImage(broken);
    // A JPEG with bounds 500 × 250 pt is reduced to 440 × 220 pt and stored as PNG.
    insertPicture(cursor, jpegBytes(QSize(50, 50), Qt::blue), QSizeF(500, 250));

    const QList<DOCXExporter::ExportImage> images = DOCXExporter::richImages(doc);
    QCOMPARE(images.size(), 2);
    // Ids start at 10, and the skipped broken picture takes none, so the JPEG gets 11.
    QCOMPARE(images[0].id, 10);
    QCOMPARE(images[0].relationshipId, QStringLiteral("rIdImage10"));
    QCOMPARE(images[0].fileName, QStringLiteral("image-10.png"));
    QCOMPARE(images[0].data, declared); // a PNG goes in unchanged
    QCOMPARE(std::make_pair(images[0].cx, images[0].cy), std::make_pair(qint64(1016000), qint64(508000)));
    QCOMPARE(images[1].id, 11);
    QCOMPARE(images[1].relationshipId, QStringLiteral("rIdImage11"));
    QCOMPARE(images[1].fileName, QStringLiteral("image-11.png"));
    QVERIFY(images[1].data.startsWith("\x89PNG"));
    QCOMPARE(std::make_pair(images[1].cx, images[1].cy), std::make_pair(qint64(5588000), qint64(2794000)));

    const QStringList paragraphs = DOCXExporter::richParagraphs(doc, images);
    // All content sits in one block, so one paragraph holds both drawings and the text between
    // them.
    QCOMPARE(paragraphs.size(), 1);
    QCOMPARE(paragraphs[0].count(QStringLiteral("<w:drawing>")), 2);
    // Drawings keep the positions of their pictures on either side of " und ".
    QVERIFY(paragraphs[0].indexOf(QStringLiteral("rIdImage10")) < paragraphs[0].indexOf(QStringLiteral(" und ")));
    QVERIFY(paragraphs[0].indexOf(QStringLiteral(" und ")) < paragraphs[0].indexOf(QStringLiteral("rIdImage11")));
    // The unreadable picture stays its placeholder character.
    QVERIFY(paragraphs[0].contains(QStringLiteral("<w:t xml:space=\"preserve\">\uFFFC</w:t>")));
}

void DOCXExporterTest::writeReplacesAtomically()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Gedicht.docx"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old file is far larger than the export, so a check for the smaller size and for the
        // end record at the file's end fails if old bytes remain after the new ones.
        old.write(QByteArray(2'000'000, 'x')); // longer than the export
    }
    DOCXExporter::write(document(QStringLiteral("Herbst"), QStringLiteral("Zeile")), path);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    QVERIFY(bytes.startsWith("PK\x03\x04"));
    QVERIFY(bytes.size() < 100'000);
    // In a ZIP without an archive comment, the end-of-central-directory record is the last 22
    // bytes and starts with PK\5\6.
    QCOMPARE(QByteArray(bytes.right(22).left(4)), QByteArray("PK\x05\x06"));
    // Only the target file remains in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Gedicht.docx")});
}

void DOCXExporterTest::writeFailureIsReported()
{
    QTemporaryDir dir;
    // The subfolder fehlt does not exist, so the write must fail.
    const QString path = dir.filePath(QStringLiteral("fehlt/Gedicht.docx"));
    try {
        DOCXExporter::write(document(QStringLiteral("Herbst"), QStringLiteral("Zeile")), path);
        QFAIL("no error");
    } catch (const quill::Error& error) {
        QVERIFY(error.description().contains(QStringLiteral("konnte nicht geschrieben werden")));
    }
    // A failed write leaves no file at the target path.
    QVERIFY(!QFileInfo::exists(path));
}

void DOCXExporterTest::outsideToolsReadThePackage()
{
    const QString python = QStringLiteral("/usr/bin/python3");
    // The test skips rather than fails when a tool is absent; python-docx is probed by importing
    // it.
    if (!hasTool(QStringLiteral("unzip")) || !hasTool(QStringLiteral("soffice")) || !hasTool(python))
        QSKIP("unzip, LibreOffice or python3 not installed");
    const std::optional<ToolResult> docxModule = runTool(python, {QStringLiteral("-c"), QStringLiteral("import docx")});
    if (!docxModule || docxModule->exitCode != 0)
        QSKIP("python3-docx not installed");

    QTemporaryDir dir;
    const QString plainPath = dir.filePath(QStringLiteral("plain.docx"));
    const QString richPath = dir.filePath(QStringLiteral("rich.docx"));
    DOCXExporter::write(
        document(QStringLiteral("Abendlied"), QStringLiteral("Der Mond ist aufgegangen,\n\ndie goldnen Sternlein prangen")),
        plainPath);
    DOCXExporter::write(document(QStringLiteral("Herbstlied"), QString(), samplePoem(true)), richPath);

    for (const QString& path : {plainPath, richPath}) {
        // unzip -t checks each archive's entries and reports "No errors detected" when all pass.
        const std::optional<ToolResult> test = runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), path});
        QVERIFY(test);
        QVERIFY2(test->exitCode == 0 && test->out.contains("No errors detected"), test->out + test->err);
    }

    // LibreOffice reads both; one call converts them all.
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
    const QString out = dir.filePath(QStringLiteral("txt"));
    // One soffice call converts both files into out as plain.txt and rich.txt. The
    // -env:UserInstallation profile in the temporary directory keeps soffice off the user's own
    // profile.
    const std::optional<ToolResult> convert =
        runTool(QStringLiteral("soffice"),
                {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                 QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), out, plainPath, richPath},
                300000);
    QVERIFY(convert);
    const auto readText = [&](const QString& name) {
        QFile file(QDir(out).filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QString plainText = readText(QStringLiteral("plain.txt"));
    QVERIFY2(plainText.contains(QStringLiteral("Abendlied")) && plainText.contains(QStringLiteral("Datum: 17.05.2024"))
                 && plainText.contains(QStringLiteral("Der Mond ist aufgegangen,"))
                 && plainText.contains(QStringLiteral("die goldnen Sternlein prangen")),
             qPrintable(plainText + QString::fromUtf8(convert->err)));
    const QString richTextOut = readText(QStringLiteral("rich.txt"));
    QVERIFY2(richTextOut.contains(QStringLiteral("Die Blätter fallen leise, ganz sacht"))
                 && richTextOut.contains(QStringLiteral("der Wind erzählt vom Sommer"))
                 && richTextOut.contains(QStringLiteral("und findet keine Ruh.")),
             qPrintable(richTextOut));

    // python-docx sees the runs with the bold, italic, size and colour we wrote.
    const QString script = QStringLiteral(
        "import sys, docx\n"
        "d = docx.Document(sys.argv[1])\n"
        "for p in d.paragraphs:\n"
        "    for r in p.runs:\n"
        "        if r.text:\n"
        "            c = r.font.color.rgb if r.font.color is not None and r.font.color.type is not None else None\n"
        "            print('%s|%s|%s|%s|%s|%s|%s' % (p.style.name, r.text, r.bold, r.italic, r.font.size.pt if r.font.size else None, c, r.font.name))\n"
        "n = d.styles['Normal'].font\n"
        "print('normal style|%s|%s' % (n.name, n.size.pt))\n"
        "print('pictures|%d' % len(d.inline_shapes))\n"
        "print('footer|%d' % len(d.sections[0].footer.paragraphs[0]._p.xpath('.//pic:pic')))\n");
    // The script prints one line per non-empty run as style|text|bold|italic|size|colour|font. It
    // then prints the Normal style font, the number of inline pictures and the picture count in
    // the first footer paragraph.
    const std::optional<ToolResult> read = runTool(python, {QStringLiteral("-c"), script, richPath});
    QVERIFY(read);
    QVERIFY2(read->exitCode == 0, read->err);
    const QStringList lines = QString::fromUtf8(read->out).split(u'\n', Qt::SkipEmptyParts);
    // The Title run at 22 pt with colour B39043 and the Meta run at 10 pt match the sz values 44
    // and 20 checked in titleAndMetadata.
    QVERIFY2(lines.contains(QStringLiteral("Title|Herbstlied|True|None|22.0|B39043|Roboto")), qPrintable(lines.join(u'\n')));
    QVERIFY(lines.contains(QStringLiteral("Meta|Datum: 17.05.2024|None|None|10.0|666666|Roboto")));
    QVERIFY(lines.contains(QStringLiteral("Normal|Herbstlied|True|None|17.5|None|Roboto")));
    QVERIFY(lines.contains(QStringLiteral("Normal|Die Blätter fallen leise, |None|None|12.5|None|Roboto")));
    QVERIFY(lines.contains(QStringLiteral("Normal|ganz sacht|None|True|12.5|None|Roboto")));
    QVERIFY(lines.contains(QStringLiteral("Normal|der Wind erzählt vom Sommer|None|None|12.5|FF0000|Roboto")));
    QVERIFY(lines.contains(QStringLiteral("normal style|Roboto|12.5")));
    // One inline picture in the body, and the logo picture in the footer.
    QVERIFY(lines.contains(QStringLiteral("pictures|1")));
    QVERIFY(lines.contains(QStringLiteral("footer|1")));
}

QTEST_MAIN(DOCXExporterTest)
#include "tst_DOCXExporter.moc"
