// Copying and pasting in the poem editor: what a copy carries, how a paste goes in (whole or
// not at all, see StepwisePaste) and how a long one is undone and redone (in parts, see
// StepwiseUndo), together with the input the view holds while it is busy.
#include "app/L10n.h"
#include "editor/CopiedPoemText.h"
#include "editor/PastedText.h"
#include "editor/RichPoemTextView.h"
#include "editor/RichTextCommands.h"
#include "editor/SnapshotStretch.h"
#include "editor/SpellCheckHighlighter.h"
#include "editor/StepwisePaste.h"
#include "editor/StepwiseUndo.h"
#include "platform/PanelService.h"
#include "platform/RichTextDocument.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QImageReader>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocumentFragment>

#include <algorithm>

QMimeData* RichPoemTextView::createMimeDataFromSelection() const
{
    const QTextCursor selection = textCursor();
    const int start = selection.selectionStart();
    const int end = selection.selectionEnd();
    // A long stretch is made later, off the window's thread, from plain values taken now: the
    // editor's snapshot of its text, or the stored values the reading view shows.
    const bool longStretch = StepwiseUndo::isLong(selection);
    const int paragraphs = document()->findBlock(end).blockNumber() - document()->findBlock(start).blockNumber() + 1;
    if (m_editable) {
        if (longStretch) {
            const QTextDocument& shown = *document();
            const RichTextSnapshot snapshot =
                !m_snapshot.isNull() && m_snapshot.matches(shown) ? m_snapshot : RichTextSnapshot::of(shown);
            const QTextBlock first = shown.findBlock(start);
            const SnapshotStretch::Range range{.firstBlock = first.blockNumber(),
                                               .lastBlock = shown.findBlock(end).blockNumber(),
                                               .firstPosition = first.position(),
                                               .start = start,
                                               .end = end};
            if (SnapshotStretch::fits(snapshot, range)) {
                return CopiedPoemText::later(
                           [snapshot, range](const std::function<bool()>& cancelled) {
                               return SnapshotStretch::fragment(snapshot, range, cancelled);
                           },
                           paragraphs)
                    .release();
            }
        }
        return new CopiedPoemText(selection.selection());
    }
    // The reading view shows the text in its own look (one colour, the editor family, larger
    // small sizes, the search's marks): a copy carries the stored text of the same stretch.
    const DocumentSource source = documentSource(m_bindings.richTextData ? m_bindings.richTextData() : std::nullopt,
                                                 m_bindings.plainText ? m_bindings.plainText() : QString());
    const auto stored = [source, start, end](const std::function<bool()>&) -> std::optional<QTextDocumentFragment> {
        const std::unique_ptr<QTextDocument> document = storedDocument(source);
        QTextCursor same(document.get());
        const int last = document->characterCount() - 1;
        same.setPosition(std::min(start, last));
        same.setPosition(std::min(end, last), QTextCursor::KeepAnchor);
        return same.selection();
    };
    if (longStretch)
        return CopiedPoemText::later(stored, paragraphs).release();
    return new CopiedPoemText(stored([] { return false; }).value_or(QTextDocumentFragment()));
}

bool RichPoemTextView::canInsertFromMimeData(const QMimeData* source) const
{
    return CopiedPoemText::of(source) || source->hasImage() || source->hasUrls() || QTextEdit::canInsertFromMimeData(source);
}

