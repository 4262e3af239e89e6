#pragma once

#include "platform/Error.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <memory>
#include <utility>

class QPainter;
class QTextDocument;

// Lays an export document out on A4 pages and writes it as a PDF file. Callers run it on
// the main thread.
class PDFExporter {
public:
    // The export document of one poem or report (the DOCX writer takes the same value).
    struct Document {
        QString title;                               // the heading
        QList<std::pair<QString, QString>> metadata; // (label, value), one line each
        QString text;                                // the plain body
        // Optional rich text following platform/RichTextFormat.h; when present and not
        // empty it is the body instead of text. Shared, never changed by the writers.
        std::shared_ptr<const QTextDocument> richBody;

        bool hasRichBody() const;
    };

    class ExportError : public quill::Error {
    public:
        enum class Code { couldNotCreatePDF };
        explicit ExportError(Code code);
        Code code() const { return m_code; }

    private:
        Code m_code;
    };

    // Page geometry in points, origin at the top-left corner. Qt keeps page sizes in whole
    // points, so the written media box is 595 x 842.
    static constexpr double pageWidth = 595.2;
    static constexpr double pageHeight = 841.8;
    static constexpr double textLeft = 64;
    static constexpr double textTop = 90;
    static constexpr double textWidth = pageWidth - 128;   // 467.2
    static constexpr double textHeight = pageHeight - 154; // 687.8
    static constexpr double footerBoxWidth = 110;
    static constexpr double footerBoxHeight = 36;
    static constexpr double footerBottom = 28;

    // Makes the whole PDF first and then writes it atomically, every write and the written
    // size checked: on failure the previous file (or none) stays. Throws
    // ExportError(couldNotCreatePDF).
    static void write(const Document& document, const QString& path);

    // The styled text of a document: heading, label/value lines, separator, body.
    static std::unique_ptr<QTextDocument> makeAttributedText(const Document& document);

    // A copy of the rich body in the PDF's look: text colour white 0.12, fonts in the
    // editor family at 25/34 of their size (at least 8 points) keeping bold and italic,
    // line spacing 0 taken as 5.
    static std::unique_ptr<QTextDocument> normalizedRichBody(const QTextDocument& richBody);

    // Draws the footer logo into a page of the given rectangle (top-left origin); draws
    // nothing when the logo is missing.
    static void drawFooter(const QRectF& page, QPainter& painter);
};
