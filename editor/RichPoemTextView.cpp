#include "editor/RichPoemTextView.h"

#include "app/AppTheme.h"
#include "app/PoemRichText.h"
#include "editor/EditorFonts.h"
#include "editor/PoemTextLayout.h"
#include "editor/PointPictureHandler.h"
#include "editor/RichTextCommands.h"
#include "editor/SpellCheckHighlighter.h"
#include "editor/SpellChecker.h"
#include "editor/StepwisePaste.h"
#include "editor/StepwiseUndo.h"
#include "editor/WriterTypingAttributes.h"
#include "platform/RichTextDocument.h"
#include "platform/WorkerPool.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPaintDevice>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <exception>
#include <limits>

QPointer<RichPoemTextView> RichPoemTextView::s_active;

namespace {

// The device the editor's documents are laid out for: 72 dots per inch, so that a font of
// S points is S device-independent pixels, like the pictures, insets and margins beside it.
// Nothing is ever painted on it; the text is painted on the view as laid out.
class PointDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmWidth:
        case PdmHeight:
        case PdmWidthMM:
        case PdmHeightMM:
            return 1;
        case PdmNumColors:
            return std::numeric_limits<int>::max();
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }
};

} // namespace

QPaintDevice& RichPoemTextView::pointDevice()
{
    static PointDevice device;
    return device;
}

// The resolution Qt's text layout measures margins and spacing against.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT int qt_defaultDpiY();
QT_END_NAMESPACE

namespace {

// A length of the document's layout (a frame margin) that comes out as `points` device-
// independent pixels on the point device: the layout scales lengths by the device's
// resolution over the screen's.
double layoutLength(double points)
{
    return points * qt_defaultDpiY() / 72.0;
}

} // namespace

