#include "import/DocumentTextExtractor.h"

#include "app/AppPreferences.h"
#include "import/DocxReader.h"
#include "import/PdfTextSource.h"
#include "platform/Bookmark.h"
#include "platform/RichTextFormat.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Keeps the security scope of one file open while it is read.
class FileAccess {
public:
    explicit FileAccess(const QString& path)
        : m_path(path)
        , m_started(Bookmark::startAccessingSecurityScopedResource(path))
    {
    }
    ~FileAccess()
    {
        if (m_started)
            Bookmark::stopAccessingSecurityScopedResource(m_path);
    }
    FileAccess(const FileAccess&) = delete;
    FileAccess& operator=(const FileAccess&) = delete;

private:
    QString m_path;
    bool m_started;
};

bool isLineTerminator(QChar c)
{
    // Printable ASCII, the bulk of any text, is passed with one comparison.
    const char16_t u = c.unicode();
    if (u >= 0x20 && u < 0x85)
        return false;
    return u == u'\n' || u == u'\r' || u == 0x0085 || u == QChar::LineSeparator || u == QChar::ParagraphSeparator;
}

constexpr double defaultFontSize = 17.0;
constexpr double minimumFontSize = 8.0;
constexpr double maximumFontSize = 48.0;

} // namespace

// The editor family and which of its faces exist, looked up once per document.
struct DocumentTextExtractor::EditorFont {
    QString family;
    bool bold = true;
    bool italic = true;
    bool boldItalic = true;

    // The family the setting names.
    static EditorFont current() { return forFamily(AppPreferences::editorFontName()); }

    // Asking the font database costs more than reading a short document: the answer for
    // a family is kept per thread until another family is asked for.
    static EditorFont forFamily(const QString& chosen)
    {
        thread_local QString askedFor;
        thread_local std::optional<EditorFont> known;
        if (!known || askedFor != chosen) {
            known = lookUp(chosen);
            askedFor = chosen;
        }
        return *known;
    }

    static EditorFont lookUp(const QString& family)
    {
        EditorFont font;
        font.family = family;
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return font; // no font database to ask
        if (!QFontDatabase::families().contains(font.family, Qt::CaseInsensitive))
            font.family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        font.bold = font.italic = font.boldItalic = false;
        for (const QString& style : QFontDatabase::styles(font.family)) {
            const bool isBold = QFontDatabase::weight(font.family, style) >= QFont::Bold;
            const bool isItalic = QFontDatabase::italic(font.family, style);
            font.bold |= isBold && !isItalic;
            font.italic |= isItalic && !isBold;
            font.boldItalic |= isBold && isItalic;
        }
        return font;
    }
};

// ---------------------------------------------------------------------------------------
// Errors

DocumentTextExtractor::ExtractError::ExtractError(Kind kind, const QString& payload, const QString& description)
    : quill::Error(description)
    , m_kind(kind)
    , m_payload(payload)
{
}

DocumentTextExtractor::ExtractError DocumentTextExtractor::ExtractError::unsupportedExtension(const QString& extension)
{
    return ExtractError(Kind::unsupportedExtension, extension, QStringLiteral("Nicht unterstütztes Dateiformat: ") + extension);
}

DocumentTextExtractor::ExtractError DocumentTextExtractor::ExtractError::failed(const QString& message)
{
    return ExtractError(Kind::failed, message, QStringLiteral("Extraktion fehlgeschlagen: ") + message);
}

DocumentTextExtractor::ExtractError DocumentTextExtractor::ExtractError::emptyText()
{
    return ExtractError(Kind::emptyText, QString(), QStringLiteral("Kein Text extrahiert (leer)."));
}

DocumentTextExtractor::ExtractError DocumentTextExtractor::ExtractError::pdfKitUnavailable()
{
    return ExtractError(Kind::pdfKitUnavailable, QString(), QStringLiteral("PDFKit nicht verfügbar."));
}

// ---------------------------------------------------------------------------------------
// Dispatch

