/*
 * Builds a styled QTextDocument from an export Document, paints it page by page onto a 72-dpi PDF
 * writer in memory, and then stores the bytes through AtomicFile. makeAttributedText writes the
 * heading, the metadata lines, an empty separator paragraph and the body through a
 * ParagraphWriter. A rich body is first restyled by normalizedRichBody; a plain one is split by
 * plainParagraphs. write sets the paint device, the picture handler and the page size before
 * pageCount lays the text out, because together they decide the layout and so the number of pages.
 * Each page is then filled white, gets the footer logo, and shows the slice of the layout that
 * falls into its text area.
 */
#include "backup_export/PDFExporter.h"

#include "app/AppPreferences.h"
#include "app/AppTheme.h"
#include "backup_export/ExportStyle.h"
#include "backup_export/PictureObjectHandler.h"
#include "backup_export/QuillLogo.h"
#include "platform/AtomicFile.h"
#include "platform/RichTextFormat.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {

// A grey with equal red, green and blue components, given from 0 (black) to 1 (white).
QColor calibratedWhite(double white)
{
    return QColor::fromRgbF(float(white), float(white), float(white));
}

const QColor bodyColour = calibratedWhite(0.12);
const QColor metadataColour = calibratedWhite(0.36);

// Compares against every installed family ignoring case, so a preference stored as "georgia" still
// matches an installed "Georgia".
bool editorFamilyExists(const QString& family)
{
    const QStringList families = QFontDatabase::families();
    return std::any_of(families.begin(), families.end(),
                       [&](const QString& f) { return f.compare(family, Qt::CaseInsensitive) == 0; });
}

// The family exported text is set in: the editor font, or the system font when that
// family is not installed.
struct ExportFamily {
    QString family;
    bool isEditorFont;

    // Reads the editor font preference on each call. When no installed family matches it, it falls
    // back to the system's general font and sets isEditorFont to false, which makeAttributedText
    // uses to choose the heading weight.
    static ExportFamily current()
    {
        const QString editorFamily = AppPreferences::editorFontName();
        if (editorFamilyExists(editorFamily))
            return {editorFamily, true};
        return {QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), false};
    }
};

// Sets the font of a run, set without ligatures or hinting so that readers extract the
// letters as they are.
void setExportFont(QTextCharFormat& format, const QString& family, double size, QFont::Weight weight, bool italic)
{
    // Clearing the pixel size lets the point size set below decide the size, and clearing the
    // single-family property leaves the family list as the only family setting.
    format.clearProperty(QTextFormat::FontPixelSize);
    format.clearProperty(QTextFormat::FontFamily);
    format.setFontFamilies(QStringList{family});
    format.setFontPointSize(size);
    format.setFontWeight(weight);
    format.setFontItalic(italic);
    format.setFontStyleStrategy(QFont::PreferNoShaping);
    format.setFontHintingPreference(QFont::PreferNoHinting);
}

// An upright run in the export font with a text colour, used for the heading, the metadata and the
// body.
QTextCharFormat styledRun(const QString& family, double size, QFont::Weight weight, const QColor& colour)
{
    QTextCharFormat format;
    setExportFont(format, family, size, weight, false);
    format.setForeground(colour);
    return format;
}

// Line spacing is stored through RichTextFormat, the same accessor normalizedRichBody reads it
// with; the paragraph spacing becomes the block's bottom margin.
QTextBlockFormat paragraphStyle(double lineSpacing, double paragraphSpacing)
{
    QTextBlockFormat format;
    RichTextFormat::setLineSpacing(format, lineSpacing);
    format.setBottomMargin(paragraphSpacing);
    return format;
}