RichPoemTextView::RichPoemTextView(Bindings bindings, bool isEditable, const QString& highlight, EditorAppearance appearance,
                                   QWidget* parent)
    : QTextEdit(parent)
    , m_bindings(std::move(bindings))
    , m_highlight(highlight)
    , m_appearance(appearance)
    , m_encoder([](const QTextDocument& document) { return PoemRichText::encodeAsShown(document); })
{
    setObjectName(QStringLiteral("richPoemTextView"));
    setFrameShape(QFrame::NoFrame);
    setAcceptRichText(true);
    setUndoRedoEnabled(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setMinimumHeight(0);
    m_editable = isEditable;
    applyEditable();

    m_layout = new StepwiseLayout(this);
    connect(m_layout, &StepwiseLayout::laidOutHeightChanged, this, &RichPoemTextView::laidOutHeightChanged);

    m_spell = new SpellCheckHighlighter(this);
    connect(m_spell, &SpellCheckHighlighter::marksChanged, this, &RichPoemTextView::spellingMarksChanged);
    m_spell->setChecker(&SpellChecker::forPoems());
    SpellChecker::preloadDictionaries();
    m_spell->setEnabled(isEditable);

    connect(this, &QTextEdit::cursorPositionChanged, this, &RichPoemTextView::selectionChanged);

    setUpPaste();

    m_isUpdating = true;
    auto empty = std::make_unique<RichTextDocument>();
    QTextCursor(empty.get()).setBlockCharFormat(defaultTypingAttributes());
    attachDocument(std::move(empty));
    m_seenRevision = document()->revision();
    m_isUpdating = false;
    applyAppearance();
    setCurrentCharFormat(defaultTypingAttributes());
    if (isEditable)
        s_active = this;
    load();
    document()->clearUndoRedoStacks();
    m_seenRevision = document()->revision();
}

RichPoemTextView::~RichPoemTextView()
{
    if (m_contentsConnection)
        disconnect(m_contentsConnection);
    m_spell->setDocument(nullptr);
}

QColor RichPoemTextView::appearanceTextColor(EditorAppearance appearance)
{
    return appearance == EditorAppearance::paper ? AppTheme::paperTextNSColor() : QColor(221, 211, 196);
}

QTextCharFormat RichPoemTextView::defaultTypingAttributes()
{
    QTextCharFormat format;
    format.setFont(EditorFonts::editorFont(17), QTextCharFormat::FontPropertiesSpecifiedOnly);
    return format;
}

QString RichPoemTextView::storedPlainText(const QTextDocument& document)
{
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

RichPoemTextView* RichPoemTextView::editorTextView()
{
    // An editor whose text is still being made is none yet. A paste going in is let in whole
    // first: what the caller does comes after it.
    RichPoemTextView* view = s_active.data();
    if (!view || view->isLoading())
        return nullptr;
    view->finishPaste();
    return view;
}

void RichPoemTextView::resignActiveEditor()
{
    if (s_active == this)
        s_active.clear();
}

void RichPoemTextView::send(const RichTextCommand& command)
{
    // Undone while it goes on, a paste that is the last step is taken back at once; the undo
    // and redo of a long paste go in parts.
    RichPoemTextView* active = s_active.data();
    using Kind = RichTextCommand::Kind;
    if ((command.kind == Kind::undo || command.kind == Kind::redo) && active
        && active->takeUndoCommand(command.kind == Kind::redo))
        return;
    if (RichPoemTextView* view = editorTextView())
        RichTextCommands::perform(command, *view);
}

void RichPoemTextView::applyInputs(bool isEditable, const QString& highlight, EditorAppearance appearance)
{
    m_editable = isEditable;
    applyEditable();
    m_spell->setEnabled(isEditable);
    if (!isEditable)
        dropPaste();
    m_highlight = highlight;
    if (m_appearance != appearance) {
        m_appearance = appearance;
        applyAppearance();
    }
    if (isEditable)
        s_active = this;
    load();
}

void RichPoemTextView::applyAppearance()
{
    QPalette p = palette();
    const QColor text = appearanceTextColor(m_appearance);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Highlight, AppTheme::accent());
    p.setColor(QPalette::HighlightedText, m_appearance == EditorAppearance::paper ? AppTheme::paper() : AppTheme::libraryText());
    setPalette(p);
    applyInset();
    setCurrentCharFormat(WriterTypingAttributes::preservingFormatting(currentCharFormat(), defaultTypingAttributes()));
}

QSizeF RichPoemTextView::containerInset(EditorAppearance appearance)
{
    return appearance == EditorAppearance::paper ? QSizeF(76, 62) : QSizeF(18, 18);
}

void RichPoemTextView::applyInset()
{
    // The text container inset (18 x 18 on the card, 76 x 62 on the paper) belongs to the
    // scrolled document, as on the page: it scrolls with the text, and the caret margin and the
    // widest picture are measured on the whole visible area. Every document carries the widest
    // inset as the margin of its root frame (set when it is made, so no step to undo); a
    // narrower look lets the view reach beyond its edges by the difference, where that part
    // of the margin is never seen. Changing the look is thus no edit of the document.
    const QSizeF hidden = containerInset(EditorAppearance::paper) - containerInset(m_appearance);
    const int x = int(std::lround(hidden.width()));
    const int y = int(std::lround(hidden.height()));
    setViewportMargins(-x, -y, -x, -y);
}

void RichPoemTextView::setDocumentInset(QTextDocument& document)
{
    const QSizeF inset = containerInset(EditorAppearance::paper);
    QTextFrameFormat format = document.rootFrame()->frameFormat();
    format.setLeftMargin(layoutLength(inset.width()));
    format.setRightMargin(layoutLength(inset.width()));
    format.setTopMargin(layoutLength(inset.height()));
    format.setBottomMargin(layoutLength(inset.height()));
    document.rootFrame()->setFrameFormat(format);
}

QRect RichPoemTextView::visibleArea() const
{
    const QMargins margins = viewportMargins();
    return viewport()->rect().adjusted(-std::min(0, margins.left()), -std::min(0, margins.top()), std::min(0, margins.right()),
                                       std::min(0, margins.bottom()));
}

int RichPoemTextView::documentHeightForWidth(int width)
{
    const QMargins margins = viewportMargins();
    QTextDocument* shown = document();
    const double textWidth = width - margins.left() - margins.right();
    if (textWidth > 0 && !qFuzzyCompare(shown->textWidth(), textWidth))
        shown->setTextWidth(textWidth);
    // The layout's size is that of the text laid out so far: a long text's goes on in steps.
    const double height = shown->size().height();
    return int(std::ceil(height)) + std::min(0, margins.top()) + std::min(0, margins.bottom());
}

bool RichPoemTextView::isLaidOut() const
{
    return !isLoading() && m_layout->isLaidOut();
}

void RichPoemTextView::attachDocument(std::unique_ptr<QTextDocument> document)
{
    // A paste still going on was meant for the text shown so far.
    dropPaste();
    const QPointer<QTextDocument> old = this->document();
    if (m_contentsConnection)
        disconnect(m_contentsConnection);
    m_spell->setDocument(nullptr);
    QTextDocument* shown = document.release();
    shown->setParent(this);
    shown->setDefaultFont(EditorFonts::editorFont(17));
    shown->setDocumentMargin(0);
    shown->setDocumentLayout(new PoemTextLayout(shown));
    setDocumentInset(*shown);
    // Laid out in points: one point is one device-independent pixel on screen. Set before the
    // view takes the document: a view on screen lays it out at once, and lines laid out for
    // the screen's resolution would keep their sizes.
    shown->documentLayout()->setPaintDevice(&pointDevice());
    m_layout->follow(shown);
    m_snapshot = RichTextSnapshot();
    setDocument(shown);
    PointPictureHandler::install(*shown);
    m_contentsConnection = connect(shown, &QTextDocument::contentsChange, this, &RichPoemTextView::contentsChanged);
    m_spell->setDocument(shown);
    if (old && old->parent() == this)
        delete old;
}

void RichPoemTextView::load()
{
    // The values of a text made from a read of the stored rich text are known once it was read.
    if (m_loadedRead && m_lastLoadedData == reloadMark()) {
        if (const std::optional<std::optional<QByteArray>> read = m_loadedRead->result())
            m_lastLoadedData = *read;
    }
    if (m_isUpdating || loadTypedText())
        return;
    m_shownHandover = 0;
    const bool remake = readingLookToRemake();
    const QString plain = m_bindings.plainText ? m_bindings.plainText() : QString();
    // A long text made anew reads its rich text with it, off the window's thread.
    const std::shared_ptr<StoredRichTextRead> read =
        m_bindings.storedRead && plain.size() > stepwiseLayoutCharacters ? m_bindings.storedRead() : nullptr;
    if (read && read == m_loadedRead && plain == m_lastLoadedPlainText && m_highlight == m_lastHighlight && !remake)
        return;
    if (read && (m_lastLoadedData == reloadMark() || plain != m_lastLoadedPlainText || remake)) {
        m_heldInput.clear();
        DocumentSource source = documentSource(std::nullopt, plain);
        source.storedRead = read;
        m_loadedRead = read;
        m_lastLoadedData = reloadMark();
        m_lastLoadedPlainText = plain;
        m_lastHighlight = m_highlight;
        m_loadedForReading = source.forReading;
        makeInBackground(source, false);
        return;
    }
    m_loadedRead = read;
    const std::optional<QByteArray> data = m_bindings.richTextData ? m_bindings.richTextData() : std::nullopt;
    const bool reloadNeeded = data != m_lastLoadedData || plain != m_lastLoadedPlainText || m_highlight != m_lastHighlight
        || (document()->isEmpty() && !plain.isEmpty() && !isLoading()) || remake;
    if (!reloadNeeded)
        return;
    // What was typed for the text shown so far does not go into another.
    m_heldInput.clear();
    const DocumentSource source = documentSource(data, plain);
    const bool sameText = data == m_lastLoadedData && plain == m_lastLoadedPlainText;
    m_lastLoadedData = data;
    m_lastLoadedPlainText = plain;
    m_lastHighlight = m_highlight;
    m_loadedForReading = source.forReading;
    // A long text is made off the window's thread and laid out on screen.
    if (plain.size() > stepwiseLayoutCharacters) {
        makeInBackground(source, !m_editable && sameText);
        return;
    }
    dropMadeDocument();
    attachLoaded(makeDocument(source));
}

void RichPoemTextView::attachLoaded(std::unique_ptr<QTextDocument> loaded)
{
    m_isUpdating = true;
    attachDocument(std::move(loaded));
    setCurrentCharFormat(defaultTypingAttributes());
    document()->clearUndoRedoStacks();
    m_seenRevision = document()->revision();
    m_isUpdating = false;
    applyEditable();
}

void RichPoemTextView::applyEditable()
{
    const bool editable = m_editable && !isLoading();
    setReadOnly(!editable);
    setTextInteractionFlags(editable ? Qt::TextEditorInteraction : Qt::TextSelectableByMouse);
    // Read only, the text is selected with the mouse: no caret, no stop of the Tab key. An
    // editor whose text is still being made keeps its place in the keyboard's order.
    setFocusPolicy(m_editable ? Qt::StrongFocus : Qt::ClickFocus);
}

void RichPoemTextView::reload()
{
    m_loadedRead.reset();
    m_lastLoadedData = reloadMark();
    m_lastLoadedPlainText.clear();
    load();
}

void RichPoemTextView::contentsChanged(int position, int removed, int added)
{
    m_layout->keepShapesOfLongParagraphs(position, position + added);
    if (!m_snapshot.isNull() && !m_layout->isMarkingDirty())
        m_snapshot.update(*document(), position, removed, added);
    // Only a change of the characters or their formats is written back: never a layout step
    // (which marks the contents dirty), never a load.
    if (m_isUpdating || m_paste->isInsertingPart() || m_undo->isReplayingPart() || (removed == 0 && added == 0) || isReadOnly())
        return;
    // A layout step only marks the contents dirty; an edit makes a new revision. So does an input
    // composition that shows its preedit, but it changes no character: it is no edit. An event
    // that commits text (also one that starts the next composition at once) is one.
    const int revision = document()->revision();
    if (revision == m_seenRevision)
        return;
    m_seenRevision = revision;
    if (m_isComposing)
        return;
    // An emptied editor types like a new poem: the deleted text's format (or the block's empty
    // one, which would be stored as the encoder's default font) does not carry over.
    if (document()->isEmpty())
        setCurrentCharFormat(defaultTypingAttributes());
    if (m_isTyping) {
        m_typedChangePending = true; // written back at the end of the key's event
        return;
    }
    writeBack();
}

// Typing: the key's change is painted first and written back right after it, before the
// key's event returns. Written back, each key is handed over on its own, in order: the text of
// a saved poem in a store on disk is encoded and synced to disk off the window's thread (the
// view keeps a snapshot of its text for that), any other is written and saved here. A save
// that was reported holds the key. The spelling marks of the changed paragraph (a check of its
// words) follow the write.
bool RichPoemTextView::event(QEvent* event)
{
    if (!HeldInput::isInput(*event) || m_isTyping)
        return QTextEdit::event(event);
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo) && undoPaste()) {
        event->accept();
        return true;
    }
    // Busy, the view holds the input, and what comes while some is held waits behind it.
    if (m_editable && (isBusy() || (!m_heldInput.isEmpty() && !m_releasingInput))) {
        m_heldInput.hold(*event);
        event->accept();
        return true;
    }
    if (event->type() == HeldPaste::eventType()) {
        const auto* paste = static_cast<const HeldPaste*>(event);
        insertPasteAt(paste->data(), paste->at());
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && undoKeyInParts(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    m_isTyping = true;
    if (event->type() == QEvent::InputMethod) {
        const auto* input = static_cast<const QInputMethodEvent*>(event);
        m_isComposing = input->commitString().isEmpty() && input->replacementLength() == 0 && !textCursor().hasSelection();
    }
    m_spell->hold();
    const bool handled = typeInSteps(event);
    m_isTyping = false;
    m_isComposing = false;
    if (m_typedChangePending) {
        m_typedChangePending = false;
        paintNow();
        writeBack();
    }
    m_spell->markHeld();
    return handled;
}

// The window paints what is waiting to be painted (the typed character, the caret, the
// scroll bar) and hands the frame to the screen now rather than on the next turn of the
// event loop.
void RichPoemTextView::paintNow()
{
    QWidget* shown = window();
    if (shown && shown->isVisible())
        QCoreApplication::sendPostedEvents(shown, QEvent::UpdateRequest);
}

void RichPoemTextView::writeBack()
{
    if (writeBackInBackground())
        return;
    QTextDocument* doc = document();
    QByteArray bytes;
    try {
        bytes = m_encoder(*doc);
    } catch (const std::exception&) {
        // Neither value is written: the text stays as typed and the next change tries again.
        if (m_bindings.writeFailed)
            m_bindings.writeFailed();
        return;
    }
    const QString plain = storedPlainText(*doc);
    // Remembered before the write, so that the poem's change notifications during the write
    // find nothing new and never reload the text under the caret (or an input composition).
    m_lastLoadedData = bytes;
    m_lastLoadedPlainText = plain;
    m_isUpdating = true;
    if (m_bindings.write)
        m_bindings.write(plain, bytes);
    m_isUpdating = false;
    revealSelection();
}

// The edit is handed over as a snapshot of the text, which the changes keep up to date: what
// a key costs here does not grow with the text. The values it comes to are remembered when
// they are stored, so that the poem's change then is none for the view.
bool RichPoemTextView::writeBackInBackground()
{
    if (!m_bindings.writeInBackground)
        return false;
    QTextDocument* doc = document();
    if (m_snapshot.isNull() || !m_snapshot.matches(*doc))
        m_snapshot = RichTextSnapshot::of(*doc);
    const QPointer<RichPoemTextView> view(this);
    const QPointer<QTextDocument> written(doc);
    const bool handed = m_bindings.writeInBackground(m_snapshot, [view, written](const QString& plain, const QByteArray& bytes) {
        if (!view || view->document() != written)
            return;
        view->m_lastLoadedData = bytes;
        view->m_lastLoadedPlainText = plain;
    });
    if (handed)
        revealSelection();
    return handed;
}

void RichPoemTextView::selectionChanged()
{
    if (m_isUpdating)
        return;
    // Right after a picture the caret would type in the picture's own format: text with no
    // font, carrying the picture's properties. The typing attributes hold there instead.
    if (!isReadOnly() && !textCursor().hasSelection() && isPictureFormat(textCursor().charFormat()))
        setCurrentCharFormat(typingAttributes());
    revealSelection();
}

bool RichPoemTextView::isPictureFormat(const QTextCharFormat& format)
{
    return format.isImageFormat() || format.hasProperty(QTextFormat::ImageName);
}

QTextCharFormat RichPoemTextView::typingAttributes() const
{
    const QTextCharFormat current = textCursor().charFormat();
    return WriterTypingAttributes::preservingFormatting(isPictureFormat(current) ? QTextCharFormat() : current,
                                                        defaultTypingAttributes());
}

void RichPoemTextView::showEvent(QShowEvent* event)
{
    QTextEdit::showEvent(event);
    // A text made while the view was hidden comes in on the next turn of the event loop, when
    // the view has the size its layout gives it: the size it comes on screen with may be one
    // of long ago (as tall as the whole text the reading view showed), for which the text
    // would be laid out at once.
    if (m_madeDocument)
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                attachMadeDocument();
        });
}