DocumentTextExtractor::ExtractedDocument DocumentTextExtractor::extractDocument(const QString& filePath)
{
    return extractDocument(filePath, nullptr, {});
}

DocumentTextExtractor::ExtractedDocument DocumentTextExtractor::extractDocument(const QString& filePath,
                                                                                const QString& editorFontName,
                                                                                const std::function<void()>& pageRead)
{
    return extractDocument(filePath, &editorFontName, pageRead);
}

DocumentTextExtractor::ExtractedDocument DocumentTextExtractor::extractDocument(const QString& filePath,
                                                                                const QString* editorFontName,
                                                                                const std::function<void()>& pageRead)
{
    // What follows the last "." of the last path component.
    const QString name = filePath.mid(filePath.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();

    if (ext == u"docx") {
        // Only a formatted text needs the editor font (and the setting read for it).
        const EditorFont font = editorFontName ? EditorFont::forFamily(*editorFontName) : EditorFont::current();
        QString text;
        std::shared_ptr<QTextDocument> cleaned = extractCleanedDOCX(filePath, font, text);
        if (text.isEmpty())
            throw ExtractError::emptyText();
        return ExtractedDocument{std::move(text), std::move(cleaned)};
    }
    if (ext == u"pdf") {
        const QString text = cleanup(extractPDF(filePath, pageRead));
        if (text.isEmpty())
            throw ExtractError::emptyText();
        return ExtractedDocument{text, nullptr};
    }
    throw ExtractError::unsupportedExtension(ext);
}

// ---------------------------------------------------------------------------------------
// DOCX

std::unique_ptr<QTextDocument> DocumentTextExtractor::extractDOCX(const QString& filePath)
{
    FileAccess access(filePath);
    try {
        return DocxReader::readFile(filePath);
    } catch (const DocxReader::Error& error) {
        throw ExtractError::failed(error.description());
    }
}

QString DocumentTextExtractor::characters(const QTextDocument& text)
{
    QString out;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        if (block != text.begin())
            out += u'\n';
        out += block.text();
    }
    return out;
}

// Each paragraph of the read text is a line ending with its paragraph break, and so is
// each piece of a paragraph ending with U+2028 or another line terminator.
// Every line trimmed, no blank lines at the start, every run of blank lines one empty
// line; the end of the whole text is not trimmed, so blank lines at the end leave one
// final line break. Each kept line keeps its paragraph format and its runs' formats (in
// the editor's look); the line breaks and empty lines this adds carry no formatting of
// their own, so they get the editor font at 17 points and the plain paragraph format.
// The cleaner takes the source paragraph by paragraph.
class DocumentTextExtractor::LineCleaner {
public:
    // A stretch of a paragraph's text in one format.
    struct Fragment {
        qsizetype start;
        qsizetype length;
        const QTextCharFormat* format;
    };

    explicit LineCleaner(const EditorFont& font)
        : m_font(font)
        , m_plainFormat(normalizedForEditor(QTextCharFormat(), m_font))
        , m_result(std::make_unique<QTextDocument>())
        , m_cursor(m_result.get())
    {
        m_result->setUndoRedoEnabled(false);
        m_cursor.beginEditBlock(); // no layout after every insertion
        m_cursor.setBlockCharFormat(m_plainFormat);
    }

