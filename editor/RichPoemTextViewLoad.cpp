// The texts the view shows: made from the poem's stored values, or from the text typed into its
// editor while that is still being written.
#include "editor/RichPoemTextView.h"

#include "app/BackgroundTask.h"
#include "app/PoemRichText.h"
#include "editor/EditorFonts.h"
#include "editor/TextMatcher.h"
#include "editor/WritingStats.h"
#include "platform/RichTextDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QThread>

#include <exception>

namespace {

QColor secondaryLabelColor()
{
    return QColor(142, 142, 147);
}

} // namespace

RichPoemTextView::DocumentSource RichPoemTextView::documentSource(const std::optional<QByteArray>& data,
                                                                  const QString& plain) const
{
    return {.richTextData = data,
            .plainText = plain,
            .forReading = !m_editable,
            .textColor = appearanceTextColor(m_appearance),
            .highlight = m_highlight,
            .editorFont = EditorFonts::editorFont(17),
            .typing = defaultTypingAttributes(),
            .typed = {}};
}

std::unique_ptr<QTextDocument> RichPoemTextView::storedDocument(const DocumentSource& source, bool* fromRichText)
{
    if (fromRichText)
        *fromRichText = false;
    if (source.richTextData) {
        if (std::unique_ptr<QTextDocument> document = PoemRichText::decode(*source.richTextData)) {
            if (fromRichText)
                *fromRichText = true;
            return document;
        }
    }
    auto document = std::make_unique<RichTextDocument>();
    document->setDefaultFont(source.editorFont);
    QTextCursor cursor(document.get());
    // The first paragraph's own format, too: it is what a line typed at its very start
    // or into it while it is empty (or a Return there) takes.
    cursor.setBlockCharFormat(source.typing);
    if (!source.plainText.isEmpty())
        cursor.insertText(source.plainText, source.typing);
    return document;
}

std::unique_ptr<QTextDocument> RichPoemTextView::makeDocument(const DocumentSource& source)
{
    bool fromRichText = false;
    std::unique_ptr<QTextDocument> document = storedDocument(source, &fromRichText);
    if (!fromRichText) {
        if (source.forReading && WritingStats::isBlank(storedPlainText(*document))) {
            document->clear();
            QTextCursor cursor(document.get());
            cursor.setBlockCharFormat(source.typing);
            QTextCharFormat placeholder = source.typing;
            placeholder.setForeground(secondaryLabelColor());
            cursor.insertText(QStringLiteral("— kein Text —"), placeholder);
        }
    } else if (source.forReading && !document->isEmpty()) {
        // Shown for reading: one colour, the editor font (bold and italic kept), nothing
        // under 15 points. One change over the whole text, then the few small runs.
        QTextCharFormat shown;
        shown.setFontFamilies(QStringList{source.editorFont.family()});
        shown.setForeground(source.textColor);
        QTextCursor all(document.get());
        all.select(QTextCursor::Document);
        all.mergeCharFormat(shown);
        QList<QPair<int, int>> small;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const double size = fragment.charFormat().fontPointSize();
                if (size > 0 && size < 15 && !fragment.charFormat().isImageFormat())
                    small.append({fragment.position(), fragment.length()});
            }
        }
        QTextCharFormat fifteen;
        fifteen.setFontPointSize(15);
        for (const auto& [position, length] : small) {
            QTextCursor cursor(document.get());
            cursor.setPosition(position);
            cursor.setPosition(position + length, QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(fifteen);
        }
    }

    const QString term = source.highlight.trimmed();
    if (!term.isEmpty()) {
        const TextMatcher matcher(term);
        QTextCharFormat mark;
        mark.setBackground(QColor(255, 204, 0)); // the system yellow
        mark.setForeground(Qt::black);
        for (const TextMatcher::Range& range : matcher.matches(document->toRawText())) {
            QTextCursor cursor(document.get());
            cursor.setPosition(range.location);
            cursor.setPosition(range.location + range.length, QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(mark);
        }
    }
    // Loading is no step the user can undo.
    document->setUndoRedoEnabled(false);
    document->setUndoRedoEnabled(true);
    return document;
}

RichPoemTextView::DocumentSource RichPoemTextView::withTypedValues(const DocumentSource& source)
{
    if (source.typed.isNull() && source.storedRead) {
        DocumentSource stored = source;
        stored.richTextData = source.storedRead->bytes();
        stored.storedRead.reset();
        return stored;
    }
    if (source.typed.isNull())
        return source;
    DocumentSource stored = source;
    stored.typed = RichTextSnapshot();
    // As the editor's edits are stored: its plain text, and its rich text as shown, or none
    // when that cannot be encoded.
    stored.plainText = source.typed.plainText();
    try {
        stored.richTextData = PoemRichText::encodeAsShown(source.typed);
    } catch (const std::exception&) {
        stored.richTextData.reset();
    }
    return stored;
}