// QTextEdit lays its text out anew at every resize that changes the width, also at the first
// resize after the view was hidden (which comes with no old size), and at once down to the
// view's bottom: the reading view is as tall as its whole text. A long text's new width is laid
// out as a long text that comes in, its first screen at once and the rest in steps; a width the
// text is laid out for already is kept. An editor with the keyboard keeps its caret in view.
void RichPoemTextView::resizeEvent(QResizeEvent* event)
{
    const int width = event->size().width(); // the viewport's, as the text's width
    if (!m_layout->isStepwise() || width == event->oldSize().width()) {
        QTextEdit::resizeEvent(event);
        return;
    }
    const bool newWidth = !qFuzzyCompare(document()->textWidth(), double(width));
    if (newWidth)
        document()->setTextWidth(width);
    // With the width kept, QTextEdit only sets its scroll bars.
    QResizeEvent sameWidth(event->size(), QSize(width, event->oldSize().height()));
    QTextEdit::resizeEvent(&sameWidth);
    if (newWidth && !isReadOnly() && hasFocus())
        revealSelection();
}

void RichPoemTextView::setBackdrop(Backdrop backdrop)
{
    m_backdrop = std::move(backdrop);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, bool(m_backdrop));
    viewport()->update();
}

void RichPoemTextView::paintEvent(QPaintEvent* event)
{
    if (m_backdrop) {
        QPainter painter(viewport());
        m_backdrop(painter, event->rect());
    }
    QTextEdit::paintEvent(event);
    paintSpellingMarks(event->rect());
}

