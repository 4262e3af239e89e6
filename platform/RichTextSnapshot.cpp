#include "platform/RichTextSnapshot.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace {

RichTextSnapshot::Block readBlock(const QTextBlock& block)
{
    RichTextSnapshot::Block out;
    out.text = block.text();
    const QTextDocument* document = block.document();
    out.separator = document->characterAt(block.position() + block.length() - 1);
    out.blockFormatIndex = block.blockFormatIndex();
    out.charFormatIndex = block.charFormatIndex();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid())
            out.runs.append({fragment.charFormatIndex(), fragment.length()});
    }
    return out;
}

int lengthOf(const RichTextSnapshot::Block& block)
{
    return int(block.text.size()) + 1;
}

// Paragraphs a chunk holds at most: a change copies a chunk of this size at most on each side.
constexpr qsizetype chunkSize = 512;

} // namespace

const RichTextSnapshot::Block& RichTextSnapshot::Blocks::at(qsizetype index) const
{
    Q_ASSERT(index >= 0 && index < m_size);
    const qsizetype chunk = chunkOf(index);
    return m_chunks.at(chunk).at(index - m_starts.at(chunk));
}

qsizetype RichTextSnapshot::Blocks::chunkOf(qsizetype index) const
{
    return qsizetype(std::upper_bound(m_starts.cbegin(), m_starts.cend(), index) - m_starts.cbegin()) - 1;
}

void RichTextSnapshot::Blocks::append(Block block)
{
    if (m_chunks.isEmpty() || m_chunks.constLast().size() >= chunkSize) {
        m_starts.append(m_size);
        m_chunks.append(QList<Block>());
        m_chunks.last().reserve(chunkSize);
    }
    m_chunks.last().append(std::move(block));
    ++m_size;
}

void RichTextSnapshot::Blocks::replace(qsizetype from, qsizetype count, QList<Block> blocks)
{
    Q_ASSERT(from >= 0 && count >= 0 && from + count <= m_size);
    if (m_chunks.isEmpty()) {
        for (Block& block : blocks)
            append(std::move(block));
        return;
    }
    // The chunks holding the first and the last paragraph replaced (the last chunk when they
    // are put after the end) are made again from what they keep before and after the change.
    const qsizetype firstChunk = chunkOf(std::min(from, m_size - 1));
    const qsizetype lastChunk = count > 0 ? chunkOf(from + count - 1) : firstChunk;
    const QList<Block>& head = m_chunks.at(firstChunk);
    const QList<Block>& tail = m_chunks.at(lastChunk);
    const qsizetype keptBefore = from - m_starts.at(firstChunk);
    const qsizetype keptAfter = m_starts.at(lastChunk) + tail.size() - (from + count);
    QList<Block> middle;
    middle.reserve(keptBefore + blocks.size() + keptAfter);
    middle.append(head.first(keptBefore));
    for (Block& block : blocks)
        middle.append(std::move(block));
    middle.append(tail.last(keptAfter));

    QList<QList<Block>> pieces;
    const qsizetype pieceCount = (middle.size() + chunkSize - 1) / chunkSize;
    for (qsizetype i = 0; i < pieceCount; ++i) {
        // Even pieces, so that no chunk is left with a few paragraphs.
        const qsizetype begin = middle.size() * i / pieceCount;
        const qsizetype end = middle.size() * (i + 1) / pieceCount;
        pieces.append(middle.sliced(begin, end - begin));
    }
    m_chunks.remove(firstChunk, lastChunk - firstChunk + 1);
    m_chunks.insert(firstChunk, pieces.size(), QList<Block>());
    for (qsizetype i = 0; i < pieces.size(); ++i)
        m_chunks[firstChunk + i] = std::move(pieces[i]);
    m_size += blocks.size() - count;
    m_starts.resize(m_chunks.size());
    qsizetype start = firstChunk > 0 ? m_starts.at(firstChunk - 1) + m_chunks.at(firstChunk - 1).size() : 0;
    for (qsizetype i = firstChunk; i < m_chunks.size(); ++i) {
        m_starts[i] = start;
        start += m_chunks.at(i).size();
    }
}

RichTextSnapshot RichTextSnapshot::of(const QTextDocument& document)
{
    RichTextSnapshot snapshot;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        snapshot.m_blocks.append(readBlock(block));
    snapshot.m_characterCount = document.characterCount();
    snapshot.takeDocumentValues(document);
    return snapshot;
}

void RichTextSnapshot::takeDocumentValues(const QTextDocument& document)
{
    // The list of formats is shared with the document's until it adds one.
    m_formats = document.allFormats();
    m_defaultFont = document.defaultFont();
}

bool RichTextSnapshot::matches(const QTextDocument& document) const
{
    return m_blocks.size() == document.blockCount() && m_characterCount == document.characterCount();
}

void RichTextSnapshot::update(const QTextDocument& document, int position, int charsRemoved, int charsAdded)
{
    // The paragraphs before the change and after it are the same as before; only those from
    // the one holding `position` to the one holding its end are read again. Their number in
    // the old text follows from the paragraphs after the change, which both texts share.
    const int newCount = document.blockCount();
    const int oldCount = int(m_blocks.size());
    const QTextBlock first = document.findBlock(position);
    QTextBlock last = document.findBlock(position + charsAdded);
    if (!last.isValid())
        last = document.lastBlock();
    const int from = first.isValid() ? first.blockNumber() : -1;
    const int to = last.blockNumber();
    const int oldTo = to - (newCount - oldCount);
    if (m_blocks.isEmpty() || from < 0 || to < from || oldTo < from - 1 || oldTo >= oldCount) {
        *this = of(document);
        return;
    }
    int removedLength = 0;
    for (int i = from; i <= oldTo; ++i)
        removedLength += lengthOf(m_blocks.at(i));
    QList<Block> read;
    read.reserve(to - from + 1);
    int addedLength = 0;
    for (QTextBlock block = first; block.isValid() && block.blockNumber() <= to; block = block.next()) {
        read.append(readBlock(block));
        addedLength += lengthOf(read.constLast());
    }
    m_blocks.replace(from, oldTo - from + 1, std::move(read));
    m_characterCount += addedLength - removedLength;
    Q_UNUSED(charsRemoved);
    takeDocumentValues(document);
    // A change that does not add up (one the document did not report as it happened) is read
    // from the whole text.
    if (!matches(document))
        *this = of(document);
}

QString RichTextSnapshot::plainText() const
{
    QString text;
    text.reserve(std::max(0, m_characterCount - 1));
    qsizetype index = 0;
    for (const QList<Block>& chunk : m_blocks.m_chunks) {
        for (const Block& block : chunk) {
            text += block.text;
            if (++index < m_blocks.size())
                text += block.separator == QChar::ParagraphSeparator ? QChar(u'\n') : block.separator;
        }
    }
    return text;
}
