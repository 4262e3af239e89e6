#include "editor/SpellCheckHighlighter.h"

#include "editor/SpellChecker.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>

namespace {

// The marks of a paragraph as last set, with the length the paragraph had then: while that is
// the length it had before a change, they fit the text the change was made in (whatever else
// set the layout's formats meanwhile, an input method's composition for one).
class ParagraphMarks : public QTextBlockUserData {
public:
    int length = -1;
    QList<QPair<int, int>> ranges;
};

ParagraphMarks* storedMarks(const QTextBlock& block)
{
    return static_cast<ParagraphMarks*>(block.userData());
}

void storeMarks(QTextBlock block, const QList<QPair<int, int>>& ranges)
{
    ParagraphMarks* marks = storedMarks(block);
    if (!marks) {
        marks = new ParagraphMarks;
        block.setUserData(marks);
    }
    marks->length = block.length();
    marks->ranges = ranges;
}

QTextCharFormat markFormat()
{
    QTextCharFormat mark;
    mark.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    mark.setUnderlineColor(Qt::red);
    return mark;
}

} // namespace

SpellCheckHighlighter::SpellCheckHighlighter(QObject* parent)
    : QObject(parent)
    , m_stepTimer(new QTimer(this))
{
    m_stepTimer->setSingleShot(true);
    m_stepTimer->setInterval(0);
    connect(m_stepTimer, &QTimer::timeout, this, &SpellCheckHighlighter::markStep);
}

void SpellCheckHighlighter::setDocument(QTextDocument* document)
{
    if (m_connection)
        disconnect(m_connection);
    m_document = document;
    m_heldFrom = m_heldTo = -1;
    m_stepTimer->stop();
    m_nextStep = -1;
    if (document) {
        m_connection = connect(document, &QTextDocument::contentsChange, this, &SpellCheckHighlighter::contentsChanged);
        rehighlight();
    }
}

void SpellCheckHighlighter::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    rehighlight();
}

void SpellCheckHighlighter::setChecker(SpellChecker* checker)
{
    if (m_checker == checker)
        return;
    m_checker = checker;
    rehighlight();
}

void SpellCheckHighlighter::rehighlight()
{
    m_stepTimer->stop();
    m_nextStep = -1;
    if (!m_document || (!m_enabled && m_markedDocument != m_document))
        return;
    if (m_document->characterCount() > stepwiseCharacters) {
        m_nextStep = 0;
        markStep();
        return;
    }
    // All marks first, then one notice for the whole text (one per block costs a relayout each).
    bool changed = false;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next())
        changed |= setMarks(block);
    if (changed) {
        ++m_marking;
        m_document->markContentsDirty(0, m_document->characterCount());
        --m_marking;
    }
}

void SpellCheckHighlighter::markStep()
{
    if (!m_document || m_nextStep < 0)
        return;
    QElapsedTimer clock;
    clock.start();
    QTextBlock block = m_document->findBlock(m_nextStep);
    const int from = block.position();
    int to = from;
    bool changed = false;
    while (block.isValid()) {
        changed |= setMarks(block);
        to = block.position() + block.length();
        block = block.next();
        if (clock.elapsed() >= stepMilliseconds || to - from >= stepCharacters)
            break;
    }
    // One notice for the step's paragraphs.
    if (changed) {
        ++m_marking;
        m_document->markContentsDirty(from, to - from);
        --m_marking;
    }
    if (block.isValid()) {
        m_nextStep = block.position();
        m_stepTimer->start();
    } else {
        m_nextStep = -1;
    }
}

void SpellCheckHighlighter::setMarksQuietly(int from, int to)
{
    if (!m_document)
        return;
    for (QTextBlock block = m_document->findBlock(from); block.isValid() && block.position() < to; block = block.next())
        setMarks(block);
}

void SpellCheckHighlighter::hold()
{
    m_held = true;
}

void SpellCheckHighlighter::markHeld()
{
    m_held = false;
    const int from = m_heldFrom;
    const int to = m_heldTo;
    m_heldFrom = m_heldTo = -1;
    if (from >= 0 && m_document) {
        const int last = m_document->characterCount() - 1;
        markBlocks(std::min(from, last), std::min(to, last));
    }
}

void SpellCheckHighlighter::contentsChanged(int position, int removed, int added)
{
    if (m_marking || !m_document)
        return;
    // The next step starts where its paragraph is now (an edit across it: at the edit).
    if (m_nextStep > position)
        m_nextStep = std::max(position, m_nextStep + added - removed);
    // A change inside one long paragraph is marked now, before the paragraph is laid out for
    // it: only its words around the change are checked again, and marked now they cost no
    // second layout of the whole paragraph (which a held mark would).
    if (markAroundChange(position, removed, added))
        return;
    if (m_held) {
        // Later changes move what lies behind them: the span grows to cover them all.
        const int shift = added - removed;
        m_heldTo = m_heldFrom < 0 ? position + added : std::max(m_heldTo + std::max(shift, 0), position + added);
        m_heldFrom = m_heldFrom < 0 ? position : std::min(m_heldFrom, position);
        return;
    }
    markBlocks(position, position + added);
}