// NFC composes, for example, an "e" followed by a combining acute into one "é", so the PDF text
// holds the composed letters.
QString nfc(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

// Appends paragraphs to a document that starts empty; the first one reuses its empty block.
class ParagraphWriter {
public:
    explicit ParagraphWriter(QTextDocument& document)
        : m_cursor(&document)
    {
    }

    // The first call restyles the block that every new QTextDocument already holds instead of
    // inserting one, so the output has no empty paragraph before the title. Every later call
    // inserts a new block with the given block and run formats.
    void begin(const QTextBlockFormat& block, const QTextCharFormat& run)
    {
        if (m_first) {
            m_cursor.setBlockFormat(block);
            m_cursor.setBlockCharFormat(run);
            m_cursor.setCharFormat(run);
            m_first = false;
        } else {
            m_cursor.insertBlock(block, run);
        }
    }

    void text(const QString& text, const QTextCharFormat& run) { m_cursor.insertText(nfc(text), run); }

    void paragraph(const QString& content, const QTextBlockFormat& block, const QTextCharFormat& run)
    {
        begin(block, run);
        text(content, run);
    }

    QTextCursor& cursor() { return m_cursor; }

private:
    QTextCursor m_cursor;
    // True until the first begin(), which then takes over the document's initial block.
    bool m_first = true;
};

// The plain body as paragraphs: CR LF, CR and NEL end a paragraph like LF.
QStringList plainParagraphs(const QString& text)
{
    // Surrounding whitespace is dropped, and a body that is empty or all whitespace is replaced by
    // the placeholder, so the body is never blank.
    QString body = text.trimmed();
    if (body.isEmpty())
        body = QString::fromUtf16(ExportStyle::emptyBodyText);
    // CR LF must become LF before lone CRs are replaced: in the opposite order, "a\r\nb" would
    // give "a\n\nb" and an empty paragraph between a and b.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QChar(u'\r'), QChar(u'\n'));
    body.replace(QChar(0x0085), QChar(u'\n'));
    body.replace(QChar::ParagraphSeparator, QChar(u'\n'));
    // Consecutive breaks give empty strings, and each one is kept as an empty paragraph: "a\n\nb"
    // yields a, an empty line, then b.
    return body.split(QChar(u'\n'));
}

void appendRichBody(ParagraphWriter& writer, const QTextDocument& body, const QTextBlockFormat& bodyBlock,
                    const QTextCharFormat& bodyRun, QTextDocument& target)
{
    // Copies the body's blocks with their own block and character formats after the separator.
    // Because the separator already used the writer's first block, each body block starts a new
    // one.
    for (QTextBlock block = body.begin(); block.isValid(); block = block.next()) {
        // A final empty line is the closing line feed, which carries the body style.
        if (!block.next().isValid() && block.length() <= 1 && block != body.begin()) {
            writer.begin(bodyBlock, bodyRun);
            break;
        }
        writer.begin(block.blockFormat(), block.charFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat()) {
                writer.text(fragment.text(), format);
                continue;
            }
            const QTextImageFormat image = format.toImageFormat();
            const QUrl name(image.name());
            const QVariant resource = body.resource(QTextDocument::ImageResource, name);
            // The image data lives in the body document's resources. It is copied under the same
            // name into the target, once per name, so the picture handler can find it while laying
            // out the PDF text.
            if (resource.isValid() && !target.resource(QTextDocument::ImageResource, name).isValid())
                target.addResource(QTextDocument::ImageResource, name, resource);
            // Adjacent pictures with identical formats form one fragment whose length is the
            // number of object characters, so one image is inserted per character.
            for (int i = 0; i < fragment.length(); ++i)
                writer.cursor().insertImage(image);
        }
    }
}

// Pages the laid-out text needs: up to the page of its last line, so that spacing after
// the last paragraph never opens an empty page.
int pageCount(QTextDocument& text)
{
    // documentSize forces the whole document to be laid out, so every block's layout and lines
    // exist before they are measured.
    text.documentLayout()->documentSize(); // completes the layout
    double bottom = 0;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0)
            continue;
        const QTextLine last = layout->lineAt(layout->lineCount() - 1);
        // The bottom of each block's last line in document coordinates; bottom margins below that
        // line are not counted.
        bottom = std::max(bottom, layout->position().y() + last.y() + last.height());
    }
    const double height = text.pageSize().height();
    // Pages are the bottom divided by the page height, rounded up, with a small tolerance against
    // rounding noise. A bottom of 687.8 on a 687.8 page gives 1 and a bottom of 700 gives 2. An
    // empty layout gives 0, which is raised to 1.
    return std::max(1, int(std::ceil(bottom / height - 1e-6)));
}

} // namespace

bool PDFExporter::Document::hasRichBody() const
{
    // A missing rich body and a rich body without content both leave the plain text as the body.
    return richBody && !richBody->isEmpty();
}