void RichPoemTextView::insertFromMimeData(const QMimeData* source)
{
    if (isReadOnly())
        return;
    // Made while keys wait, it comes after them, where it was made.
    if (!m_heldInput.isEmpty() && !m_releasingInput) {
        m_heldInput.hold(HeldPaste(StepwisePaste::copyOf(*source), textCursor()));
        return;
    }
    // A paste comes after the one before it: after its parts, or after its conversion, where it
    // was made.
    finishPaste();
    if (m_paste->isActive()) {
        m_paste->wait(*source, textCursor());
        return;
    }
    if (const CopiedPoemText* copied = CopiedPoemText::of(source)) {
        // Copied in this program: the stored look, and the pictures keep their bytes. A long
        // stretch, or one over a long selection, goes in in parts as a paste from elsewhere does;
        // what is typed next takes the look of its end, as after a short one.
        if (copied->paragraphCount() > StepwisePaste::stepBlocks) {
            m_paste->copyAside(*copied, textCursor());
            return;
        }
        if (StepwiseUndo::isLong(textCursor())) {
            auto copy = std::make_shared<RichTextDocument>();
            copy->setUndoRedoEnabled(false);
            QTextCursor end(copy.get());
            end.insertFragment(copied->fragment());
            m_paste->insert(textCursor(), std::move(copy), end.charFormat());
            return;
        }
        QTextCursor cursor = textCursor();
        cursor.insertFragment(copied->fragment());
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
    }
    // Pictures from elsewhere take the picture path, so that their bytes are stored.
    if (source->hasImage()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        if (!image.isNull()) {
            RichTextCommands::insertImage(image, *this);
            return;
        }
    }
    if (source->hasUrls()) {
        bool inserted = false;
        for (const QUrl& url : source->urls()) {
            if (url.isLocalFile() && !QImageReader::imageFormat(url.toLocalFile()).isEmpty())
                inserted |= RichTextCommands::insertImageFile(url.toLocalFile(), *this);
        }
        if (inserted)
            return;
    }
    const PastedText::Source pasted = PastedText::sourceOf(*source);
    if (pasted.isEmpty())
        return;
    if (pasted.size() > PastedText::largestSize) {
        PanelService::Alert alert;
        alert.message = L10n::localized(QStringLiteral("Der Text ist zu groß zum Einfügen."));
        alert.informativeText =
            L10n::localizedFormat(QStringLiteral("Es können höchstens %@ Millionen Zeichen auf einmal eingefügt werden."),
                                  QString::number(PastedText::largestSize / (1024 * 1024)));
        alert.style = PanelService::AlertStyle::warning;
        PanelService::shared().runAlert(window(), alert);
        return;
    }
    const QTextCharFormat typing = typingAttributes();
    if (pasted.size() > PastedText::immediateSize)
        m_paste->convertAside(pasted, textCursor(), typing);
    else if (std::unique_ptr<QTextDocument> converted = PastedText::convert(pasted, typing))
        m_paste->insert(textCursor(), std::move(converted), typing);
}

void RichPoemTextView::dropEvent(QDropEvent* event)
{
    if (!m_paste->isGoingIn()) {
        QTextEdit::dropEvent(event);
        return;
    }
    // A text dragged within the view leaves its place after the whole paste, and the drop goes
    // to the place in the text it was aimed at, wherever the paste's end scrolled the view.
    const QTextCursor aimed = cursorForPosition(event->position().toPoint());
    finishPaste();
    QDropEvent drop(QPointF(cursorRect(aimed).center()), event->possibleActions(), event->mimeData(), event->buttons(),
                    event->modifiers());
    drop.setDropAction(event->dropAction());
    QTextEdit::dropEvent(&drop);
    event->setDropAction(drop.dropAction());
    event->setAccepted(drop.isAccepted());
}

void RichPoemTextView::setUpPaste()
{
    m_paste = new StepwisePaste(this);
    connect(m_paste, &StepwisePaste::goingIn, this, [this](int characters) {
        // The marks of a long pasted text are set in steps afterwards, as for a long poem loaded.
        if (characters > SpellCheckHighlighter::stepwiseCharacters) {
            m_spell->setDocument(nullptr);
            m_spellDetached = true;
        }
        // The text handed over once the paste is in is kept up to date part by part from the
        // text before it, not read whole at its end.
        if (m_snapshot.isNull() && m_bindings.writeInBackground)
            m_snapshot = RichTextSnapshot::of(*document());
    });
    connect(m_paste, &StepwisePaste::inserted, this, &RichPoemTextView::pasteInserted);
    connect(m_paste, &StepwisePaste::changed, this, &RichPoemTextView::pasteStateChanged);
    connect(m_paste, &StepwisePaste::failed, this, &RichPoemTextView::pasteDropped);

    // The parts of a long paste are one step, undone and redone in parts.
    m_undo = new StepwiseUndo(this);
    connect(m_paste, &StepwisePaste::stepsMade, this, [this](int from, int to) { m_undo->join(document(), from, to); });
    connect(m_undo, &StepwiseUndo::changed, this, [this] {
        // The marks of the text are set again afterwards, in steps for a long one.
        if (m_undo->isGoingOn()) {
            m_spell->setDocument(nullptr);
            m_spellDetached = true;
        }
        pasteStateChanged();
    });
    connect(m_undo, &StepwiseUndo::done, this, &RichPoemTextView::undoneInParts);
}

bool RichPoemTextView::isPasting() const
{
    return m_paste->isActive();
}

bool RichPoemTextView::isBusy() const
{
    // A paste being converted holds the keys as well: typed after it, they come after it.
    return isLoading() || m_paste->isActive() || m_undo->isGoingOn();
}

bool RichPoemTextView::hasWaitingInput() const
{
    return !m_heldInput.isEmpty() || m_paste->hasWaiting();
}

