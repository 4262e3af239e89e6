#pragma once

#include <QByteArray>
#include <QTextDocument>
#include <memory>

class FlatRtfd;

// Reads RTF, as the macOS text system writes it (and as other word processors do), into a
// RichTextDocument following RichTextFormat's conventions: fonts, sizes, bold, italic,
// underline, strike-through, text and background colours, paragraph alignment, spacing,
// line-height multiple and line spacing, indents. Attachments ({{\NeXTGraphic name ...}¬})
// become pictures with the bytes of the package entry of that name. Outside input: counts,
// lengths, nesting and code pages are all checked; nothing is trusted.
class RtfReader {
public:
    // The document, or nullptr when the bytes are no RTF that can be read (no "{\rtf" at the
    // start, groups left open or closed too often, nesting deeper than any real document).
    static std::unique_ptr<QTextDocument> read(const QByteArray& rtf, const FlatRtfd* package = nullptr);

    // The family and traits of a font table name: PostScript face names as the platform writes
    // them ("Helvetica-Bold", "TimesNewRomanPS-ItalicMT") or plain family names.
    struct Face {
        QString family;
        bool bold = false;
        bool italic = false;
    };
    static Face faceOf(const QString& fontName);

    // The text of bytes in a Windows or Mac code page (1252, 10000, 1250 …); 1252 when the
    // system knows no such code page.
    static QString decodeCodePage(const QByteArray& bytes, int codePage);
};
