#pragma once

#include "platform/Error.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>

class QTextCharFormat;
class QTextDocument;

// Turns one DOCX or PDF file into the text of a poem: the cleaned plain text and, for DOCX,
// the cleaned formatted text in the editor's look (editor font family, sizes 8 to 48
// points, bold and italic kept, no colours). Holds no state; may run on several threads at
// once and on the main thread.
class DocumentTextExtractor {
public:
    struct ExtractedDocument {
        // The cleaned plain text; never empty.
        QString text;
        // DOCX: the cleaned formatted text (conventions of platform/RichTextFormat.h), whose
        // characters are exactly `text`; null for PDF. It was made on the calling thread and
        // belongs to it: a worker hands it on with moveToThread() before returning it.
        std::shared_ptr<QTextDocument> richText;
    };

    class ExtractError : public quill::Error {
    public:
        enum class Kind { unsupportedExtension, failed, emptyText, pdfKitUnavailable };

        static ExtractError unsupportedExtension(const QString& extension);
        static ExtractError failed(const QString& message);
        static ExtractError emptyText();
        static ExtractError pdfKitUnavailable();

        Kind kind() const { return m_kind; }
        // The extension or the message; empty for the cases without one.
        const QString& payload() const { return m_payload; }

    private:
        ExtractError(Kind kind, const QString& payload, const QString& description);

        Kind m_kind;
        QString m_payload;
    };

    // Reads the file by its extension ("docx" or "pdf", in any case). Throws ExtractError.
    // The formatted text takes the editor font of the setting, read on every call.
    static ExtractedDocument extractDocument(const QString& filePath);
    // The same in the editor font `editorFontName` (what AppPreferences::editorFontName()
    // gives), for a caller that extracts many files in one run and reads the setting once.
    // `pageRead`, when given, is called after each page of a PDF has been read.
    static ExtractedDocument extractDocument(const QString& filePath, const QString& editorFontName,
                                             const std::function<void()>& pageRead = {});

private:
    friend class DocumentTextExtractorTest;

    struct PDFLine {
        QString text;  // trimmed, never empty
        QRectF bounds; // page space, y growing upwards; never empty
    };

    struct EditorFont;
    class LineCleaner;
    class CleaningSink;

    // `editorFontName` null: the setting's.
    static ExtractedDocument extractDocument(const QString& filePath, const QString* editorFontName,
                                             const std::function<void()>& pageRead);
    static std::unique_ptr<QTextDocument> extractDOCX(const QString& filePath);
    // extractDOCX and cleanupAttributed in one pass: the read paragraphs go straight into
    // the line clean-up, without a document of their own. `characters` receives what
    // characters() would read from the result.
    static std::unique_ptr<QTextDocument> extractCleanedDOCX(const QString& filePath);
    static std::unique_ptr<QTextDocument> extractCleanedDOCX(const QString& filePath, const EditorFont& font,
                                                             QString& characters);
    static std::unique_ptr<QTextDocument> cleanupAttributed(const QTextDocument& text);
    static QTextCharFormat normalizedForEditor(const QTextCharFormat& format, const EditorFont& font);
    static QString extractPDF(const QString& filePath, const std::function<void()>& pageRead);
    static QString pageText(QList<PDFLine> lines);
    static void sortLines(QList<PDFLine>& lines);
    static double medianLineDistance(const QList<PDFLine>& sortedLines);
    static double median(QList<double> values);
    static QString cleanup(const QString& text);
    static QString characters(const QTextDocument& text);
};