PDFExporter::ExportError::ExportError(Code code)
    : quill::Error(QStringLiteral("PDF konnte nicht erstellt werden."))
    , m_code(code)
{
}

std::unique_ptr<QTextDocument> PDFExporter::normalizedRichBody(const QTextDocument& richBody)
{
    // The clone is restyled in place, so the shared rich body stays unchanged. Undo is switched
    // off because the copy is only edited here.
    std::unique_ptr<QTextDocument> copy(richBody.clone());
    copy->setUndoRedoEnabled(false);

    struct Run {
        int position;
        int length;
        QTextCharFormat format;
    };
    // Runs are collected first and restyled afterwards, because changing character formats can
    // merge or split fragments during an iteration over them. The positions stay valid because
    // only formats change.
    QList<Run> runs;
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            runs.append({it.fragment().position(), it.fragment().length(), it.fragment().charFormat()});
    }
    const QString family = ExportFamily::current().family;
    QTextCursor cursor(copy.get());
    for (Run& run : runs) {
        QTextCharFormat& format = run.format;
        const bool hasFont = ExportStyle::hasFont(format);
        const QFont source = ExportStyle::runFont(*copy, format);
        // Runs without font attributes count as the body size 12.5, which becomes about 9.19 after
        // scaling. Other runs use their point size, or their pixel size taken as points when no
        // point size is set. A 17-point run becomes 12.5; a 10-point run becomes 7.35 and is
        // raised to the 8-point floor.
        const double sourceSize = !hasFont ? ExportStyle::bodyFontSize
            : source.pointSizeF() > 0      ? source.pointSizeF()
                                           : double(source.pixelSize());
        // Only weights from Bold upward stay bold, so a demibold run is set normal. Runs without
        // font attributes become normal and upright.
        const bool bold = hasFont && source.weight() >= QFont::Bold;
        const bool italic = hasFont && source.italic();
        setExportFont(format, family, ExportStyle::scaledFontSize(sourceSize), bold ? QFont::Bold : QFont::Normal, italic);
        // Every run gets the same body colour, whatever colour it had before.
        format.setForeground(bodyColour);
        cursor.setPosition(run.position);
        cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        // Blocks with a line spacing of 0 get 5 points; all other spacings are kept.
        if (RichTextFormat::lineSpacing(format) == 0) {
            RichTextFormat::setLineSpacing(format, ExportStyle::defaultLineSpacing);
            QTextCursor(block).setBlockFormat(format);
        }
    }
    return copy;
}

std::unique_ptr<QTextDocument> PDFExporter::makeAttributedText(const Document& document)
{
    auto text = std::make_unique<QTextDocument>();
    text->setUndoRedoEnabled(false);
    ParagraphWriter writer(*text);

    // The heading is 22 points in the accent colour, with 18 points below it. It is bold in the
    // editor font but demibold in the fallback system font.
    const ExportFamily font = ExportFamily::current();
    const QTextCharFormat heading =
        styledRun(font.family, 22, font.isEditorFont ? QFont::Bold : QFont::DemiBold, AppTheme::accentNSColor());
    writer.paragraph(document.title, paragraphStyle(0, 18), heading);

    // Each metadata pair becomes one "label: value" line at 10 points, with line spacing 1 and 2
    // points below.
    const QTextBlockFormat metadataBlock = paragraphStyle(1, 2);
    const QTextCharFormat metadataRun = styledRun(font.family, 10, QFont::Normal, metadataColour);
    for (const auto& [label, value] : document.metadata)
        writer.paragraph(label + QStringLiteral(": ") + value, metadataBlock, metadataRun);

    const QTextBlockFormat bodyBlock = paragraphStyle(ExportStyle::defaultLineSpacing, 0);
    const QTextCharFormat bodyRun = styledRun(font.family, ExportStyle::bodyFontSize, QFont::Normal, bodyColour);
    // This empty body-styled paragraph separates the metadata from the body, and the body's
    // paragraphs follow it.
    writer.begin(bodyBlock, bodyRun); // separator

    if (document.hasRichBody()) {
        // The restyled copy lives only until its blocks have been appended to text; appendRichBody
        // copies its picture resources over.
        const std::unique_ptr<QTextDocument> body = normalizedRichBody(*document.richBody);
        appendRichBody(writer, *body, bodyBlock, bodyRun, *text);
    } else {
        for (const QString& line : plainParagraphs(document.text))
            writer.paragraph(line, bodyBlock, bodyRun);
    }
    return text;
}

