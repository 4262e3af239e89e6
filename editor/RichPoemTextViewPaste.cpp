// Copying and pasting in the poem editor: what a copy carries, and how a paste goes in (whole or
// not at all, see StepwisePaste), together with the input the view holds while it is busy.
#include "app/L10n.h"
#include "editor/CopiedPoemText.h"
#include "editor/PastedText.h"
#include "editor/RichPoemTextView.h"
#include "editor/RichTextCommands.h"
#include "editor/SpellCheckHighlighter.h"
#include "editor/StepwisePaste.h"
#include "platform/PanelService.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QImageReader>
#include <QMimeData>
#include <QTextDocumentFragment>

QMimeData* RichPoemTextView::createMimeDataFromSelection() const
{
    const QTextCursor selection = textCursor();
    if (m_editable)
        return new CopiedPoemText(selection.selection());
    // The reading view shows the text in its own look (one colour, the editor family, larger
    // small sizes, the search's marks): a copy carries the stored text of the same stretch.
    const std::unique_ptr<QTextDocument> stored =
        storedDocument(documentSource(m_bindings.richTextData ? m_bindings.richTextData() : std::nullopt,
                                      m_bindings.plainText ? m_bindings.plainText() : QString()));
    QTextCursor same(stored.get());
    const int end = stored->characterCount() - 1;
    same.setPosition(std::min(selection.selectionStart(), end));
    same.setPosition(std::min(selection.selectionEnd(), end), QTextCursor::KeepAnchor);
    return new CopiedPoemText(same.selection());
}

bool RichPoemTextView::canInsertFromMimeData(const QMimeData* source) const
{
    return CopiedPoemText::of(source) || source->hasImage() || source->hasUrls() || QTextEdit::canInsertFromMimeData(source);
}

void RichPoemTextView::insertFromMimeData(const QMimeData* source)
{
    if (isReadOnly())
        return;
    // A paste comes after the one before it: after its parts, or after its conversion, where it
    // was made.
    finishPaste();
    if (m_paste->isActive()) {
        m_paste->wait(*source, textCursor());
        return;
    }
    if (const CopiedPoemText* copied = CopiedPoemText::of(source)) {
        // Copied in this program: the stored look, and the pictures keep their bytes.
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
    });
    connect(m_paste, &StepwisePaste::inserted, this, &RichPoemTextView::pasteInserted);
    connect(m_paste, &StepwisePaste::changed, this, &RichPoemTextView::pasteStateChanged);
    connect(m_paste, &StepwisePaste::failed, this, &RichPoemTextView::pasteDropped);
}

bool RichPoemTextView::isPasting() const
{
    return m_paste->isActive();
}

bool RichPoemTextView::isBusy() const
{
    return isLoading() || m_paste->isGoingIn();
}

void RichPoemTextView::finishPaste()
{
    m_paste->finishNow();
}

void RichPoemTextView::cancelPaste()
{
    m_paste->cancel();
}

void RichPoemTextView::dropPaste()
{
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
        setCurrentCharFormat(typing);
        ensureCursorVisible();
    }
}

void RichPoemTextView::pasteStateChanged()
{
    if (!m_paste->isGoingIn()) {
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
    while (!isReadOnly()) {
        std::optional<StepwisePaste::Waiting> next = m_paste->takeWaiting();
        if (!next)
            break;
        const QTextCursor caret = textCursor();
        const bool atCaret = caret.position() == next->at.position() && caret.anchor() == next->at.anchor();
        setTextCursor(next->at);
        insertFromMimeData(next->data.get());
        if (!atCaret)
            setTextCursor(caret);
    }
    releaseHeldInput();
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
