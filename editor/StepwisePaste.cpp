#include "editor/StepwisePaste.h"

#include "app/BackgroundTask.h"
#include "editor/CopiedPoemText.h"
#include "editor/StepwiseUndo.h"
#include "platform/RichTextDocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <mutex>

StepwisePaste::StepwisePaste(QObject* parent)
    : QObject(parent)
{
}

StepwisePaste::~StepwisePaste()
{
    if (m_cancelled)
        m_cancelled->store(true); // the worker stops early; its answer finds no one
}

namespace {

// What the conversion on the worker pool hands back: the converted text, or none with the
// reason.
struct Conversion {
    std::shared_ptr<QTextDocument> document;
    bool failed = false;
};

} // namespace

void StepwisePaste::convertAside(const PastedText::Source& pasted, const QTextCursor& at, const QTextCharFormat& typing)
{
    makeAside([pasted, typing](const std::function<bool()>& cancelled) { return PastedText::convert(pasted, typing, cancelled); },
              at, typing, false);
}

void StepwisePaste::copyAside(const CopiedPoemText& copied, const QTextCursor& at)
{
    // Only read on the worker. It is an object of the window's thread: it is let go there.
    const std::shared_ptr<const CopiedPoemText> copy(
        copied.sameCopy().release(), [window = thread()](const CopiedPoemText* held) {
            if (QThread::currentThread() == window)
                delete held;
            else
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [held] { delete held; }, Qt::QueuedConnection);
        });
    makeAside(
        [copy](const std::function<bool()>&) -> std::unique_ptr<QTextDocument> {
            // A long stretch is made here, or waited for while the clipboard's job makes it.
            const QTextDocumentFragment fragment = copy->fragment();
            if (fragment.isEmpty())
                return nullptr;
            // Reading the copied document registers a cursor in it, so the threads that read it
            // (this worker, the window's thread by completeNow(), a job making the copy's HTML)
            // take turns at it.
            const std::lock_guard<std::mutex> turn(copy->readingTurn());
            auto made = std::make_unique<RichTextDocument>();
            made->setUndoRedoEnabled(false);
            QTextCursor(made.get()).insertFragment(fragment);
            return made;
        },
        at, QTextCharFormat(), true);
}

void StepwisePaste::makeAside(Maker make, const QTextCursor& at, const QTextCharFormat& typing, bool typingFromEnd)
{
    Q_ASSERT(!isActive());
    const auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_cancelled = cancelled;
    m_maker = make;
    m_cursor = at;
    m_revision = at.document() ? at.document()->revision() : -1;
    m_typing = typing;
    m_typingFromEnd = typingFromEnd;
    QThread* window = thread();
    // The document is made on the worker, so it belongs to the worker's thread: it is moved to
    // the window's thread there (only the thread an object belongs to may hand it on) before
    // the worker lets it go, and never touched by the worker again. Wherever its last owner lets
    // it go, it is deleted on the window's thread.
    quill::runInBackground(
        this,
        [make, cancelled, window] {
            Conversion conversion;
            try {
                std::unique_ptr<QTextDocument> made = make([cancelled] { return cancelled->load(); });
                if (made) {
                    made->moveToThread(window);
                    conversion.document.reset(made.release(), [](QTextDocument* document) { document->deleteLater(); });
                }
            } catch (const std::exception&) {
                conversion.failed = true;
            }
            conversion.failed = conversion.failed || (!conversion.document && !cancelled->load());
            return conversion;
        },
        [this, cancelled](const Conversion& conversion) {
            if (m_cancelled != cancelled)
                return; // cancelled meanwhile
            m_maker = nullptr;
            if (conversion.failed || m_cursor.isNull()) {
                m_cancelled.reset();
                m_cursor = QTextCursor();
                emit changed();
                emit failed();
                return;
            }
            m_converted = conversion.document;
            if (!m_held) {
                m_cancelled.reset();
                insertConverted(std::exchange(m_converted, nullptr));
            }
        });
    emit changed();
}