// An opaque viewport would be scrolled by moving its pixels, and with them the backdrop's
// edges (a frame's rounded corners) that stay where they are: it is painted anew instead, as a
// transparent one is.
void RichPoemTextView::scrollContentsBy(int dx, int dy)
{
    if (!m_backdrop) {
        QTextEdit::scrollContentsBy(dx, dy);
        return;
    }
    viewport()->update();
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
}

void RichPoemTextView::focusInEvent(QFocusEvent* event)
{
    if (m_editable)
        s_active = this;
    QTextEdit::focusInEvent(event);
}

void RichPoemTextView::keyPressEvent(QKeyEvent* event)
{
    // A new paragraph continues the one it breaks: its alignment and spacing, and the typing
    // format. (Qt's own Return, in an empty paragraph, drops both, and only resets the format
    // when the paragraph had one: every stanza after an empty line would type, and be stored,
    // in no font at all.) A list item is left to Qt's Return, which continues the list and
    // ends it on an empty item.
    if (!isReadOnly() && event->matches(QKeySequence::InsertParagraphSeparator) && !textCursor().currentList()) {
        QTextCursor cursor = textCursor();
        const bool fromPicture = holdsPicture(cursor.block());
        const QTextCharFormat typing = typingAttributes();
        cursor.beginEditBlock();
        cursor.insertBlock(cursor.blockFormat(), typing);
        if (fromPicture) {
            // Broken out of a picture's paragraph, the part without the picture is an ordinary
            // text paragraph: not centred, no picture spacing, the typing attributes.
            for (const QTextBlock& part : {cursor.block().previous(), cursor.block()}) {
                if (holdsPicture(part))
                    continue;
                QTextCursor text(part);
                text.setBlockFormat(QTextBlockFormat());
                text.setBlockCharFormat(typing);
            }
        }
        cursor.endEditBlock();
        setTextCursor(cursor);
        ensureCursorVisible();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

bool RichPoemTextView::holdsPicture(const QTextBlock& block)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isImageFormat())
            return true;
    }
    return false;
}

