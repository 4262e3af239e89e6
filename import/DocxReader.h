#pragma once

#include "platform/Error.h"
#include "platform/RichTextFormat.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <memory>
#include <optional>

class QTextDocument;

// Reads a Word document (Office Open XML, .docx) into formatted text that follows the
// conventions of platform/RichTextFormat.h.
//
// What survives: paragraphs (table cells become paragraphs of their own), text of runs,
// hyperlinks and field results, tabs, line breaks (as U+2028) and page breaks (as form
// feeds); per run the font family,
// point size, bold, italic, underline, strike-out, super-/subscript, text colour and
// highlight or shading; per paragraph the alignment (no alignment = natural), spacing
// before and after and an "auto" line-height multiple, all resolved through the document
// defaults and the paragraph and character styles; embedded pictures (PNG, JPEG and TIFF
// keep their bytes, other formats Qt can decode become PNG) at the size the document
// shows them. Deleted revisions, field codes, text boxes, headers, footers and notes are
// left out. Nothing outside the package is ever opened: external relationships (links,
// linked pictures) are ignored.
//
// Bad input fails with an Error (German description) and never with unbounded work: every
// package entry is inflated under a cap (64 MB, or 100 times its compressed size once past
// the first megabyte), counting the bytes actually produced; XML with a document type
// declaration is refused before any entity could be expanded; nesting is bounded, and so
// are the numbers of lines and runs.
//
// Thread-safe: each call works on its own objects (QTextDocument and QImage only). The
// returned document belongs to the calling thread.
class DocxReader {
public:
    class Error : public quill::Error {
    public:
        using quill::Error::Error;
    };

    static std::unique_ptr<QTextDocument> readFile(const QString& filePath);
    static std::unique_ptr<QTextDocument> readData(const QByteArray& bytes);

    // A piece of a paragraph: text in one format, or a picture.
    struct Piece {
        QString text;
        QTextCharFormat format;
        std::optional<RichTextFormat::Picture> picture;
    };
    // Takes the document paragraph by paragraph, in order: the paragraph's format, the
    // character format of its mark and its pieces. readFile() and readData() build their
    // document from exactly these calls (one block each, text and pictures inserted in
    // order); a caller that needs something else from the text can take them directly.
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void paragraph(const QTextBlockFormat& format, const QTextCharFormat& markFormat, const QList<Piece>& pieces) = 0;
    };
    // Reads the file into `sink`. Throws Error like readFile(); the sink may then have taken
    // some paragraphs already.
    static void readFile(const QString& filePath, Sink& sink);

    // Limits of one package entry: never more than maxEntrySize bytes, and past the first
    // ratioFreeSize bytes never more than maxCompressionRatio times its compressed size.
    static constexpr qint64 maxEntrySize = 64 * 1024 * 1024;
    static constexpr qint64 ratioFreeSize = 1024 * 1024;
    static constexpr qint64 maxCompressionRatio = 100;
    // Paragraphs and line breaks together, and formatted pieces of text (runs, pictures):
    // a document with more is refused, since building its text would take minutes.
    static constexpr qint64 maxLines = 100000;
    static constexpr qint64 maxRuns = 500000;
    // All pictures of one document together: their bytes as the document holds them (each
    // use of a picture counted) and their decoded pixels. Pictures beyond these budgets are
    // left out; the text is still read. The bytes stay well below the largest answer an
    // extraction worker may give (ExtractionFrame::maximumPayload).
    static constexpr qint64 pictureByteBudget = 64 * 1024 * 1024;
    static constexpr qint64 picturePixelBudget = 64 * 1024 * 1024;
};