void PDFExporter::drawFooter(const QRectF& page, QPainter& painter)
{
    const std::optional<QSizeF> size = QuillLogo::size();
    if (!size)
        return;
    // The logo fits a 110 x 36 box and keeps its proportions. For example, a 200 x 100 logo scales
    // by min(0.36, 0.55) = 0.36 to 72 x 36.
    const double scale = std::min(footerBoxHeight / size->height(), footerBoxWidth / size->width());
    const QSizeF drawn = *size * scale;
    // Centred horizontally, with its lower edge 28 points above the page bottom.
    const QRectF target(page.center().x() - drawn.width() / 2, page.bottom() - footerBottom - drawn.height(), drawn.width(),
                        drawn.height());
    // save and restore scope the render hints, so the text drawn afterwards keeps the painter's
    // previous hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QuillLogo::draw(painter, target);
    painter.restore();
}

void PDFExporter::write(const Document& document, const QString& path)
{
    // The PDF is made in memory and written only once it is whole: the PDF writer does not
    // report failed writes, and a full disk would otherwise leave an empty file in place of
    // the one the user chose to replace.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(72); // one device unit is one point
        // ExactMatch keeps the custom size instead of snapping to the nearest named page size.
        pdf.setPageSize(QPageSize(QSizeF(pageWidth, pageHeight), QPageSize::Point, QString(), QPageSize::ExactMatch));
        // With zero margins, the page rectangle is the whole sheet, so every position below is in
        // page coordinates.
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        const QRectF page = pdf.pageLayout().fullRectPoints();

        const std::unique_ptr<QTextDocument> text = makeAttributedText(document);
        // The paint device, the picture handler, the zero margin, the design metrics and the
        // text-area size all shape the layout. All of them must be set before pageCount lays it
        // out, since the page count depends on them.
        text->documentLayout()->setPaintDevice(&pdf);
        PictureObjectHandler::install(*text);
        text->setDocumentMargin(0);
        text->setUseDesignMetrics(true);
        text->setPageSize(QSizeF(textWidth, textHeight));
        const int pages = pageCount(*text);

        QPainter painter;
        if (!painter.begin(&pdf))
            throw ExportError(ExportError::Code::couldNotCreatePDF);
        for (int index = 0; index < pages; ++index) {
            if (index > 0 && !pdf.newPage())
                throw ExportError(ExportError::Code::couldNotCreatePDF);
            painter.fillRect(page, Qt::white);
            drawFooter(page, painter);
            painter.save();
            // Page index i shows document y from i*687.8 to (i+1)*687.8. The translation puts the
            // top of that slice at page y 90 and its left edge at page x 64.
            painter.translate(textLeft, textTop - index * textHeight);
            QAbstractTextDocumentLayout::PaintContext context;
            // The clip is in document coordinates: the current slice, widened left by textLeft so
            // it spans the page width. It keeps lines that belong to the next page from showing
            // below the text area.
            context.clip = QRectF(-textLeft, index * textHeight, page.width(), textHeight);
            painter.setClipRect(context.clip);
            text->documentLayout()->draw(&painter, context);
            painter.restore();
        }
        // end() finishes the PDF in the buffer, so a failure here means the bytes are incomplete.
        if (!painter.end())
            throw ExportError(ExportError::Code::couldNotCreatePDF);
    }
    // Checks the generated bytes for the PDF header at the start and the end-of-file marker at the
    // end, ignoring trailing whitespace.
    if (!bytes.startsWith("%PDF-") || !bytes.trimmed().endsWith("%%EOF"))
        throw ExportError(ExportError::Code::couldNotCreatePDF);
    // AtomicFile failures are reported with the same export error as every other failure in this
    // method.
    try {
        AtomicFile::write(path, bytes);
    } catch (const quill::Error&) {
        throw ExportError(ExportError::Code::couldNotCreatePDF);
    }
}
