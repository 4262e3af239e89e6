#include "platform/RichTextSnapshot.h"

#include <QTextBlock>
#include <QTextDocument>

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

} // namespace

RichTextSnapshot RichTextSnapshot::of(const QTextDocument& document)
{
    RichTextSnapshot snapshot;
    snapshot.m_blocks.reserve(document.blockCount());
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
    const int kept = std::min(int(read.size()), oldTo - from + 1);
    for (int i = 0; i < kept; ++i)
        m_blocks[from + i] = std::move(read[i]);
    if (read.size() > kept)
        m_blocks.insert(from + kept, read.size() - kept, Block());
    else if (oldTo - from + 1 > kept)
        m_blocks.remove(from + kept, oldTo - from + 1 - kept);
    for (qsizetype i = kept; i < read.size(); ++i)
        m_blocks[from + i] = std::move(read[i]);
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
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        const Block& block = m_blocks.at(i);
        text += block.text;
        if (i + 1 < m_blocks.size())
            text += block.separator == QChar::ParagraphSeparator ? QChar(u'\n') : block.separator;
    }
    return text;
}