    // One paragraph of the source: its text, its format and its fragments in order.
    // `imageResource(name)` gives the source's image of a picture fragment.
    template <typename ImageResource>
    void addParagraph(const QString& blockText, const QTextBlockFormat& blockFormat, const QList<Fragment>& fragments,
                      ImageResource imageResource)
    {
        // Lines inside a paragraph end at U+2028 and the other line terminators.
        qsizetype lineStart = 0;
        while (lineStart <= blockText.size()) {
            qsizetype lineEnd = lineStart;
            while (lineEnd < blockText.size() && !isLineTerminator(blockText.at(lineEnd)))
                ++lineEnd;

            qsizetype first = lineStart;
            while (first < lineEnd && blockText.at(first).isSpace())
                ++first;
            qsizetype last = lineEnd;
            while (last > first && blockText.at(last - 1).isSpace())
                --last;

            if (first == last) {
                ++m_blankLines;
                if (m_blankLines == 1 && !m_resultEmpty) {
                    m_cursor.insertBlock(QTextBlockFormat(), m_plainFormat);
                    m_text += u'\n';
                }
            } else {
                if (!m_resultEmpty) {
                    m_cursor.insertBlock(blockFormat, m_plainFormat);
                    m_text += u'\n';
                } else {
                    m_cursor.setBlockFormat(blockFormat);
                }
                for (const Fragment& f : fragments) {
                    const qsizetype from = qMax(f.start, first);
                    const qsizetype to = qMin(f.start + f.length, last);
                    if (from >= to)
                        continue;
                    if (f.format->isImageFormat()) {
                        const QString name = f.format->toImageFormat().name();
                        if (!m_copiedImages.contains(name)) {
                            m_copiedImages.insert(name);
                            m_result->addResource(QTextDocument::ImageResource, QUrl(name), imageResource(name));
                        }
                    }
                    // One buffer for all pieces: no allocation per piece.
                    m_piece.resize(0);
                    m_piece.append(blockText.constData() + from, to - from);
                    m_cursor.insertText(m_piece, normalized(*f.format));
                    m_text += m_piece;
                }
                m_resultEmpty = false;
                m_blankLines = 0;
            }
            lineStart = lineEnd + 1;
        }
    }

    // Every paragraph of a document.
    void addDocument(const QTextDocument& text)
    {
        QList<Fragment> fragments;
        QList<QTextCharFormat> formats;
        for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
            formats.clear();
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
                formats.append(it.fragment().charFormat());
            fragments.clear();
            qsizetype i = 0;
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it, ++i) {
                const QTextFragment f = it.fragment();
                fragments.append(Fragment{f.position() - block.position(), f.length(), &formats.at(i)});
            }
            addParagraph(block.text(), block.blockFormat(), fragments,
                         [&](const QString& name) { return text.resource(QTextDocument::ImageResource, QUrl(name)); });
        }
    }

    std::unique_ptr<QTextDocument> finish()
    {
        m_cursor.endEditBlock();
        return std::move(m_result);
    }

    // The characters of the finished document (what characters() reads from it): the
    // inserted text, a line break for every inserted block.
    const QString& text() const { return m_text; }

private:
    // The editor look of a format; the last few are kept, since runs mostly repeat them.
    const QTextCharFormat& normalized(const QTextCharFormat& format)
    {
        for (const auto& known : m_normalized) {
            if (known.first == format)
                return known.second;
        }
        if (m_normalized.size() == 8)
            m_normalized.removeFirst();
        m_normalized.append({format, normalizedForEditor(format, m_font)});
        return m_normalized.last().second;
    }

    EditorFont m_font;
    QTextCharFormat m_plainFormat;
    std::unique_ptr<QTextDocument> m_result;
    QTextCursor m_cursor;
    QString m_text;
    QString m_piece;
    bool m_resultEmpty = true;
    int m_blankLines = 0;
    QList<std::pair<QTextCharFormat, QTextCharFormat>> m_normalized;
    QSet<QString> m_copiedImages;
};

// Takes the DOCX reader's paragraphs into the line clean-up as they come. A paragraph is
// one block of text, exactly as the reader's own document would hold it; one with a
// picture or a character that would split it into several blocks goes through a small
// document of its own, so that both paths always agree.
class DocumentTextExtractor::CleaningSink : public DocxReader::Sink {
public:
    explicit CleaningSink(const EditorFont& font)
        : m_cleaner(font)
    {
    }

    void paragraph(const QTextBlockFormat& format, const QTextCharFormat& markFormat,
                   const QList<DocxReader::Piece>& pieces) override
    {
        m_text.clear();
        m_fragments.clear();
        for (const DocxReader::Piece& piece : pieces) {
            if (piece.picture || splitsBlock(piece.text)) {
                viaDocument(format, markFormat, pieces);
                return;
            }
            if (piece.text.isEmpty())
                continue;
            m_fragments.append(LineCleaner::Fragment{m_text.size(), piece.text.size(), &piece.format});
            m_text += piece.text;
        }
        m_cleaner.addParagraph(m_text, format, m_fragments, [](const QString&) { return QVariant(); });
    }

