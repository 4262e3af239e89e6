#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace Poppler {
class Document;
}

// The text of a PDF file through poppler: the pages' text lines with their positions, and
// the document's whole text. A line is a run of words that poppler joins on one baseline.
//
// One object per thread; separate objects may be used on several threads at once.
class PdfTextSource {
public:
    struct Line {
        QString text;  // the words of the line, as poppler gives them (not trimmed)
        QRectF bounds; // in page space: points, origin bottom left, y growing upwards
    };

    // Nothing when poppler cannot open the file or a user password locks it (a document
    // with an owner password only opens).
    static std::unique_ptr<PdfTextSource> open(const QString& filePath);
    ~PdfTextSource();

    int pageCount() const;
    // The lines of a page in poppler's reading order; nothing when the page cannot be had.
    std::optional<QList<Line>> lines(int pageIndex) const;
    // The text of all pages, one after the other; `pageRead`, when given, is called after each.
    QString wholeText(const std::function<void()>& pageRead = {}) const;

private:
    explicit PdfTextSource(std::unique_ptr<Poppler::Document> document);

    std::unique_ptr<Poppler::Document> m_document;
};