// The editor that typed the text shows it already, and keeps it with its caret and undo history;
// loading another poem anew (or, for editing, a text it made for reading) it reads the stored
// values, which wait for the writes. Any other view shows the text as typed, made as the stored
// values would be (a long one off the window's thread), and remembers the values it is stored
// as: once they are in the poem, the next load finds nothing new.
bool RichPoemTextView::loadTypedText()
{
    const std::optional<TypedText> typed = m_bindings.typedText ? m_bindings.typedText() : std::nullopt;
    if (!typed)
        return false;
    if (m_bindings.writeInBackground)
        return m_lastLoadedData != reloadMark() && !readingLookToRemake();
    const bool sameText = typed->handover == m_shownHandover;
    if (sameText && m_highlight == m_lastHighlight && !readingLookToRemake())
        return true;
    m_shownHandover = typed->handover;
    m_lastHighlight = m_highlight;
    DocumentSource source = documentSource(std::nullopt, QString());
    m_loadedForReading = source.forReading;
    source.typed = typed->text;
    if (typed->text.characterCount() > stepwiseLayoutCharacters) {
        makeInBackground(source, sameText);
        return true;
    }
    source = withTypedValues(source);
    m_lastLoadedData = source.richTextData;
    m_lastLoadedPlainText = source.plainText;
    dropMadeDocument();
    attachLoaded(makeDocument(source));
    return true;
}

QByteArray RichPoemTextView::reloadMark()
{
    return QByteArray("\0reload", 7);
}

namespace {

// A document made on the worker pool, handed to the window's thread. Dropped on its way (the
// view gone), it is deleted on the window's thread, whose object it is: at once when it is dropped
// there (also while the application closes, which posts no more events), else on its next turn.
struct MadeDocument {
    std::unique_ptr<QTextDocument> document;
    std::optional<QByteArray> richTextData; // the values it was made from
    QString plainText;
    RichTextSnapshot snapshot; // for an editor: what its first edit hands over is kept from it
    ~MadeDocument()
    {
        if (document && document->thread() == QThread::currentThread())
            document.reset();
        else if (document)
            document.release()->deleteLater();
    }
};

} // namespace

// Until the new text is made the view takes no edits and is no active editor, and the text
// shown so far goes at once, unless `keepShown` (a reading view whose text only takes other
// marks of the search): that stays until the new one replaces it. The made text comes in when
// the view is on screen; a later load drops it.
//
// The document is made on the worker pool and handed to the window's thread. That holds
// because a QTextDocument is reentrant and this one is only ever used by one thread at a
// time: the worker makes it from plain values read here (DocumentSource), with no parent, no
// view and no layout (it is never laid out there), moves it to the window's thread as the
// job's last step and never touches it again. The answer comes as every job's does
// (quill::runInBackground): through the application, on the window's thread, and only while
// the view lives; a document nobody takes is deleted there (MadeDocument).
void RichPoemTextView::makeInBackground(const DocumentSource& source, bool keepShown)
{
    dropMadeDocument();
    const auto making = std::make_shared<char>();
    m_making = making;
    m_makingSource = source;
    if (!keepShown) {
        auto empty = std::make_unique<RichTextDocument>();
        QTextCursor(empty.get()).setBlockCharFormat(source.typing);
        attachLoaded(std::move(empty));
    }
    QThread* window = thread();
    const bool editable = m_editable;
    quill::runInBackground(
        this,
        [source, window, editable] {
            auto made = std::make_shared<MadeDocument>();
            try {
                const DocumentSource stored = withTypedValues(source);
                made->richTextData = stored.richTextData;
                made->plainText = stored.plainText;
                made->document = makeDocument(stored);
                if (editable)
                    made->snapshot = RichTextSnapshot::of(*made->document);
            } catch (const std::exception&) {
                made->document.reset();
                return made; // made again on the window's thread
            }
            made->document->moveToThread(window);
            return made;
        },
        [this, making, source](const std::shared_ptr<MadeDocument>& made) {
            if (m_making != making)
                return; // another text was loaded meanwhile
            m_making.reset();
            m_makingSource = DocumentSource();
            m_madeSnapshot = made->document ? std::move(made->snapshot) : RichTextSnapshot();
            m_madeDocument = made->document ? std::move(made->document) : makeDocument(withTypedValues(source));
            // Made from the text as typed: the values it is stored as are the ones loaded.
            if (!source.typed.isNull()) {
                m_lastLoadedData = made->richTextData;
                m_lastLoadedPlainText = made->plainText;
            }
            if (isVisible())
                attachMadeDocument();
        });
}

void RichPoemTextView::attachMadeDocument()
{
    if (!m_madeDocument)
        return;
    attachLoaded(std::move(m_madeDocument));
    // The snapshot made with the text: the first edit reads only what it changed. The document's
    // own values (its fonts and frame) are taken from it as it is shown.
    m_snapshot = std::exchange(m_madeSnapshot, RichTextSnapshot());
    if (!m_snapshot.isNull())
        m_snapshot.update(*document(), 0, 0, 0);
    QMetaObject::invokeMethod(this, &RichPoemTextView::releaseHeldInput, Qt::QueuedConnection);
}

void RichPoemTextView::dropMadeDocument()
{
    m_making.reset();
    m_makingSource = DocumentSource();
    m_madeDocument.reset();
    m_madeSnapshot = RichTextSnapshot();
}

// The text is made here and now, as the job would make it (whose answer is then dropped), and
// shown whether the view is on screen or not. Its first edit reads the whole text once, as an
// edit of a text with no snapshot does.
bool RichPoemTextView::finishLoading()
{
    if (m_making) {
        const DocumentSource source = std::exchange(m_makingSource, DocumentSource());
        m_making.reset();
        const DocumentSource stored = withTypedValues(source);
        m_madeDocument = makeDocument(stored);
        m_madeSnapshot = RichTextSnapshot();
        if (!source.typed.isNull()) {
            m_lastLoadedData = stored.richTextData;
            m_lastLoadedPlainText = stored.plainText;
        }
    }
    if (!m_madeDocument)
        return false;
    attachMadeDocument();
    return true;
}