    std::unique_ptr<QTextDocument> finish(QString& characters)
    {
        characters = m_cleaner.text();
        return m_cleaner.finish();
    }

private:
    // What QTextCursor::insertText turns into a block break.
    static bool splitsBlock(const QString& text)
    {
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= 0x20 && u < 0x2029)
                continue;
            if (u == u'\n' || u == u'\r' || u == QChar::ParagraphSeparator || u == 0xFDD0 || u == 0xFDD1)
                return true;
        }
        return false;
    }

    void viaDocument(const QTextBlockFormat& format, const QTextCharFormat& markFormat, const QList<DocxReader::Piece>& pieces)
    {
        QTextDocument document;
        document.setUndoRedoEnabled(false);
        QTextCursor cursor(&document);
        cursor.setBlockFormat(format);
        cursor.setBlockCharFormat(markFormat);
        for (const DocxReader::Piece& piece : pieces) {
            if (piece.picture)
                RichTextFormat::insertPicture(cursor, *piece.picture);
            else
                cursor.insertText(piece.text, piece.format);
        }
        m_cleaner.addDocument(document);
    }

    LineCleaner m_cleaner;
    QString m_text;
    QList<LineCleaner::Fragment> m_fragments;
};

std::unique_ptr<QTextDocument> DocumentTextExtractor::extractCleanedDOCX(const QString& filePath)
{
    QString characters;
    return extractCleanedDOCX(filePath, EditorFont::current(), characters);
}

std::unique_ptr<QTextDocument> DocumentTextExtractor::extractCleanedDOCX(const QString& filePath, const EditorFont& font,
                                                                         QString& characters)
{
    FileAccess access(filePath);
    CleaningSink sink(font);
    try {
        DocxReader::readFile(filePath, sink);
    } catch (const DocxReader::Error& error) {
        throw ExtractError::failed(error.description());
    }
    return sink.finish(characters);
}

std::unique_ptr<QTextDocument> DocumentTextExtractor::cleanupAttributed(const QTextDocument& text)
{
    LineCleaner cleaner(EditorFont::current());
    cleaner.addDocument(text);
    return cleaner.finish();
}

// The run in the editor's look: no text or background colour, the editor family at the
// run's size limited to 8 to 48 points (17 without a size), bold and italic where the
// family has such faces. Everything else (underline, alignment, pictures …) stays.
QTextCharFormat DocumentTextExtractor::normalizedForEditor(const QTextCharFormat& format, const EditorFont& font)
{
    QTextCharFormat out = format;
    out.clearForeground();
    out.clearBackground();

    const double size = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : defaultFontSize;
    const bool wantsBold = RichTextFormat::isBold(format);
    const bool wantsItalic = format.fontItalic();
    const bool bold = wantsBold && font.bold;
    const bool italic = wantsItalic && (bold ? font.boldItalic : font.italic);

    for (int property : {int(QTextFormat::FontFamily), int(QTextFormat::FontStyleName), int(QTextFormat::FontStretch),
                         int(QTextFormat::FontFixedPitch), int(QTextFormat::FontStyleHint), int(QTextFormat::FontPixelSize),
                         int(QTextFormat::FontSizeAdjustment)})
        out.clearProperty(property);
    RichTextFormat::setFontFamily(out, font.family);
    out.setFontPointSize(std::clamp(size, minimumFontSize, maximumFontSize));
    out.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    out.setFontItalic(italic);
    return out;
}

// ---------------------------------------------------------------------------------------
// PDF