void RichPoemTextView::finishPaste()
{
    m_paste->finishNow();
    m_undo->finishNow();
}

bool RichPoemTextView::isChangingInParts() const
{
    return m_paste->isActive() || m_undo->isGoingOn();
}

void RichPoemTextView::cancelPaste()
{
    // A caret that went along with the paste's parts stands where the paste was made once it is
    // out, so that the keys typed meanwhile go in there, as they would after the paste; one the
    // poet put elsewhere stays.
    const QTextCursor going = m_paste->cursor();
    const bool along =
        m_paste->isGoingIn() && textCursor().position() == going.position() && textCursor().anchor() == going.anchor();
    const int made = m_paste->startPosition();
    // What is in of a long paste goes back in parts, holding the keys meanwhile, as its undo
    // would; a cancel while it goes back lets it go on.
    m_paste->cancel(m_undo);
    m_undo->cancel();
    m_caretAfterTakingBack = along && m_undo->isTakingBack() ? made : -1;
    if (along && m_caretAfterTakingBack < 0)
        placeCaret(made);
}

void RichPoemTextView::placeCaret(int position)
{
    QTextCursor caret(document());
    caret.setPosition(std::clamp(position, 0, document()->characterCount() - 1));
    setTextCursor(caret);
    ensureCursorVisible();
}

void RichPoemTextView::dropPaste()
{
    // An undo or redo going in parts goes back to where it started, and a paste going back in
    // parts goes back now: the text is the one last written.
    if (m_undo->isTakingBack())
        m_undo->finishNow();
    m_undo->cancel();
    if (!m_paste->isActive())
        return;
    m_paste->cancel();
    emit pasteDropped();
}

bool RichPoemTextView::undoPaste()
{
    // Keys held wait behind the paste: an undo among them comes after it.
    if (!m_heldInput.isEmpty() || !m_paste->isLastStep())
        return false;
    cancelPaste();
    return true;
}

bool RichPoemTextView::takeUndoCommand(bool redo)
{
    if (!redo && undoPaste())
        return true;
    if (isLoading() || isReadOnly())
        return false;
    if (isBusy() || (!m_heldInput.isEmpty() && !m_releasingInput)) {
        // It waits its turn behind the input held, as its key would.
        const std::unique_ptr<QKeyEvent> press = HeldInput::keyPressFor(redo ? QKeySequence::Redo : QKeySequence::Undo);
        if (!press)
            return false; // no key to stand for it: the text view's own, after the rest at once
        m_heldInput.hold(*press);
        return true;
    }
    return redo ? m_undo->redo(document()) : m_undo->undo(document());
}

bool RichPoemTextView::undoKeyInParts(const QKeyEvent& key)
{
    if (isReadOnly())
        return false;
    if (key.matches(QKeySequence::Undo))
        return m_undo->undo(document());
    if (key.matches(QKeySequence::Redo))
        return m_undo->redo(document());
    return false;
}

bool RichPoemTextView::typeInSteps(QEvent* event)
{
    if (removeLongSelection(event))
        return true;
    // A paste makes steps of its own (StepwisePaste): kept apart, so that a long one, or one
    // over a long selection, is undone in parts.
    const bool pastes = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste);
    if (pastes || !m_undo->isLastStepJoined(document()))
        return QTextEdit::event(event);
    // Typed right after the last part, the text would join that part's step (and be undone
    // with the whole change): an edit block keeps it a step of its own. Opened at the caret, so
    // that its undo puts the caret back there.
    QTextCursor block = textCursor();
    block.beginEditBlock();
    const bool handled = QTextEdit::event(event);
    block.endEditBlock();
    return handled;
}

bool RichPoemTextView::removeLongSelection(QEvent* event)
{
    if (isReadOnly() || !StepwiseUndo::isLong(textCursor()))
        return false;
    bool cut = false;
    bool typesOver = false;
    if (event->type() == QEvent::InputMethod) {
        // Any text it brings (a commit, or a composition starting) replaces the selection.
        const auto* input = static_cast<const QInputMethodEvent*>(event);
        typesOver = !input->commitString().isEmpty() || !input->preeditString().isEmpty() || input->replacementLength() > 0;
        if (!typesOver)
            return false;
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        cut = key->matches(QKeySequence::Cut);
        const bool removes = cut || key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace;
        const QChar typed = key->text().isEmpty() ? QChar() : key->text().front();
        typesOver = !removes && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || typed.isPrint() || typed == QLatin1Char('\t'));
        if (!removes && !typesOver)
            return false;
    } else {
        return false;
    }
    if (cut)
        copy();
    // Removed in parts over the turns of the event loop, the keys held meanwhile; what is typed
    // over it goes in after the last part and belongs to the same step.
    std::function<void()> then;
    if (typesOver) {
        auto typed = std::make_shared<HeldInput>();
        typed->hold(*event);
        then = [this, typed] {
            if (const std::unique_ptr<QEvent> over = typed->take())
                QTextEdit::event(over.get());
        };
    }
    m_paste->removeAside(textCursor(), std::move(then));
    event->accept();
    return true;
}

