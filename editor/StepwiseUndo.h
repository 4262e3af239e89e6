#pragma once

#include <QObject>
#include <QPointer>
#include <QTextCursor>

#include <vector>

class QTextDocument;

// Undo and redo of a long change without holding the window. A long change (a paste of many
// paragraphs, the removal of a long selection) is made in parts, each a step of the document's
// own undo history; the parts are joined here into one step for the poet. Its undo and its redo
// go as the change went, part by part, each laid out on its own: the first at once, then as many
// in a turn of the event loop as take about turnMilliseconds, so that the whole text is never
// laid out at once. Any other step is left to the document.
//
// While the parts go, nothing else may change the document: every other way in holds its input
// until they are done, lets the rest go at once (finishNow()), or takes the parts done back
// (cancel()). The places in the history are the document's undo positions
// (availableUndoSteps()); a history cut short (a new edit after an undo) drops the joined steps
// that are gone with it.
class StepwiseUndo : public QObject {
    Q_OBJECT

public:
    // A long selection is removed in parts of at most this many paragraphs, and of at most
    // this many characters (or one paragraph), so that each part's undo lays out little.
    static constexpr int partBlocks = 1000;
    static constexpr int partCharacters = 8000;
    // An undo or redo goes on in turns of the event loop of about this long.
    static constexpr int turnMilliseconds = 25;

    explicit StepwiseUndo(QObject* parent = nullptr);

    // The selection of `cursor` spans more than partBlocks paragraphs.
    static bool isLong(const QTextCursor& cursor);
    // Removes the selection of `cursor` at once, in parts from its end backwards, each a step,
    // joined into one.
    void removeInParts(const QTextCursor& cursor);
    // The same without joining them: for a change that goes on after the removal and is joined
    // whole (a paste over a long selection).
    static void removeParts(const QTextCursor& cursor);
    // Removes the last part of the selection of `cursor` (at most partBlocks paragraphs and
    // partCharacters characters, or the one paragraph) as a step of its own; the selection keeps
    // the rest. False once nothing of it is left.
    static bool removeLastPart(QTextCursor& cursor);

    // The steps of `document` from the undo position `from` up to `to` are one.
    void join(QTextDocument* document, int from, int to);
    // The step before `document`'s undo position (after it, for redo) is a joined one: its
    // parts start going, the first now; false (nothing done) when the step is no joined one.
    bool undo(QTextDocument* document);
    bool redo(QTextDocument* document);
    // The steps of `document` from the undo position `from` up to its position now (a change
    // stopped halfway) go back in parts as their undo would, and leave nothing to redo: what
    // was done of the change never comes back. False (nothing done) when they cannot go so.
    bool takeBack(QTextDocument* document, int from);

    // The last step of `document`'s history is a joined one. (Text typed right after it would
    // join its last part, as the document joins typing to an insertion just before it.)
    bool isLastStepJoined(const QTextDocument* document) const;
    // Parts of an undo or a redo are still to go.
    bool isGoingOn() const { return m_going && m_document; }
    // The undo going on takes a change back (takeBack()).
    bool isTakingBack() const { return m_takingBack && isGoingOn(); }
    // The change the document makes now is one of the parts (no edit of its own).
    bool isReplayingPart() const { return m_replaying; }
    // The parts still to go go now.
    void finishNow();
    // The parts done go back at once: the text is as it was before the undo (redo) started,
    // and so is the history. A change taken back (takeBack()) goes on: it is a cancel itself.
    void cancel();

signals:
    // The parts started going, or they are all done (or taken back).
    void changed();
    // All parts are done: `caret` stands where the last one left the text; none when they took
    // a change back (takeBack()): the text is the one it found, and the caret stays.
    void done(const QTextCursor& caret);

private:
    struct Joined {
        int from = 0;
        int to = 0;
    };
    bool start(QTextDocument* document, bool redo);
    void follow(QTextDocument* document);
    void historyCut();
    // One part; false when the last is done.
    bool replay();
    void scheduleStep();
    void end();

    QPointer<QTextDocument> m_document;
    QMetaObject::Connection m_redoConnection;
    std::vector<Joined> m_joined;
    // The undo or redo going on: its direction, the undo position it started from and the one it
    // goes to, and where the last part left the text.
    bool m_going = false;
    bool m_redo = false;
    int m_start = 0;
    int m_target = 0;
    QTextCursor m_caret;
    bool m_replaying = false;
    // The undo going on takes a stopped change back: it drops the redo at its end.
    bool m_takingBack = false;
};
