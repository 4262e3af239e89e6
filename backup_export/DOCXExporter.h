#pragma once

#include "backup_export/PDFExporter.h"
#include "backup_export/ZipArchive.h"
#include "platform/Clock.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

class QTextBlockFormat;
class QTextCharFormat;
class QTextDocument;

// Writes one export document as a Word document (Office Open XML, transitional), entirely
// from our own XML, packed by ZipArchive. Keeps no state between exports.
class DOCXExporter {
public:
    using Document = PDFExporter::Document;

    // One picture of the rich body, stored as PNG part "word/media/<fileName>".
    struct ExportImage {
        int id = 0;             // 10 for the first picture, counting up
        QString relationshipId; // "rIdImage<id>"
        QString fileName;       // "image-<id>.png"
        QByteArray data;        // PNG bytes
        qint64 cx = 0;          // English Metric Units (12,700 per point)
        qint64 cy = 0;
        int position = -1; // the picture's character position in the rich body
    };

    // Builds the package and writes it atomically; throws quill::Error when the archive or
    // the file cannot be written (the old file then stays).
    static void write(const Document& document, const QString& path);

    // The package parts in the order they are written; never fails. Always: content types,
    // package relationships, app and core properties, styles, document and its relationships;
    // with the logo the footer, its relationships and the logo; then one part per picture.
    static QList<ZipArchive::Entry> makePackageFiles(const Document& document);

    static QString documentXML(const Document& document, bool hasFooterLogo, const QList<ExportImage>& images);
    // One w:p; style is "Title", "Meta" or empty (none). An empty text has no run.
    static QString paragraph(const QString& text, const QString& style = QString());
    static QString paragraphStyleXML(const QString& style);
    static QString runStyleXML(const QString& style);
    static QString corePropertiesXML(const QString& title, const QDateTime& moment = quill::Clock::nowUtc());
    static QString stylesXML();
    static QString bodyXML(const QStringList& paragraphs, bool hasFooterLogo);
    // The relationships of word/document.xml: its styles, then the footer, then the pictures.
    static QString documentRelationshipsXML(bool hasFooterLogo, const QList<ExportImage>& images);
    static std::optional<QByteArray> footerLogoPNGData();
    static QByteArray data(const QString& text);

    // XML text: & < > " ' escaped; characters XML 1.0 does not allow (controls other than
    // tab, LF and CR, lone surrogates, U+FFFE, U+FFFF) are left out, since Word refuses them.
    static QString escape(const QString& text);

    // The rich body: pictures in text order, and one w:p per line.
    static QList<ExportImage> richImages(const QTextDocument& richBody);
    static QStringList richParagraphs(const QTextDocument& richBody, const QList<ExportImage>& images);
    static QString paragraphProperties(const QTextBlockFormat& format);
    static QString runProperties(const QTextDocument& richBody, const QTextCharFormat& format);
    static QString run(const QString& text, const QTextDocument& richBody, const QTextCharFormat& format);
    static QString imageRun(const ExportImage& image);
    static QString wordFontName(const QFont& font);
    static std::optional<QString> wordColorHex(const QColor& color);
    static std::optional<QByteArray> pngData(const QImage& image);
    // The shown extent in EMU of a picture of the given size in points: at least 80 and at
    // most 440 points wide, height in proportion; 80 by 52.8 points when the width is not above 0.
    static std::pair<qint64, qint64> imageExtent(const QSizeF& points);
};
