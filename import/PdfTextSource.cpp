#include "import/PdfTextSource.h"

#include <QFileInfo>

#include <poppler/qt6/poppler-qt6.h>

std::unique_ptr<PdfTextSource> PdfTextSource::open(const QString& filePath)
{
    // Only regular files: a pipe or device named .pdf would block or never end.
    if (!QFileInfo(filePath).isFile())
        return nullptr;
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(filePath);
    if (!document || document->isLocked())
        return nullptr;
    return std::unique_ptr<PdfTextSource>(new PdfTextSource(std::move(document)));
}

PdfTextSource::PdfTextSource(std::unique_ptr<Poppler::Document> document)
    : m_document(std::move(document))
{
}

PdfTextSource::~PdfTextSource() = default;

int PdfTextSource::pageCount() const
{
    return m_document->numPages();
}

std::optional<QList<PdfTextSource::Line>> PdfTextSource::lines(int pageIndex) const
{
    const std::unique_ptr<Poppler::Page> page = m_document->page(pageIndex);
    if (!page)
        return std::nullopt;
    const double pageHeight = page->pageSizeF().height();
    const std::vector<std::unique_ptr<Poppler::TextBox>> words = page->textList();

    // poppler links the words of one line through nextWord(); a word that does not follow
    // its predecessor that way starts a new line.
    QList<Line> out;
    QRectF box; // poppler's coordinates: origin top left, y growing downwards
    const Poppler::TextBox* previous = nullptr;
    auto finishLine = [&] {
        if (!previous)
            return;
        out.last().bounds = QRectF(box.left(), pageHeight - box.bottom(), box.width(), box.height());
    };
    for (const auto& word : words) {
        if (!previous || previous->nextWord() != word.get()) {
            finishLine();
            out.append(Line{});
            box = word->boundingBox();
        } else {
            box = box.united(word->boundingBox());
        }
        QString& text = out.last().text;
        text += word->text();
        if (word->hasSpaceAfter())
            text += u' ';
        previous = word.get();
    }
    finishLine();
    return out;
}

QString PdfTextSource::wholeText() const
{
    QStringList pages;
    for (int i = 0; i < pageCount(); ++i) {
        if (const std::unique_ptr<Poppler::Page> page = m_document->page(i))
            pages.append(page->text(QRectF()));
    }
    return pages.join(u'\n');
}
