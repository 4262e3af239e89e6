/*
 * Builds a Word .docx package from an export Document, with every part written as an XML string
 * and the parts zipped at the end. makePackageFiles first asks QuillLogo for the footer logo and
 * collects the pictures of a rich body with richImages, which gives each picture an id, file name
 * and document position. documentXML and richParagraphs then place a drawing wherever a character
 * position matches, and documentRelationshipsXML lists the same ids, so all three must receive the
 * same image list. Every piece of text and every font name goes through escape before it enters
 * the XML.
 */
#include "backup_export/DOCXExporter.h"

#include "app/AppPreferences.h"
#include "backup_export/ExportStyle.h"
#include "backup_export/QuillLogo.h"
#include "platform/AtomicFile.h"
#include "platform/RichTextFormat.h"

#include <QBuffer>
#include <QImageReader>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <algorithm>
#include <cmath>

namespace {

// Every XML part starts with this declaration.
const QString xmlDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");

// Namespace URIs as macros, so they join neighbouring string literals at compile time.
#define NS_W "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
#define NS_R "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
#define NS_WP "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"
#define NS_A "http://schemas.openxmlformats.org/drawingml/2006/main"
#define NS_PIC "http://schemas.openxmlformats.org/drawingml/2006/picture"
#define NS_PACKAGE_RELS "http://schemas.openxmlformats.org/package/2006/relationships"
#define REL_TYPE(name) "http://schemas.openxmlformats.org/officeDocument/2006/relationships/" name
// The footer and document roots declare all five prefixes that inline drawings use.
#define DRAWING_NAMESPACES                                                                                                       \
    " xmlns:w=\"" NS_W "\" xmlns:r=\"" NS_R "\" xmlns:wp=\"" NS_WP "\" xmlns:a=\"" NS_A "\" xmlns:pic=\"" NS_PIC "\""

// PNG, rels and XML parts are typed by extension, and each named part gets its own override.
const char contentTypesXML[] =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
    "  <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
    "  <Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
    "  <Default Extension=\"png\" ContentType=\"image/png\"/>\n"
    "  <Override PartName=\"/docProps/app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>\n"
    "  <Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>\n"
    "  <Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>\n"
    "  <Override PartName=\"/word/footer1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>\n"
    "  <Override PartName=\"/word/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>\n"
    "</Types>";

// Links the package to the main document and to both property parts.
const char packageRelationshipsXML[] =
    "<Relationships xmlns=\"" NS_PACKAGE_RELS "\">\n"
    "  <Relationship Id=\"rId1\" Type=\"" REL_TYPE(
        "officeDocument") "\" Target=\"word/document.xml\"/>\n"
                          "  <Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>\n"
                          "  <Relationship Id=\"rId3\" Type=\"" REL_TYPE(
                              "extended-properties") "\" Target=\"docProps/app.xml\"/>\n"
                                                     "</Relationships>";

const char appPropertiesXML[] = "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
                                "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">\n"
                                "  <Application>quillStead</Application>\n"
                                "</Properties>";

// A single centred paragraph holding the logo inline, 457200 EMU square, that is 36 points (457200
// / 12700); its rIdLogo must match footerRelationshipsXML.
const char footerXML[] = "<w:ftr" DRAWING_NAMESPACES ">\n"
                         "  <w:p>\n"
                         "    <w:pPr>\n"
                         "      <w:jc w:val=\"center\"/>\n"
                         "    </w:pPr>\n"
                         "    <w:r>\n"
                         "      <w:drawing>\n"
                         "        <wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">\n"
                         "          <wp:extent cx=\"457200\" cy=\"457200\"/>\n"
                         "          <wp:docPr id=\"1\" name=\"quillStead Logo\"/>\n"
                         "          <a:graphic>\n"
                         "            <a:graphicData uri=\"" NS_PIC "\">\n"
                         "              <pic:pic>\n"
                         "                <pic:nvPicPr>\n"
                         "                  <pic:cNvPr id=\"0\" name=\"quill-logo.png\"/>\n"
                         "                  <pic:cNvPicPr/>\n"
                         "                </pic:nvPicPr>\n"
                         "                <pic:blipFill>\n"
                         "                  <a:blip r:embed=\"rIdLogo\"/>\n"
                         "                  <a:stretch>\n"
                         "                    <a:fillRect/>\n"
                         "                  </a:stretch>\n"
                         "                </pic:blipFill>\n"
                         "                <pic:spPr>\n"
                         "                  <a:xfrm>\n"
                         "                    <a:off x=\"0\" y=\"0\"/>\n"
                         "                    <a:ext cx=\"457200\" cy=\"457200\"/>\n"
                         "                  </a:xfrm>\n"
                         "                  <a:prstGeom prst=\"rect\">\n"
                         "                    <a:avLst/>\n"
                         "                  </a:prstGeom>\n"
                         "                </pic:spPr>\n"
                         "              </pic:pic>\n"
                         "            </a:graphicData>\n"
                         "          </a:graphic>\n"
                         "        </wp:inline>\n"
                         "      </w:drawing>\n"
                         "    </w:r>\n"
                         "  </w:p>\n"
                         "</w:ftr>";

// The target is relative to word/, so it resolves to word/media/quill-logo.png, the entry
// makePackageFiles adds.
const char footerRelationshipsXML[] =
    "<Relationships xmlns=\"" NS_PACKAGE_RELS "\">\n"
    "  <Relationship Id=\"rIdLogo\" Type=\"" REL_TYPE("image") "\" Target=\"media/quill-logo.png\"/>\n"
                                                               "</Relationships>";

// paragraphStyleXML and runStyleXML compare against these names; any other name, the empty one
// included, gives no properties.
const QString titleStyle = QStringLiteral("Title");
const QString metaStyle = QStringLiteral("Meta");

QString xmlPart(const char* body)
{
    return xmlDeclaration + QString::fromUtf8(body);
}

// The w:rFonts element naming one (escaped) family for all three scripts.
QString fontsElement(const QString& escapedFamily)
{
    return QStringLiteral("<w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" w:cs=\"%1\"/>").arg(escapedFamily);
}

// The editor font from the preferences, escaped before it enters the attribute values.
QString editorFontElement()
{
    return fontsElement(DOCXExporter::escape(AppPreferences::editorFontName()));
}

// The characters XML 1.0 allows: tab, LF, CR and everything from space upward, except the
// surrogate block and U+FFFE and U+FFFF.
bool isAllowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

bool isPNG(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n"));
}

// QImageReader::size reads the dimensions from the header without decoding pixels; unreadable data
// gives an invalid QSize, which picturePNG treats as unusable.
QSize pixelSizeOf(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.canRead() ? reader.size() : QSize();
}

// The PNG bytes and pixel size of a picture character, when it has a picture at all.
// A picture that already is a PNG file goes in unchanged; others are converted.
std::optional<std::pair<QByteArray, QSize>> picturePNG(const QTextDocument& document, const QTextCharFormat& format)
{
    // A stored PNG whose size can be read and is non-empty keeps its bytes unchanged; a PNG whose
    // size cannot be read falls through to the conversion path like any other format.
    if (const std::optional<RichTextFormat::Picture> picture = RichTextFormat::picture(format); picture && isPNG(picture->data)) {
        const QSize pixels = pixelSizeOf(picture->data);
        if (pixels.isValid() && !pixels.isEmpty())
            return std::make_pair(picture->data, pixels);
    }
    // No image at all means no picture, so richParagraphs keeps the character as text.
    const std::optional<QImage> image = ExportStyle::pictureImage(document, format);
    if (!image)
        return std::nullopt;
    const std::optional<QByteArray> png = DOCXExporter::pngData(*image);
    if (!png)
        return std::nullopt;
    return std::make_pair(*png, image->size());
}

// 12700 EMU per point (914400 per inch divided by 72); for example 440 points gives 5588000.
qint64 roundedEMU(double points)
{
    return std::llround(points * 12700.0);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Package

void DOCXExporter::write(const Document& document, const QString& path)
{
    // The whole archive is built in memory and handed to AtomicFile::write in one call.
    ZipArchive archive{makePackageFiles(document)};
    AtomicFile::write(path, archive.data());
}

QList<ZipArchive::Entry> DOCXExporter::makePackageFiles(const Document& document)
{
    // The logo is fetched once, so document.xml, its relationships and the footer entries all
    // agree on hasLogo.
    const std::optional<QByteArray> logo = footerLogoPNGData();
    const bool hasLogo = logo.has_value();
    // Images are collected before document.xml is built, because the body and the relationships
    // both need their ids.
    const QList<ExportImage> images = document.richBody ? richImages(*document.richBody) : QList<ExportImage>();

    QList<ZipArchive::Entry> files{
        {QStringLiteral("[Content_Types].xml"), data(xmlPart(contentTypesXML))},
        {QStringLiteral("_rels/.rels"), data(xmlPart(packageRelationshipsXML))},
        {QStringLiteral("docProps/app.xml"), data(xmlPart(appPropertiesXML))},
        {QStringLiteral("docProps/core.xml"), data(corePropertiesXML(document.title))},
        {QStringLiteral("word/styles.xml"), data(stylesXML())},
        {QStringLiteral("word/document.xml"), data(documentXML(document, hasLogo, images))},
    };
    // The main part always names its styles: without that relationship Word and LibreOffice
    // ignore word/styles.xml and set the plain body in their own default font.
    files.append({QStringLiteral("word/_rels/document.xml.rels"), data(documentRelationshipsXML(hasLogo, images))});
    // The three footer entries go in together: footer1.xml refers to rIdLogo, which needs both its
    // relationships part and the media file.
    if (hasLogo) {
        files.append({QStringLiteral("word/footer1.xml"), data(xmlPart(footerXML))});
        files.append({QStringLiteral("word/_rels/footer1.xml.rels"), data(xmlPart(footerRelationshipsXML))});
        files.append({QStringLiteral("word/media/quill-logo.png"), *logo});
    }
    // Each picture is stored under word/media/ with the name from richImages, the same Target that
    // documentRelationshipsXML writes.
    for (const ExportImage& image : images)
        files.append({QStringLiteral("word/media/") + image.fileName, image.data});
    return files;
}

// The title, then one Meta paragraph per metadata pair as "label: value", then an empty paragraph
// as a gap, then the body. A plain body whose lines are all blank, such as "" and " ", becomes a
// single paragraph of ExportStyle::emptyBodyText.
QString DOCXExporter::documentXML(const Document& document, bool hasFooterLogo, const QList<ExportImage>& images)
{
    QStringList paragraphs{paragraph(document.title, titleStyle)};
    for (const auto& [label, value] : document.metadata)
        paragraphs.append(paragraph(label + QStringLiteral(": ") + value, metaStyle));
    paragraphs.append(QStringLiteral("<w:p></w:p>"));

    if (document.hasRichBody()) {
        paragraphs.append(richParagraphs(*document.richBody, images));
    } else {
        const QStringList lines = ExportStyle::splitAtLineBreaks(document.text);
        const bool hasText =
            std::any_of(lines.begin(), lines.end(), [](const QString& line) { return !line.trimmed().isEmpty(); });
        if (hasText) {
            for (const QString& line : lines)
                paragraphs.append(paragraph(line));
        } else {
            paragraphs.append(paragraph(QString::fromUtf16(ExportStyle::emptyBodyText)));
        }
    }
    return bodyXML(paragraphs, hasFooterLogo);
}

// Empty text gives a paragraph with only its properties and no run. xml:space="preserve" keeps
// leading and trailing spaces. Example with no style: "a&b" becomes <w:p><w:r><w:t
// xml:space="preserve">a&amp;b</w:t></w:r></w:p>.
QString DOCXExporter::paragraph(const QString& text, const QString& style)
{
    QString xml = QStringLiteral("<w:p>") + paragraphStyleXML(style);
    if (!text.isEmpty())
        xml += QStringLiteral("<w:r>") + runStyleXML(style) + QStringLiteral("<w:t xml:space=\"preserve\">") + escape(text)
            + QStringLiteral("</w:t></w:r>");
    return xml + QStringLiteral("</w:p>");
}

// Spacing is in twentieths of a point: 360 puts 18 points after the title. The Meta line of 220
// with lineRule auto is in 240ths of a line, slightly tighter than single.
QString DOCXExporter::paragraphStyleXML(const QString& style)
{
    if (style == titleStyle)
        return QStringLiteral("<w:pPr><w:pStyle w:val=\"Title\"/><w:spacing w:after=\"360\"/></w:pPr>");
    if (style == metaStyle)
        return QStringLiteral(
            "<w:pPr><w:pStyle w:val=\"Meta\"/><w:spacing w:after=\"40\" w:line=\"220\" w:lineRule=\"auto\"/></w:pPr>");
    return QString();
}

// Repeats the font, colour and size of the style directly on the run; w:sz is in half-points, so
// 44 is 22 points and 20 is 10 points.
QString DOCXExporter::runStyleXML(const QString& style)
{
    if (style == titleStyle)
        return QStringLiteral("<w:rPr>") + editorFontElement()
            + QStringLiteral("<w:b/><w:color w:val=\"B39043\"/><w:sz w:val=\"44\"/></w:rPr>");
    if (style == metaStyle)
        return QStringLiteral("<w:rPr>") + editorFontElement()
            + QStringLiteral("<w:color w:val=\"666666\"/><w:sz w:val=\"20\"/></w:rPr>");
    return QString();
}

// The one moment fills both created and modified, converted to UTC and written in ISO 8601 as
// W3CDTF requires.
QString DOCXExporter::corePropertiesXML(const QString& title, const QDateTime& moment)
{
    const QString when = moment.toUTC().toString(Qt::ISODate);
    return xmlDeclaration
        + QStringLiteral(
               "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
               "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
               "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n")
        + QStringLiteral("  <dc:title>%1</dc:title>\n").arg(escape(title))
        + QStringLiteral("  <dc:creator>quillStead</dc:creator>\n"
                         "  <cp:lastModifiedBy>quillStead</cp:lastModifiedBy>\n")
        + QStringLiteral("  <dcterms:created xsi:type=\"dcterms:W3CDTF\">%1</dcterms:created>\n"
                         "  <dcterms:modified xsi:type=\"dcterms:W3CDTF\">%1</dcterms:modified>\n")
              .arg(when)
        + QStringLiteral("</cp:coreProperties>");
}

// Normal is the default paragraph style at 25 half-points (12.5 points); Title and Meta are based
// on it. The single arg fills all three %1 slots with the same fonts element.
QString DOCXExporter::stylesXML()
{
    const QString fonts = editorFontElement();
    return xmlDeclaration + QStringLiteral("<w:styles xmlns:w=\"" NS_W "\">\n")
        + QStringLiteral("  <w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">\n"
                         "    <w:name w:val=\"Normal\"/>\n"
                         "    <w:qFormat/>\n"
                         "    <w:pPr>\n"
                         "      <w:spacing w:after=\"160\" w:line=\"300\" w:lineRule=\"auto\"/>\n"
                         "    </w:pPr>\n"
                         "    <w:rPr>\n"
                         "      %1\n"
                         "      <w:sz w:val=\"25\"/>\n"
                         "    </w:rPr>\n"
                         "  </w:style>\n"
                         "  <w:style w:type=\"paragraph\" w:styleId=\"Title\">\n"
                         "    <w:name w:val=\"Title\"/>\n"
                         "    <w:basedOn w:val=\"Normal\"/>\n"
                         "    <w:qFormat/>\n"
                         "    <w:pPr>\n"
                         "      <w:spacing w:after=\"360\"/>\n"
                         "    </w:pPr>\n"
                         "    <w:rPr>\n"
                         "      %1\n"
                         "      <w:b/>\n"
                         "      <w:color w:val=\"B39043\"/>\n"
                         "      <w:sz w:val=\"44\"/>\n"
                         "    </w:rPr>\n"
                         "  </w:style>\n"
                         "  <w:style w:type=\"paragraph\" w:styleId=\"Meta\">\n"
                         "    <w:name w:val=\"Meta\"/>\n"
                         "    <w:basedOn w:val=\"Normal\"/>\n"
                         "    <w:pPr>\n"
                         "      <w:spacing w:after=\"80\"/>\n"
                         "    </w:pPr>\n"
                         "    <w:rPr>\n"
                         "      %1\n"
                         "      <w:color w:val=\"666666\"/>\n"
                         "      <w:sz w:val=\"20\"/>\n"
                         "    </w:rPr>\n"
                         "  </w:style>\n"
                         "</w:styles>")
              .arg(fonts);
}

// sectPr has to close the body. Page size and margins are in twips: a top margin of 1800 is 90
// points and the other sides of 1280 are 64 points. The footerReference appears only with the
// logo, using the rIdFooter that documentRelationshipsXML declares under the same condition.
QString DOCXExporter::bodyXML(const QStringList& paragraphs, bool hasFooterLogo)
{
    QString xml = xmlDeclaration + QStringLiteral("<w:document" DRAWING_NAMESPACES ">\n  <w:body>\n    ");
    xml += paragraphs.join(QStringLiteral("\n    "));
    xml += QStringLiteral("\n    <w:sectPr>\n");
    if (hasFooterLogo)
        xml += QStringLiteral("      <w:footerReference w:type=\"default\" r:id=\"rIdFooter\"/>");
    xml += QStringLiteral(
        "\n      <w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
        "\n      <w:pgMar w:top=\"1800\" w:right=\"1280\" w:bottom=\"1280\" w:left=\"1280\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>"
        "\n    </w:sectPr>\n  </w:body>\n</w:document>");
    return xml;
}

// rIdStyles is always present; rIdStyles, rIdFooter and rIdImageN never collide, so every id in
// this part is unique.
QString DOCXExporter::documentRelationshipsXML(bool hasFooterLogo, const QList<ExportImage>& images)
{
    QStringList relationships{
        QStringLiteral("<Relationship Id=\"rIdStyles\" Type=\"" REL_TYPE("styles") "\" Target=\"styles.xml\"/>")};
    if (hasFooterLogo)
        relationships.append(
            QStringLiteral("<Relationship Id=\"rIdFooter\" Type=\"" REL_TYPE("footer") "\" Target=\"footer1.xml\"/>"));
    for (const ExportImage& image : images)
        relationships.append(QStringLiteral("<Relationship Id=\"%1\" Type=\"" REL_TYPE("image") "\" Target=\"media/%2\"/>")
                                 .arg(image.relationshipId, image.fileName));
    return xmlDeclaration + QStringLiteral("<Relationships xmlns=\"" NS_PACKAGE_RELS "\">\n  ")
        + relationships.join(QStringLiteral("\n  ")) + QStringLiteral("\n</Relationships>");
}

std::optional<QByteArray> DOCXExporter::footerLogoPNGData()
{
    return QuillLogo::pngData();
}

// UTF-8, as every XML declaration here states.
QByteArray DOCXExporter::data(const QString& text)
{
    return text.toUtf8();
}

QString DOCXExporter::escape(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // A pair is copied without range checks, because isAllowedInXml only sees single 16-bit
        // units here.
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (c.isSurrogate() || !isAllowedInXml(c.unicode()))
            continue;
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&apos;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Rich body

std::pair<qint64, qint64> DOCXExporter::imageExtent(const QSizeF& points)
{
    // Widths below 80 points are widened to 80 and widths above 440 narrowed to 440, with the
    // height scaled by the same factor. Example: 600×300 gives 440×220 points (5588000×2794000
    // EMU); 50×100 gives 80×160. A non-positive width gives a fixed 80×52.8 points.
    const double w = points.width();
    const double h = points.height();
    if (w <= 0)
        return {1016000, 670560};
    const double shownWidth = w >= 80 ? std::min(w, 440.0) : 80.0;
    return {roundedEMU(shownWidth), roundedEMU(h * shownWidth / w)};
}

// Walks every block and fragment, treating each character of an image fragment as its own picture.
// Ids count from 10 in the order pictures are kept, so the first is rIdImage10 in image-10.png and
// a skipped picture leaves no gap. The positions come out ascending, which richParagraphs relies
// on.
QList<DOCXExporter::ExportImage> DOCXExporter::richImages(const QTextDocument& richBody)
{
    QList<ExportImage> images;
    for (QTextBlock block = richBody.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat())
                continue;
            for (int i = 0; i < fragment.length(); ++i) {
                const std::optional<std::pair<QByteArray, QSize>> png = picturePNG(richBody, format);
                if (!png)
                    continue;
                ExportImage image;
                image.id = int(images.size()) + 10;
                image.relationshipId = QStringLiteral("rIdImage%1").arg(image.id);
                image.fileName = QStringLiteral("image-%1.png").arg(image.id);
                image.data = png->first;
                // The pixel size of the PNG is handed over as a callback, so pictureSize asks for
                // it only when it needs it.
                const QSizeF points = RichTextFormat::pictureSize(
                    format, [&] { return png->second; }, RichTextFormat::HalfBounds::Ignore);
                std::tie(image.cx, image.cy) = imageExtent(points);
                image.position = fragment.position() + i;
                images.append(image);
            }
        }
    }
    return images;
}

// Each QTextBlock becomes at least one w:p, and every line break inside a block starts another
// paragraph with the same properties. A line with no characters becomes a bare <w:p></w:p> without
// alignment or spacing. nextImage only ever moves forward, which works because both this walk and
// richImages go in document order.
QStringList DOCXExporter::richParagraphs(const QTextDocument& richBody, const QList<ExportImage>& images)
{
    QStringList paragraphs;
    qsizetype nextImage = 0;
    for (QTextBlock block = richBody.begin(); block.isValid(); block = block.next()) {
        const QString properties = paragraphProperties(block.blockFormat());
        QString runs;
        int lineLength = 0;
        // Closes the current line as one paragraph and resets the runs and the length for the
        // next.
        const auto finishLine = [&] {
            paragraphs.append(lineLength == 0 ? QStringLiteral("<w:p></w:p>")
                                              : QStringLiteral("<w:p>") + properties + runs + QStringLiteral("</w:p>"));
            runs.clear();
            lineLength = 0;
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const QString text = fragment.text();
            if (format.isImageFormat()) {
                // Each picture character becomes its own drawing; one without a picture
                // stays its placeholder character.
                QString pending;
                for (int i = 0; i < text.size(); ++i) {
                    const int position = fragment.position() + i;
                    // Steps past images that lie before this character, so the cursor stays in
                    // line with the walk.
                    while (nextImage < images.size() && images[nextImage].position < position)
                        ++nextImage;
                    if (nextImage < images.size() && images[nextImage].position == position) {
                        if (!pending.isEmpty())
                            runs += run(std::exchange(pending, QString()), richBody, format);
                        runs += imageRun(images[nextImage++]);
                    } else {
                        // A picture character with no image collected keeps its placeholder text,
                        // in a run with the fragment's format.
                        pending += text[i];
                    }
                    // Pictures count toward the length, so a line that holds only a picture still
                    // keeps its paragraph properties.
                    ++lineLength;
                }
                if (!pending.isEmpty())
                    runs += run(pending, richBody, format);
                continue;
            }
            // For "a\nb" the segments are "a" and "b": "a" ends the current paragraph and "b"
            // starts the next. Empty segments add nothing, so "a\n\nb" leaves an empty paragraph
            // between them.
            const QStringList segments = ExportStyle::splitAtLineBreaks(text);
            for (qsizetype s = 0; s < segments.size(); ++s) {
                if (s > 0)
                    finishLine();
                if (!segments[s].isEmpty()) {
                    runs += run(segments[s], richBody, format);
                    lineLength += int(segments[s].size());
                }
            }
        }
        // The last line of a block always closes, so an empty block yields one empty paragraph.
        finishLine();
    }
    return paragraphs;
}

// Natural and left both map to "left" and justified maps to "both". The space after is the bottom
// margin times 20 (twips), never negative: 6 points gives 120. The line value is 350 when there is
// no line spacing; otherwise it is (spacing + 12.5) × 20 but at least 240: spacing 4 gives 330,
// and spacing -10 gives 50, which becomes 240.
QString DOCXExporter::paragraphProperties(const QTextBlockFormat& format)
{
    QString alignment;
    switch (RichTextFormat::alignment(format)) {
    case RichTextFormat::Alignment::natural:
    case RichTextFormat::Alignment::left:
        alignment = QStringLiteral("left");
        break;
    case RichTextFormat::Alignment::right:
        alignment = QStringLiteral("right");
        break;
    case RichTextFormat::Alignment::center:
        alignment = QStringLiteral("center");
        break;
    case RichTextFormat::Alignment::justified:
        alignment = QStringLiteral("both");
        break;
    }
    const long long after = std::max(0LL, std::llround(format.bottomMargin() * 20.0));
    const double spacing = RichTextFormat::lineSpacing(format);
    const long long line = spacing == 0 ? 350 : std::max(240LL, std::llround((spacing + 12.5) * 20.0));
    return QStringLiteral("<w:pPr><w:jc w:val=\"%1\"/><w:spacing w:after=\"%2\" w:line=\"%3\" w:lineRule=\"auto\"/></w:pPr>")
        .arg(alignment)
        .arg(after)
        .arg(line);
}

// Font, weight, slant and size are written only when ExportStyle::hasFont reports a font. The size
// comes from the point size, or from the pixel size when there is none, is scaled by
// ExportStyle::scaledFontSize and doubled into half-points. Every underline style is written as
// single. A colour is written only when its property is set with a real brush, with the background
// written as shading fill. With no elements the result is empty, so no empty w:rPr is emitted.
QString DOCXExporter::runProperties(const QTextDocument& richBody, const QTextCharFormat& format)
{
    QString elements;
    if (ExportStyle::hasFont(format)) {
        const QFont font = ExportStyle::runFont(richBody, format);
        elements += fontsElement(escape(wordFontName(font)));
        if (font.weight() >= QFont::Bold)
            elements += QStringLiteral("<w:b/>");
        if (font.italic())
            elements += QStringLiteral("<w:i/>");
        const double size = font.pointSizeF() > 0 ? font.pointSizeF() : double(font.pixelSize());
        elements += QStringLiteral("<w:sz w:val=\"%1\"/>").arg(std::llround(ExportStyle::scaledFontSize(size) * 2.0));
    }
    if (format.underlineStyle() != QTextCharFormat::NoUnderline || format.fontUnderline())
        elements += QStringLiteral("<w:u w:val=\"single\"/>");
    if (format.fontStrikeOut())
        elements += QStringLiteral("<w:strike/>");
    const auto colour = [&](int property) -> std::optional<QString> {
        if (!format.hasProperty(property))
            return std::nullopt;
        const QBrush brush = format.brushProperty(property);
        if (brush.style() == Qt::NoBrush)
            return std::nullopt;
        return wordColorHex(brush.color());
    };
    if (const std::optional<QString> hex = colour(QTextFormat::ForegroundBrush))
        elements += QStringLiteral("<w:color w:val=\"%1\"/>").arg(*hex);
    if (const std::optional<QString> hex = colour(QTextFormat::BackgroundBrush))
        elements += QStringLiteral("<w:shd w:fill=\"%1\"/>").arg(*hex);
    return elements.isEmpty() ? QString() : QStringLiteral("<w:rPr>") + elements + QStringLiteral("</w:rPr>");
}

QString DOCXExporter::run(const QString& text, const QTextDocument& richBody, const QTextCharFormat& format)
{
    return QStringLiteral("<w:r>") + runProperties(richBody, format) + QStringLiteral("<w:t xml:space=\"preserve\">")
        + escape(text) + QStringLiteral("</w:t></w:r>");
}

// cx and cy fill both wp:extent and a:ext, and the id fills both docPr and cNvPr. Ids start at 10,
// so they never equal the footer logo's docPr id of 1.
QString DOCXExporter::imageRun(const ExportImage& image)
{
    return QStringLiteral("<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
                          "<wp:extent cx=\"%1\" cy=\"%2\"/><wp:docPr id=\"%3\" name=\"%4\"/>"
                          "<a:graphic><a:graphicData uri=\"" NS_PIC "\"><pic:pic>"
                          "<pic:nvPicPr><pic:cNvPr id=\"%3\" name=\"%4\"/><pic:cNvPicPr/></pic:nvPicPr>"
                          "<pic:blipFill><a:blip r:embed=\"%5\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
                          "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%1\" cy=\"%2\"/></a:xfrm>"
                          "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>"
                          "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>")
        .arg(QString::number(image.cx), QString::number(image.cy), QString::number(image.id), image.fileName,
             image.relationshipId);
}

// A blank or whitespace-only family falls back to the editor font name.
QString DOCXExporter::wordFontName(const QFont& font)
{
    const QString family = font.family().trimmed();
    if (!family.isEmpty())
        return family;
    return AppPreferences::editorFontName();
}

// An invalid colour gives nullopt, so runProperties leaves that property out. Each component
// becomes 0 to 255 by rounding its float value times 255: red 1, green 0.5, blue 0 gives "FF8000",
// since 127.5 rounds to 128.
std::optional<QString> DOCXExporter::wordColorHex(const QColor& color)
{
    if (!color.isValid())
        return std::nullopt;
    const QColor rgb = color.toRgb();
    const auto component = [](float value) { return int(std::clamp(std::lround(double(value) * 255.0), 0L, 255L)); };
    return QString::asprintf("%02X%02X%02X", component(rgb.redF()), component(rgb.greenF()), component(rgb.blueF()));
}

// PNG encoding is delegated to ExportStyle::pngBytes, whose nullopt picturePNG passes on as "no
// picture".
std::optional<QByteArray> DOCXExporter::pngData(const QImage& image)
{
    return ExportStyle::pngBytes(image);
}