void StepwisePaste::insertConverted(std::shared_ptr<QTextDocument> converted)
{
    // What is typed after a stretch copied in this program takes the look of its end, as after
    // one put in at once.
    if (m_typingFromEnd) {
        QTextCursor end(converted.get());
        end.movePosition(QTextCursor::End);
        m_typing = end.charFormat();
    }
    insert(m_cursor, std::move(converted), m_typing);
}

bool StepwisePaste::isLastStep() const
{
    return (isGoingIn() && !m_replacesLong)
        || (isConverting() && m_cursor.document() && m_cursor.document()->revision() == m_revision);
}

void StepwisePaste::insert(const QTextCursor& at, std::shared_ptr<QTextDocument> converted, const QTextCharFormat& typing)
{
    m_typingFromCursor = false;
    begin(at, std::move(converted), typing, nullptr);
}

void StepwisePaste::removeAside(const QTextCursor& at, std::function<void()> then)
{
    m_typingFromCursor = true;
    begin(at, std::make_shared<QTextDocument>(), QTextCharFormat(), std::move(then));
}

void StepwisePaste::begin(const QTextCursor& at, std::shared_ptr<QTextDocument> converted, const QTextCharFormat& typing,
                          std::function<void()> then)
{
    m_then = std::move(then);
    m_source = std::move(converted);
    m_nextBlock = 0;
    m_cursor = at;
    m_start = at.selectionStart();
    m_typing = typing;
    m_firstStep = -1;
    // A long selection it replaces goes first, in parts, so that the poet's undo brings it back
    // in parts too: the removal's steps and the paste's make the one step joined.
    m_removing = StepwiseUndo::isLong(m_cursor);
    m_replacesLong = m_removing;
    if (m_removing)
        m_firstStep = m_cursor.document()->availableUndoSteps();
    emit goingIn(m_source->characterCount());
    step();
}

void StepwisePaste::removeStep()
{
    // Parts of the selection, from its end backwards, for about partMilliseconds.
    QElapsedTimer clock;
    clock.start();
    bool more = true;
    m_insertingPart = true;
    while (more && clock.elapsed() < partMilliseconds)
        more = StepwiseUndo::removeLastPart(m_cursor);
    m_insertingPart = false;
    if (!more) {
        m_removing = false;
        m_cursor.clearSelection();
    }
}

void StepwisePaste::step()
{
    if (m_removing) {
        removeStep();
        scheduleStep();
        emit changed();
        return;
    }
    // A part of about m_partCharacters characters: at least a paragraph, at most stepBlocks.
    const std::shared_ptr<QTextDocument> source = m_source;
    const int count = source->blockCount();
    QTextBlock block = source->findBlockByNumber(m_nextBlock);
    int last = m_nextBlock;
    int characters = block.length();
    for (block = block.next(); block.isValid() && last - m_nextBlock + 1 < stepBlocks; block = block.next()) {
        if (characters + block.length() > m_partCharacters)
            break;
        characters += block.length();
        ++last;
    }
    const bool final = last == count - 1;
    QTextCursor part(source.get());
    part.setPosition(source->findBlockByNumber(m_nextBlock).position());
    part.setPosition(final ? source->characterCount() - 1 : source->findBlockByNumber(last + 1).position(),
                     QTextCursor::KeepAnchor);
    // Each part a step of its own, so that its undo and redo lay out a part at a time. Nothing
    // else changes the text in between, so the steps hold the parts alone.
    if (m_firstStep < 0 && m_cursor.document())
        m_firstStep = m_cursor.document()->availableUndoSteps();
    QElapsedTimer clock;
    clock.start();
    m_cursor.beginEditBlock();
    m_insertingPart = true;
    m_cursor.insertFragment(part.selection());
    m_cursor.endEditBlock();
    m_insertingPart = false;
    // The next part takes as many characters as this part's pace (its layout above all) fits
    // into partMilliseconds.
    const double nanoseconds = std::max<double>(clock.nsecsElapsed(), 1e5);
    m_partCharacters = std::clamp(int(characters * partMilliseconds * 1e6 / nanoseconds), StepwiseUndo::partCharacters / 8,
                                  StepwiseUndo::partCharacters * 16);
    m_nextBlock = last + 1;
    if (final) {
        if (m_then) {
            const std::function<void()> then = std::exchange(m_then, nullptr);
            m_insertingPart = true;
            then();
            m_insertingPart = false;
        }
        if (m_typingFromCursor)
            m_typing = m_cursor.charFormat();
        end();
        return;
    }
    scheduleStep();
    emit changed();
}