QString DocumentTextExtractor::extractPDF(const QString& filePath, const std::function<void()>& pageRead)
{
    FileAccess access(filePath);
    const std::unique_ptr<PdfTextSource> source = PdfTextSource::open(filePath);
    if (!source)
        throw ExtractError::failed(QStringLiteral("PDF konnte nicht geöffnet werden."));

    QStringList pages;
    for (int i = 0; i < source->pageCount(); ++i) {
        const std::optional<QList<PdfTextSource::Line>> lines = source->lines(i);
        if (!lines)
            continue;
        QList<PDFLine> usable;
        for (const PdfTextSource::Line& line : *lines) {
            const QString t = line.text.trimmed();
            if (!t.isEmpty() && !line.bounds.isNull() && !line.bounds.isEmpty())
                usable.append(PDFLine{t, line.bounds});
        }
        if (!usable.isEmpty())
            pages.append(pageText(std::move(usable)));
        if (pageRead)
            pageRead();
    }
    const QString byLines = pages.join(QStringLiteral("\n\n"));
    if (!byLines.trimmed().isEmpty())
        return byLines;
    return source->wholeText(pageRead);
}

// The lines top to bottom (one row left to right), with an empty line where the gap to
// the previous line is clearly wider than the page's usual line distance.
QString DocumentTextExtractor::pageText(QList<PDFLine> lines)
{
    sortLines(lines);
    const double d = medianLineDistance(lines);
    const double threshold = std::max(d * 1.35, d + 3.0);
    QStringList out{lines.first().text};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const double gap = lines.at(i - 1).bounds.center().y() - lines.at(i).bounds.center().y();
        if (gap > threshold)
            out.append(QString());
        out.append(lines.at(i).text);
    }
    return out.join(u'\n');
}

// A stable merge sort. Lines whose centres lie at most 2 points apart are one row, ordered
// by their left edges; otherwise the higher line comes first. The test is not transitive,
// so the sort must not rely on it being an ordering: this one only ever compares and
// copies inside its bounds.
void DocumentTextExtractor::sortLines(QList<PDFLine>& lines)
{
    auto before = [](const PDFLine& a, const PDFLine& b) {
        const double ay = a.bounds.center().y();
        const double by = b.bounds.center().y();
        if (std::abs(ay - by) > 2.0)
            return ay > by;
        return a.bounds.left() < b.bounds.left();
    };
    QList<PDFLine> buffer(lines.size());
    for (qsizetype width = 1; width < lines.size(); width *= 2) {
        for (qsizetype lo = 0; lo < lines.size(); lo += 2 * width) {
            const qsizetype mid = std::min(lo + width, lines.size());
            const qsizetype hi = std::min(lo + 2 * width, lines.size());
            qsizetype i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                buffer[k++] = before(lines.at(j), lines.at(i)) ? lines.at(j++) : lines.at(i++);
            while (i < mid)
                buffer[k++] = lines.at(i++);
            while (j < hi)
                buffer[k++] = lines.at(j++);
        }
        lines.swap(buffer);
    }
}

double DocumentTextExtractor::medianLineDistance(const QList<PDFLine>& sortedLines)
{
    QList<double> gaps;
    for (qsizetype i = 1; i < sortedLines.size(); ++i) {
        const double gap = sortedLines.at(i - 1).bounds.center().y() - sortedLines.at(i).bounds.center().y();
        if (gap > 1.0)
            gaps.append(gap);
    }
    return median(std::move(gaps));
}

double DocumentTextExtractor::median(QList<double> values)
{
    if (values.isEmpty())
        return 12.0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    if (n % 2 == 1)
        return values.at(n / 2);
    return (values.at(n / 2 - 1) + values.at(n / 2)) * 0.5;
}

// ---------------------------------------------------------------------------------------
// Plain text

QString DocumentTextExtractor::cleanup(const QString& text)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    QStringList out;
    int blankLines = 0;
    for (QStringView piece : QStringView(normalized).split(u'\n')) {
        const QStringView trimmed = piece.trimmed();
        if (trimmed.isEmpty()) {
            ++blankLines;
            if (blankLines == 1)
                out.append(QString());
        } else {
            out.append(trimmed.toString());
            blankLines = 0;
        }
    }
    return out.join(u'\n').trimmed();
}