void RichPoemTextView::undoneInParts(const QTextCursor& caret)
{
    if (!caret.isNull()) {
        setTextCursor(caret);
        ensureCursorVisible();
    } else if (const int position = std::exchange(m_caretAfterTakingBack, -1); position >= 0) {
        placeCaret(position);
    }
    // An emptied editor types like a new poem.
    if (document()->isEmpty())
        setCurrentCharFormat(defaultTypingAttributes());
    // The parts wrote nothing back: the whole text is written once. A paste taken back leaves
    // the text it found, which was written.
    if (document()->revision() != m_seenRevision) {
        m_seenRevision = document()->revision();
        if (!caret.isNull())
            writeBack();
    }
}

void RichPoemTextView::pasteInserted(const QTextCursor& end, const QTextCharFormat& typing)
{
    // The parts wrote nothing back: the whole paste is written once. (The last part may change
    // nothing: a text that ends in an empty line, whose line alone was left for it.)
    if (document()->revision() != m_seenRevision) {
        m_seenRevision = document()->revision();
        writeBack();
    }
    // A caret that went along with the parts stands after the paste, and what is typed next
    // takes the typing attributes, not the last pasted run's look. One the poet put elsewhere
    // meanwhile stays there.
    if (textCursor().position() == end.position()) {
        setTextCursor(end);
        // An emptied editor types like a new poem.
        setCurrentCharFormat(document()->isEmpty() ? defaultTypingAttributes() : typing);
        ensureCursorVisible();
    }
}

void RichPoemTextView::pasteStateChanged()
{
    if (!m_paste->isGoingIn() && !m_undo->isGoingOn()) {
        if (std::exchange(m_spellDetached, false))
            m_spell->setDocument(document());
        QMetaObject::invokeMethod(this, &RichPoemTextView::pasteWaiting, Qt::QueuedConnection);
    }
    emit pasteChanged();
}

// The pastes made while one ran go in where they were made, in their order, each after the
// one before it is in; the caret stays where the poet has it.
void RichPoemTextView::pasteWaiting()
{
    while (insertNextWaitingPaste()) { }
    releaseHeldInput();
}

bool RichPoemTextView::insertNextWaitingPaste()
{
    if (isReadOnly())
        return false;
    std::optional<StepwisePaste::Waiting> next = m_paste->takeWaiting();
    if (!next)
        return false;
    // Made before the keys held now, it goes in before them.
    const bool releasing = std::exchange(m_releasingInput, true);
    insertPasteAt(*next->data, next->at);
    m_releasingInput = releasing;
    return true;
}

void RichPoemTextView::insertPasteAt(const QMimeData& data, const QTextCursor& at)
{
    const QTextCursor caret = textCursor();
    const bool atCaret = caret.position() == at.position() && caret.anchor() == at.anchor();
    setTextCursor(at);
    insertFromMimeData(&data);
    if (!atCaret)
        setTextCursor(caret);
}

void RichPoemTextView::finishLongChange()
{
    // A key held may start another long change (an undo in parts, a paste): it goes in at once
    // as well before the next one is handed on.
    const bool releasing = std::exchange(m_releasingInput, true);
    for (;;) {
        m_paste->completeNow();
        m_undo->finishNow();
        // Input held for a text still being made goes into it: the text is made here.
        if (isLoading() && (m_heldInput.isEmpty() || !finishLoading()))
            break;
        if (insertNextWaitingPaste())
            continue;
        if (m_heldInput.isEmpty())
            break;
        const std::unique_ptr<QEvent> next = m_heldInput.take();
        QCoreApplication::sendEvent(this, next.get());
    }
    m_releasingInput = releasing;
}

void RichPoemTextView::releaseHeldInput()
{
    if (m_releasingInput)
        return;
    m_releasingInput = true;
    while (!isBusy() && !m_heldInput.isEmpty()) {
        const std::unique_ptr<QEvent> next = m_heldInput.take();
        QCoreApplication::sendEvent(this, next.get());
    }
    m_releasingInput = false;
}