void StepwisePaste::scheduleStep()
{
    QTimer::singleShot(0, this, [this, source = std::weak_ptr(m_source)] {
        if (!m_held && m_source && m_source == source.lock())
            step();
    });
}

void StepwisePaste::end()
{
    m_source.reset();
    const QTextCursor end = std::exchange(m_cursor, QTextCursor());
    if (end.document() && end.document()->availableUndoSteps() - m_firstStep > 1)
        emit stepsMade(m_firstStep, end.document()->availableUndoSteps());
    emit inserted(end, m_typing);
    emit changed();
}

void StepwisePaste::finishNow()
{
    while (m_source)
        step();
}

void StepwisePaste::completeNow()
{
    if (isConverting()) {
        // The worker stops early, and its answer finds no one.
        m_cancelled->store(true);
        m_cancelled.reset();
        std::shared_ptr<QTextDocument> converted = std::exchange(m_converted, nullptr);
        const Maker make = std::exchange(m_maker, nullptr);
        if (!converted && make && !m_cursor.isNull()) {
            try {
                converted = make([] { return false; });
            } catch (const std::exception&) {
            }
        }
        if (!converted || m_cursor.isNull()) {
            m_cursor = QTextCursor();
            emit changed();
            emit failed();
            return;
        }
        insertConverted(std::move(converted));
    }
    finishNow();
}

void StepwisePaste::cancel(StepwiseUndo* inParts)
{
    m_waiting.clear();
    m_removing = false;
    m_then = nullptr;
    if (m_source) {
        // Partly in: the parts go again, and there is nothing to redo (the parts would come
        // back without the rest). Many parts (a long selection removed, or much of a long
        // text in) would hold the window as long as they took to go in: they go in parts.
        QTextDocument* target = m_cursor.document();
        const bool partIn = m_nextBlock > 0 || (target && target->availableUndoSteps() > m_firstStep);
        m_source.reset();
        m_cursor = QTextCursor();
        const bool goesInParts = target && inParts && m_firstStep >= 0 && target->availableUndoSteps() - m_firstStep > 1
            && inParts->takeBack(target, m_firstStep);
        if (target && partIn && !goesInParts) {
            for (int position = target->availableUndoSteps(); position > m_firstStep;) {
                target->undo();
                const int now = target->availableUndoSteps();
                if (now == position)
                    break;
                position = now;
            }
            target->clearUndoRedoStacks(QTextDocument::RedoStack);
        }
        emit changed();
        return;
    }
    if (!m_cancelled)
        return;
    m_cancelled->store(true);
    m_cancelled.reset();
    m_converted.reset();
    m_maker = nullptr;
    m_cursor = QTextCursor();
    emit changed();
}

void StepwisePaste::setHeld(bool held)
{
    m_held = held;
    if (held)
        return;
    if (m_converted) {
        m_cancelled.reset();
        insertConverted(std::exchange(m_converted, nullptr));
    } else if (m_source) {
        scheduleStep();
    }
}

void StepwisePaste::wait(const QMimeData& data, const QTextCursor& at)
{
    m_waiting.push_back({copyOf(data), at});
}

std::unique_ptr<QMimeData> StepwisePaste::copyOf(const QMimeData& data)
{
    std::unique_ptr<QMimeData> copy;
    if (const CopiedPoemText* copied = CopiedPoemText::of(&data))
        copy = copied->sameCopy();
    else
        copy = std::make_unique<QMimeData>();
    for (const QString& format : data.formats()) {
        if (!copy->hasFormat(format))
            copy->setData(format, data.data(format));
    }
    if (data.hasImage())
        copy->setImageData(data.imageData());
    if (data.hasUrls())
        copy->setUrls(data.urls());
    return copy;
}

std::optional<StepwisePaste::Waiting> StepwisePaste::takeWaiting()
{
    if (isActive() || m_waiting.empty())
        return std::nullopt;
    Waiting next = std::move(m_waiting.front());
    m_waiting.pop_front();
    return next;
}
