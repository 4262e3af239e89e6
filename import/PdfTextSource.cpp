#include "import/PdfTextSource.h"

#include <QFileInfo>

#include <poppler/qt6/poppler-qt6.h>

#include <algorithm>
#include <cmath>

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

namespace {

// The turn (clockwise) that makes most of the text run left to right: a page whose text
// lies sideways once shown (a turned scan, a page turned in a viewer) is read upright.
Poppler::Page::Rotation uprightTurn(const std::vector<std::unique_ptr<Poppler::TextBox>>& words)
{
    qsizetype votes[4] = {}; // text running right, down, left, up (y grows downwards)
    for (const auto& word : words) {
        const qsizetype n = word->text().size();
        if (n < 2)
            continue;
        const QPointF a = word->charBoundingBox(0).center();
        const QPointF b = word->charBoundingBox(int(n - 1)).center();
        const double dx = b.x() - a.x();
        const double dy = b.y() - a.y();
        if (std::abs(dx) >= std::abs(dy))
            votes[dx >= 0 ? 0 : 2] += n;
        else
            votes[dy > 0 ? 1 : 3] += n;
    }
    const qsizetype best = std::max_element(std::begin(votes), std::end(votes)) - std::begin(votes);
    switch (best) {
    case 1:
        return Poppler::Page::Rotate270;
    case 2:
        return Poppler::Page::Rotate180;
    case 3:
        return Poppler::Page::Rotate90;
    default:
        return Poppler::Page::Rotate0;
    }
}

} // namespace

std::optional<QList<PdfTextSource::Line>> PdfTextSource::lines(int pageIndex) const
{
    const std::unique_ptr<Poppler::Page> page = m_document->page(pageIndex);
    if (!page)
        return std::nullopt;
    std::vector<std::unique_ptr<Poppler::TextBox>> words = page->textList();
    const Poppler::Page::Rotation turn = uprightTurn(words);
    if (turn != Poppler::Page::Rotate0)
        words = page->textList(turn);
    const QSizeF shown = page->pageSizeF();
    const double pageHeight =
        (turn == Poppler::Page::Rotate90 || turn == Poppler::Page::Rotate270) ? shown.width() : shown.height();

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

QString PdfTextSource::wholeText(const std::function<void()>& pageRead) const
{
    QStringList pages;
    for (int i = 0; i < pageCount(); ++i) {
        if (const std::unique_ptr<Poppler::Page> page = m_document->page(i))
            pages.append(page->text(QRectF()));
        if (pageRead)
            pageRead();
    }
    return pages.join(u'\n');
}
