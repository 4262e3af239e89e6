#pragma once

#include "editor/PastedText.h"

#include <QMimeData>
#include <QObject>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class CopiedPoemText;
class QTextDocument;
class StepwiseUndo;

// A paste into a document that goes in whole or not at all, without holding the window: a large
// one is converted on the worker pool first, a long selection it replaces is removed in parts,
// and a long converted text goes in in parts, one per turn of the event loop: each of at most
// stepBlocks paragraphs, and of as many characters as take about partMilliseconds to go in (and
// so to come back by undo), at the pace of the parts before it. Each part is a step of the
// document's undo history, and all of them make one step for the poet: this object takes them
// back when it is cancelled (leaving nothing to redo), and once they are in it names them
// (stepsMade()) to be joined, so that their undo and redo go in parts as well (StepwiseUndo).
//
// While the parts go in, nothing else may change the document: every other way in lets the rest
// in at once first (finishNow()), holds its input until the paste is in, or cancels it. While a
// paste is converted the view holds the keys typed (they come after it), and the paste goes
// where it was made, moved along by the edits made meanwhile in other ways (a drop, a command
// of the toolbar). Pastes made while one runs wait their turn (wait()).
class StepwisePaste : public QObject {
    Q_OBJECT

public:
    // A long text goes in in parts of at most this many paragraphs.
    static constexpr int stepBlocks = 1000;
    // What a part takes at most, about: a part of the text going in, or the parts of a long
    // selection it replaces (StepwiseUndo::removeLastPart()) removed in one turn of the event
    // loop.
    static constexpr int partMilliseconds = 25;

    explicit StepwisePaste(QObject* parent = nullptr);
    ~StepwisePaste() override;

    // Being converted off the window's thread.
    bool isConverting() const { return bool(m_cancelled); }
    // Its parts are going in.
    bool isGoingIn() const { return bool(m_source); }
    bool isActive() const { return isConverting() || isGoingIn(); }
    // The paste is the last step made on the document: it goes in, or it is converted and
    // nothing changed the document since it was made. An undo then takes it back (cancel()).
    // One that replaces a long selection is none while it goes in: taken back at once, the
    // selection would come back at once; an undo waits for it and goes in parts.
    bool isLastStep() const;
    // The change the document makes now is one of the paste's parts (no edit of its own).
    bool isInsertingPart() const { return m_insertingPart; }
    // While its parts go in: where it was made (the start of the selection it replaces), and
    // its cursor (at the end of what is in, or selecting what is left of the selection).
    int startPosition() const { return m_start; }
    const QTextCursor& cursor() const { return m_cursor; }

    // Converts `pasted` on the worker pool, then puts it in at `at`.
    void convertAside(const PastedText::Source& pasted, const QTextCursor& at, const QTextCharFormat& typing);
    // The same for a stretch copied in this program: its document is made on the worker pool,
    // and what is typed after it takes the look of its end.
    void copyAside(const CopiedPoemText& copied, const QTextCursor& at);
    // Puts a converted text in at `at` (over its selection): at once when it has at most
    // stepBlocks paragraphs, else its first part now and the others on the next turns. A long
    // selection (StepwiseUndo::isLong()) is removed in parts first, and its parts are joined
    // with the paste's.
    void insert(const QTextCursor& at, std::shared_ptr<QTextDocument> converted, const QTextCharFormat& typing);
    // Removes the long selection of `at` in parts as a paste over it does, then does `then` (the
    // text typed over it, or nothing), all of it one step; what is typed next takes the look of
    // the text where the selection was.
    void removeAside(const QTextCursor& at, std::function<void()> then);
    // The parts still to go go in now.
    void finishNow();
    // All of the paste goes in now: one being converted is converted here (on the window's
    // thread, waiting for nothing), and its parts go in at once. For the poet leaving the text:
    // nothing asked for is dropped.
    void completeNow();
    // Nothing of the paste stays, and the pastes waiting behind it are dropped. With `inParts`,
    // parts already in (more than one) go back in parts by it, as the paste's undo would
    // (StepwiseUndo::takeBack()); else at once.
    void cancel(StepwiseUndo* inParts = nullptr);
    // While held (a menu acts on the text), neither a converted text nor a further part goes in.
    void setHeld(bool held);

    // A paste made while this one runs: a copy of what was pasted, and where.
    struct Waiting {
        std::unique_ptr<QMimeData> data;
        QTextCursor at;
    };
    void wait(const QMimeData& data, const QTextCursor& at);
    // A copy of what was pasted: the clipboard (the X11 selection above all) may hold something
    // else by its turn.
    static std::unique_ptr<QMimeData> copyOf(const QMimeData& data);
    bool hasWaiting() const { return !m_waiting.empty(); }
    // The next paste waiting, once this one is done.
    std::optional<Waiting> takeWaiting();

signals:
    // It started, a part went in, or it ended.
    void changed();
    // The first part goes in now; the whole text has `characters` characters.
    void goingIn(int characters);
    // All parts are in, and there were more than one: they are the steps of the document's
    // history from the undo position `from` up to `to`.
    void stepsMade(int from, int to);
    // All of it is in: the cursor after it, the format what is typed next takes.
    void inserted(const QTextCursor& end, const QTextCharFormat& typing);
    // The conversion failed: nothing went in.
    void failed();

private:
    // What makes the document to put in, on the worker pool (or here, by completeNow()).
    using Maker = std::function<std::unique_ptr<QTextDocument>(const std::function<bool()>& cancelled)>;
    void makeAside(Maker make, const QTextCursor& at, const QTextCharFormat& typing, bool typingFromEnd);
    void insertConverted(std::shared_ptr<QTextDocument> converted);
    void begin(const QTextCursor& at, std::shared_ptr<QTextDocument> converted, const QTextCharFormat& typing,
               std::function<void()> then);
    void step();
    void removeStep();
    void scheduleStep();
    void end();

    // The paste being converted: its cancel flag, and its converted text once it waits to go in
    // (held).
    std::shared_ptr<std::atomic_bool> m_cancelled;
    std::shared_ptr<QTextDocument> m_converted;
    Maker m_maker; // for completeNow()
    bool m_typingFromEnd = false;
    // The converted text going in and the first of its paragraphs still to go.
    std::shared_ptr<QTextDocument> m_source;
    int m_nextBlock = 0;
    int m_partCharacters = 8000;
    // Its cursor; while the long selection it replaces is being removed, that selection's rest.
    QTextCursor m_cursor;
    int m_start = 0;
    bool m_removing = false;
    bool m_replacesLong = false;
    // What goes in after the text, as its last part; for a removal, the text typed over it.
    std::function<void()> m_then;
    bool m_typingFromCursor = false;
    // The document's undo position before the first part went in (or before the long selection
    // it replaces was removed); -1 before that.
    int m_firstStep = -1;
    // The document's revision when the paste being converted was made.
    int m_revision = -1;
    QTextCharFormat m_typing;
    bool m_insertingPart = false;
    bool m_held = false;
    std::deque<Waiting> m_waiting;
};
