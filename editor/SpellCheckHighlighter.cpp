#include "editor/SpellCheckHighlighter.h"

#include "editor/SpellChecker.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <algorithm>

namespace {

// The marks of a paragraph as last set, with the length the paragraph had then: while that is
// the length it had before a change, they fit the text the change was made in.
class ParagraphMarks : public QTextBlockUserData {
public:
    int length = -1;
    QList<QPair<int, int>> ranges;
};

ParagraphMarks* storedMarks(const QTextBlock& block)
{
    return static_cast<ParagraphMarks*>(block.userData());
}

// Keeps `ranges` as the paragraph's marks; false when it had the same ones already (for a
// text of another length perhaps: they are painted alike).
bool storeMarks(QTextBlock block, const QList<QPair<int, int>>& ranges)
{
    ParagraphMarks* marks = storedMarks(block);
    if (!marks) {
        if (ranges.isEmpty())
            return false;
        marks = new ParagraphMarks;
        block.setUserData(marks);
    }
    const bool same = marks->ranges == ranges;
    marks->length = block.length();
    marks->ranges = ranges;
    return !same;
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
    bool changed = false;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next())
        changed |= setMarks(block);
    if (changed)
        emit marksChanged(0, m_document->characterCount());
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
    if (changed)
        emit marksChanged(from, to - from);
    if (block.isValid()) {
        m_nextStep = block.position();
        m_stepTimer->start();
    } else {
        m_nextStep = -1;
    }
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
    if (!m_document)
        return;
    // The next step starts where its paragraph is now (an edit across it: at the edit).
    if (m_nextStep > position)
        m_nextStep = std::max(position, m_nextStep + added - removed);
    // A change inside one long paragraph is marked now: only its words around the change are
    // checked again.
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
    const ParagraphMarks* marks = storedMarks(block);
    const int offset = position - block.position();
    const int shift = added - removed;
    // Inside the paragraph (no paragraph made or joined), marked for its text before the
    // change.
    if (!marks || block.length() < incrementalCharacters || offset + added > block.length() - 1
        || marks->length != block.length() - shift)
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
    if (!ranges.isEmpty())
        m_markedDocument = m_document;
    emit marksChanged(block.position(), block.length());
    return true;
}

void SpellCheckHighlighter::markBlocks(int position, int end)
{
    QTextBlock block = m_document->findBlock(position);
    while (block.isValid()) {
        if (setMarks(block))
            emit marksChanged(block.position(), block.length());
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

QList<QPair<int, int>> SpellCheckHighlighter::marks(const QTextBlock& block)
{
    const ParagraphMarks* marks = storedMarks(block);
    return marks ? marks->ranges : QList<QPair<int, int>>();
}

bool SpellCheckHighlighter::setMarks(const QTextBlock& block)
{
    if (!block.isValid())
        return false;
    const QList<QPair<int, int>> misspelt = misspeltRanges(block.text());
    if (!storeMarks(block, misspelt))
        return false;
    if (!misspelt.isEmpty())
        m_markedDocument = m_document;
    return true;
}