std::optional<int> RichPoemTextView::caretMarginTarget(const QRect& caret, int visibleTop, int visibleHeight, int documentHeight)
{
    const double margin = std::clamp(0.28 * visibleHeight, 96.0, 160.0);
    double target;
    if (caret.top() + caret.height() > visibleTop + visibleHeight - margin)
        target = caret.top() + caret.height() - visibleHeight + margin;
    else if (caret.top() < visibleTop + 48)
        target = caret.top() - 48;
    else
        return std::nullopt;
    target = std::clamp(target, 0.0, double(std::max(0, documentHeight - visibleHeight)));
    return int(std::lround(target));
}

void RichPoemTextView::revealSelection()
{
    const int location = textCursor().position();
    QTimer::singleShot(0, this, [this, location] {
        QTextDocument* doc = document();
        if (!doc || !doc->documentLayout())
            return;
        // A caret beyond the part of a long text laid out so far (a jump to its end) has its
        // place once the text up to it is laid out.
        m_layout->layOutUpTo(std::min(location, doc->characterCount() - 1));
        QTextCursor cursor(doc);
        cursor.setPosition(std::min(location, doc->characterCount() - 1));
        // In the coordinates of the document as seen: the part of the view beyond its edges
        // (a narrower inset) is left out.
        QScrollBar* bar = verticalScrollBar();
        const QRect visible = visibleArea();
        const int hidden = visible.top();
        const QRect caret = cursorRect(cursor).translated(0, bar->value() - hidden);
        const int visibleHeight = visible.height();
        const int documentHeight = bar->maximum() + bar->pageStep() - (viewport()->height() - visibleHeight);
        if (const std::optional<int> target = caretMarginTarget(caret, bar->value(), visibleHeight, documentHeight))
            bar->setValue(std::min(*target, bar->maximum()));
    });
}

double RichPoemTextView::maximumPictureWidth() const
{
    return std::max(std::min(double(visibleArea().width()) - 64, 780.0), 240.0);
}

bool RichPoemTextView::insertPictureData(const QByteArray& bytes, const QString& typeIdentifier)
{
    return RichTextCommands::insertPictureBytes(bytes, typeIdentifier, *this);
}
