#include "editor/StepwiseUndo.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

StepwiseUndo::StepwiseUndo(QObject* parent)
    : QObject(parent)
{
}

void StepwiseUndo::follow(QTextDocument* document)
{
    if (m_document == document)
        return;
    disconnect(m_redoConnection);
    m_joined.clear();
    m_going = false;
    m_takingBack = false;
    m_document = document;
    if (!document)
        return;
    // The document drops what there was to redo when a new edit comes after an undo (or when
    // it is told to): the joined steps that lay there are gone. (Redone to its end, the history
    // has nothing to redo either, and nothing joined lies beyond it.)
    m_redoConnection = connect(document, &QTextDocument::redoAvailable, this, [this](bool available) {
        if (!available && !m_replaying)
            historyCut();
    });
}

void StepwiseUndo::historyCut()
{
    const int position = m_document ? m_document->availableUndoSteps() : 0;
    std::erase_if(m_joined, [position](const Joined& joined) { return joined.to > position; });
}

void StepwiseUndo::join(QTextDocument* document, int from, int to)
{
    follow(document);
    if (!document || to <= from)
        return;
    std::erase_if(m_joined, [from](const Joined& joined) { return joined.to > from; });
    m_joined.push_back({from, to});
}

bool StepwiseUndo::isLong(const QTextCursor& cursor)
{
    const QTextDocument* document = cursor.document();
    return document && cursor.hasSelection()
        && document->findBlock(cursor.selectionEnd()).blockNumber() - document->findBlock(cursor.selectionStart()).blockNumber()
        > partBlocks;
}

void StepwiseUndo::removeInParts(const QTextCursor& cursor)
{
    QTextDocument* document = cursor.document();
    if (!document || !cursor.hasSelection())
        return;
    const int from = document->availableUndoSteps();
    removeParts(cursor);
    join(document, from, document->availableUndoSteps());
}

void StepwiseUndo::removeParts(const QTextCursor& cursor)
{
    QTextCursor rest = cursor;
    while (removeLastPart(rest)) { }
}

bool StepwiseUndo::removeLastPart(QTextCursor& cursor)
{
    QTextDocument* document = cursor.document();
    if (!document || !cursor.hasSelection())
        return false;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    // From the end backwards: each part from the start of a paragraph (or the selection's), so
    // that the parts removed one after the other leave what the whole removed at once leaves.
    QTextBlock block = document->findBlock(end);
    int partStart = block.position();
    int characters = end - partStart;
    for (int blocks = 0; partStart > start && blocks < partBlocks; ++blocks) {
        block = block.previous();
        if (!block.isValid() || (characters > 0 && characters + block.length() > partCharacters))
            break;
        partStart = block.position();
        characters += block.length();
    }
    partStart = std::max(start, partStart);
    if (partStart >= end)
        partStart = start;
    QTextCursor part(document);
    part.setPosition(partStart);
    part.setPosition(end, QTextCursor::KeepAnchor);
    part.beginEditBlock();
    part.removeSelectedText();
    part.endEditBlock();
    // The selection of `cursor` now ends where the part started.
    return cursor.hasSelection();
}

bool StepwiseUndo::isLastStepJoined(const QTextDocument* document) const
{
    if (!document || document != m_document)
        return false;
    const int position = document->availableUndoSteps();
    return std::any_of(m_joined.begin(), m_joined.end(), [position](const Joined& joined) { return joined.to == position; });
}

bool StepwiseUndo::undo(QTextDocument* document)
{
    return start(document, false);
}

bool StepwiseUndo::redo(QTextDocument* document)
{
    return start(document, true);
}

bool StepwiseUndo::takeBack(QTextDocument* document, int from)
{
    if (!document || isGoingOn())
        return false;
    join(document, from, document->availableUndoSteps());
    m_takingBack = true;
    if (start(document, false))
        return true;
    m_takingBack = false;
    return false;
}

bool StepwiseUndo::start(QTextDocument* document, bool redo)
{
    follow(document);
    if (!document || isGoingOn() || (redo && !document->isRedoAvailable()))
        return false;
    const int position = document->availableUndoSteps();
    const auto joined = std::find_if(m_joined.begin(), m_joined.end(),
                                     [&](const Joined& step) { return redo ? step.from == position : step.to == position; });
    if (joined == m_joined.end())
        return false;
    m_going = true;
    m_redo = redo;
    m_start = position;
    m_target = redo ? joined->to : joined->from;
    m_caret = QTextCursor();
    emit changed();
    // The first part now, so that the key or click shows at once; the others on the next turns.
    if (replay())
        scheduleStep();
    else
        end();
    return true;
}

bool StepwiseUndo::replay()
{
    QTextDocument* document = m_document;
    if (!document)
        return false;
    const int before = document->availableUndoSteps();
    QTextCursor at(document);
    m_replaying = true;
    if (m_redo)
        document->redo(&at);
    else
        document->undo(&at);
    m_replaying = false;
    const int after = document->availableUndoSteps();
    if (after == before)
        return false; // nothing was left to undo (redo)
    m_caret = at;
    return m_redo ? after < m_target : after > m_target;
}

void StepwiseUndo::scheduleStep()
{
    QTimer::singleShot(0, this, [this, document = m_document, start = m_start, redo = m_redo] {
        // Finished or taken back meanwhile, or another undo started.
        if (!isGoingOn() || m_document != document || m_start != start || m_redo != redo)
            return;
        // Another part only when it fits in the turn at the pace of the longest one so far:
        // parts of a long change take about as long as each other, and one more started near
        // the turn's end would hold the window twice as long.
        QElapsedTimer clock;
        clock.start();
        qint64 longest = 0;
        bool more = true;
        while (more && clock.elapsed() + longest <= turnMilliseconds) {
            const qint64 before = clock.elapsed();
            more = replay();
            longest = std::max(longest, clock.elapsed() - before);
        }
        if (more)
            scheduleStep();
        else
            end();
    });
}

void StepwiseUndo::end()
{
    m_going = false;
    QTextCursor caret = std::exchange(m_caret, QTextCursor());
    if (std::exchange(m_takingBack, false) && m_document) {
        // Nothing of the change comes back by a redo, and the caret stays where the text's
        // changes moved it, as when it is taken back at once.
        m_document->clearUndoRedoStacks(QTextDocument::RedoStack);
        historyCut();
        caret = QTextCursor();
    }
    emit done(caret);
    emit changed();
}

void StepwiseUndo::finishNow()
{
    if (!isGoingOn())
        return;
    while (replay()) { }
    end();
}

void StepwiseUndo::cancel()
{
    if (!isGoingOn() || m_takingBack)
        return;
    m_going = false;
    m_caret = QTextCursor();
    // Back the other way, to where it started.
    QTextDocument* document = m_document;
    m_replaying = true;
    for (int position = document->availableUndoSteps(); position != m_start;) {
        if (m_redo)
            document->undo();
        else
            document->redo();
        const int now = document->availableUndoSteps();
        if (now == position)
            break;
        position = now;
    }
    m_replaying = false;
    emit changed();
}