bool SpellCheckHighlighter::markAroundChange(int position, int removed, int added)
{
    QTextBlock block = m_document->findBlock(position);
    QTextLayout* layout = block.layout();
    const ParagraphMarks* marks = storedMarks(block);
    const int offset = position - block.position();
    const int shift = added - removed;
    // Inside the paragraph (no paragraph made or joined), marked for its text before the
    // change, and no composition shown in it.
    if (!layout || !marks || block.length() < incrementalCharacters || offset + added > block.length() - 1
        || marks->length != block.length() - shift || !layout->preeditAreaText().isEmpty())
        return false;
    const QString text = block.text();
    // From the blank before the change to the blank after it: no word reaches across a blank.
    int start = offset;
    while (start > 0 && !text.at(start - 1).isSpace())
        --start;
    int end = std::min<int>(offset + added, int(text.size()));
    while (end < text.size() && !text.at(end).isSpace())
        ++end;
    QList<QPair<int, int>> ranges;
    for (const auto& [wordStart, length] : marks->ranges) {
        if (wordStart + length <= start)
            ranges.append({wordStart, length});
    }
    for (const auto& [wordStart, length] : misspeltRanges(text.mid(start, end - start)))
        ranges.append({start + wordStart, length});
    // Marks behind the window were set in the text before the change: they move with it.
    for (const auto& [wordStart, length] : marks->ranges) {
        if (wordStart >= end - shift)
            ranges.append({wordStart + shift, length});
    }
    storeMarks(block, ranges);
    QList<QTextLayout::FormatRange> formats;
    const QTextCharFormat mark = markFormat();
    for (const auto& [wordStart, length] : ranges)
        formats.append(QTextLayout::FormatRange{wordStart, length, mark});
    // Set while the document tells of the change: the paragraph is laid out for both at once.
    layout->setFormats(formats);
    if (!formats.isEmpty())
        m_markedDocument = m_document;
    return true;
}

void SpellCheckHighlighter::markBlocks(int position, int end)
{
    QTextBlock block = m_document->findBlock(position);
    while (block.isValid()) {
        markBlock(block);
        if (block.position() + block.length() > end)
            break;
        block = block.next();
    }
}

QList<QPair<int, int>> SpellCheckHighlighter::misspeltRanges(const QString& text) const
{
    QList<QPair<int, int>> result;
    if (!m_checker || !m_enabled || text.isEmpty())
        return result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    int start = -1;
    while (finder.position() < text.size()) {
        if (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
            start = int(finder.position());
        if (finder.toNextBoundary() < 0)
            break;
        const int end = int(finder.position());
        if (start < 0 || !(finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem))
            continue;
        const int wordStart = start;
        const QString word = text.mid(start, end - start);
        start = -1;
        bool hasLetter = false;
        bool hasDigit = false;
        for (const QChar c : word) {
            hasLetter |= c.isLetter();
            hasDigit |= c.isDigit();
        }
        if (!hasLetter || hasDigit)
            continue;
        if (!m_checker->isCorrect(word))
            result.append({wordStart, end - wordStart});
    }
    return result;
}

void SpellCheckHighlighter::markBlock(const QTextBlock& block)
{
    if (!setMarks(block))
        return;
    ++m_marking;
    m_document->markContentsDirty(block.position(), block.length());
    --m_marking;
}

bool SpellCheckHighlighter::setMarks(const QTextBlock& block)
{
    QTextLayout* layout = block.layout();
    if (!layout)
        return false;
    QList<QTextLayout::FormatRange> ranges;
    const QTextCharFormat mark = markFormat();
    const QList<QPair<int, int>> misspelt = misspeltRanges(block.text());
    for (const auto& [start, length] : misspelt)
        ranges.append(QTextLayout::FormatRange{start, length, mark});
    storeMarks(block, misspelt);
    const QList<QTextLayout::FormatRange> old = layout->formats();
    if (old.size() == ranges.size()) {
        bool same = true;
        for (qsizetype i = 0; i < old.size() && same; ++i)
            same = old[i].start == ranges[i].start && old[i].length == ranges[i].length;
        if (same)
            return false;
    }
    layout->setFormats(ranges);
    if (!ranges.isEmpty())
        m_markedDocument = m_document;
    return true;
}
