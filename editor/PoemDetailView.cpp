#include "editor/PoemDetailView.h"

#include "app/AppTheme.h"
#include "app/BackgroundTask.h"
#include "app/L10n.h"
#include "app/Poem.h"
#include "editor/EditorKeys.h"
#include "editor/WritingStats.h"
#include "editor/WritingStatsBar.h"
#include "platform/Clock.h"
#include "widgets/RoundedPanel.h"
#include "widgets/StyledLabel.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QColor writerBackground()
{
    return QColor(31, 29, 25);
}

} // namespace

PoemDetailView::PoemDetailView(const Inputs& inputs, QWidget* parent)
    : PoemDetailPane(parent)
    , m_inputs(inputs)
    , m_session(new PoemEditSession(inputs.poem, inputs.poem ? inputs.poem->managedObjectContext() : nullptr,
                                    &quill::Clock::nowUtc, this))
    , m_textHighlight(inputs.textHighlight)
    , m_tools({.window = this,
               .poem = [this] { return poem(); },
               .isEditing = [this] { return m_isEditing; },
               .editor = [this] { return m_editor; },
               .stampAndSave =
                   [this] {
                       std::optional<QString> failure = m_session->stampAndSave();
                       m_stampRefused = failure.has_value();
                       return failure;
                   },
               .setStatus =
                   [this](const QString& s) {
                       const bool refused = std::exchange(m_stampRefused, false);
                       setImportStatus(s);
                       m_statusWaitsForWrite = refused;
                   }})
    , m_exportActions(
          {.window = this, .poem = [this] { return poem(); }, .setStatus = [this](const QString& s) { setImportStatus(s); }})
    , m_printActions(
          {.window = this, .poem = [this] { return poem(); }, .setStatus = [this](const QString& s) { setImportStatus(s); }})
    , m_importAction(
          {.window = this,
           .poem = [this] { return poem(); },
           .setStatus = [this](const QString& s) { setImportStatus(s); },
           .setEditing = [this](bool editing) { setEditing(editing); },
           .onTextImportUndoChanged =
               [this] {
                   if (m_inputs.onTextImportUndoChanged)
                       m_inputs.onTextImportUndoChanged();
               },
           .onPoemChanged =
               [this] {
                   if (m_inputs.onPoemChanged)
                       m_inputs.onPoemChanged();
               },
           .readingChanged =
               [this] {
                   applyModes();
                   // The import's end (or its cancellation) with the status it showed.
                   if (!m_importAction.isReading() && m_inputs.onTextImportEnded)
                       m_inputs.onTextImportEnded(m_importStatus.value_or(QString()));
               },
           .isEditing = [this] { return m_isEditing; },
           .writeText = [this](const QString& text,
                               const std::optional<QByteArray>& richText) { return m_session->replaceText(text, richText); }})
{
    setObjectName(QStringLiteral("poemDetailView"));
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    // A click on a toolbar, header or find-bar button (which take no focus) would otherwise hand
    // the focus to the scroll area and take it from the editor.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    root->addWidget(m_scroll);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    m_scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false); // the pane paints its own background
    m_column = new QWidget(m_content);
    m_column->setObjectName(QStringLiteral("detailColumn"));
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);

    buildHeader();
    // Escape stops a file being read for the text, else closes the find bar, or else ends
    // writing ("Fertig") while writer mode is on.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_importAction.isReading() || m_editor->isChangingInParts()) {
            cancelIncomingText();
        } else if (findReplaceBar()) {
            findReplaceBar()->closeButton()->click();
            m_editor->setFocus(Qt::ShortcutFocusReason);
        } else if (m_isFocusMode) {
            finishWriting();
        }
    });
    // Ctrl+F opens the find bar while editing, or takes the focus back to its field.
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        if (!m_isEditing)
            return;
        if (findReplaceBar())
            findReplaceBar()->findField()->setFocus(Qt::ShortcutFocusReason);
        else
            m_findReplace->toggle();
    });
    m_meta = new PoemMetaPanel(m_session, m_column);
    buildTextPanel();
    EditorKeys::install(m_editor, [](RichTextCommand::Kind kind) { RichPoemTextView::send(RichTextCommand::simple(kind)); });
    EditorKeys::install(m_notesPanel->editor());
    m_columnLayout->addWidget(m_header);
    m_columnLayout->addWidget(m_meta);
    m_columnLayout->addWidget(m_textPanel, 1);
    m_bottomSpace = new QWidget(m_column);
    m_bottomSpace->setMinimumHeight(24);
    m_columnLayout->addWidget(m_bottomSpace);

    connectSession();
    registerWithContext();
    refreshMetadata();
    m_notesPanel->showNotes();
    refreshStats();
    applyModes();
    retranslate();
    connect(&L10n::languageNotifier(), &L10n::LanguageNotifier::languageChanged, this, &PoemDetailView::languageChanged);
}

PoemDetailView::~PoemDetailView()
{
    // Nothing the session or the editor reports reaches a pane that is being taken down. What
    // the poet asked for in the text still goes in, and is written.
    m_session->disconnect(this);
    m_editor->disconnect(this);
    m_editor->finishLongChange();
}

PoemDetailPane::Factory PoemDetailPane::factory()
{
    return [](const Inputs& inputs, QWidget* parent) -> PoemDetailPane* { return new PoemDetailView(inputs, parent); };
}

Poem* PoemDetailView::poem() const
{
    return m_session->poem();
}

QString PoemDetailView::textImportReading() const
{
    return m_importAction.isReading() ? m_importAction.readingFileName() : QString();
}

// ---- the poem ---------------------------------------------------------------------------------

void PoemDetailView::connectSession()
{
    connect(m_session, &PoemEditSession::saved, this, &PoemDetailView::showSaveStatus);
    connect(m_session, &PoemEditSession::failed, this, &PoemDetailView::showSaveStatus);
    connect(m_session, &PoemEditSession::saveStatusChanged, this, &PoemDetailView::showSaveStatus);
    connect(m_session, &PoemEditSession::changedHere, this, &PoemDetailView::refreshAfterOwnEdit);
    connect(m_session, &PoemEditSession::listValuesChanged, this, [this] {
        if (m_inputs.onPoemChanged)
            m_inputs.onPoemChanged();
    });
    connect(m_session, &PoemEditSession::changedElsewhere, this, &PoemDetailView::poemDidChange);
}

void PoemDetailView::registerWithContext()
{
    ManagedObjectContext* context = m_session->context();
    if (!context || context == m_registeredContext)
        return;
    m_registeredContext = context;
    context->registerEditor(this, [editor = QPointer<RichPoemTextView>(m_editor)] {
        if (editor)
            editor->finishLongChange();
        return true;
    });
    context->registerTextEditor(this, [this](const Poem* changed) {
        if (changed == poem() && !m_readingOwnText && !m_session->isChanging())
            m_editor->finishLongChange();
    });
    // Taken back under the poet's eyes: a text written here that the poem no longer holds is
    // not dropped unsaid.
    connect(context, &ManagedObjectContext::textTakenBack, this, [this](Poem* changed) {
        if (changed == poem() && m_isEditing
            && RichPoemTextView::storedPlainText(*m_editor->document()) != changed->text().value_or(QString()))
            setImportStatus(L10n::localized(QStringLiteral("Änderungen am Text wurden zurückgenommen.")));
    });
}

void PoemDetailView::showPoem(Poem* poem, bool startInWriterMode)
{
    // The change going on in the text, and the keys typed meanwhile, belong to the poem shown so
    // far: they go in and are written before it goes.
    m_editor->finishLongChange();
    const bool otherPoem = poem != this->poem();
    const QString readCancelled = L10n::localized(QStringLiteral("Textimport abgebrochen: anderes Gedicht gewählt"));
    if (otherPoem && m_importAction.isReading())
        m_readCancelledFor = m_importAction.readingPoem();
    m_session->setPoem(poem, poem ? poem->managedObjectContext() : nullptr);
    registerWithContext();
    // The status line spoke of the poem shown before.
    m_importStatus.reset();
    m_statusWaitsForWrite = false;
    // A file read for the poem shown before is not read on for this one.
    if (otherPoem)
        m_importAction.cancelReading(readCancelled);
    // Back at the poem whose read was cancelled: it says so.
    if (otherPoem && poem && poem == m_readCancelledFor) {
        m_importStatus = readCancelled;
        m_readCancelledFor = nullptr;
    }
    // Another poem (also a copy with the same bytes): a fresh text and a fresh undo history. What
    // was typed into the poem shown before may have been changed meanwhile when it is shown again.
    if (otherPoem)
        m_storedRichText->textChangedOtherwise();
    m_editor->reload();
    // The reading view follows when it is shown (its load finds the other poem's values).
    if (!m_isEditing)
        m_reader->reload();
    refreshMetadata();
    m_notesPanel->showNotes();
    refreshStats();
    applyModes();
    if (startInWriterMode) {
        if (m_onScreen)
            startWriting();
        else
            m_inputs.startInWriterMode = true; // read when the pane comes on screen
    }
}

void PoemDetailView::editText()
{
    setEditing(true);
    m_editor->setFocus(Qt::OtherFocusReason);
}

void PoemDetailView::takeKeyboard()
{
    if (m_isEditing)
        focusEditor();
    else if (QToolButton* back = m_header->backButton(); back && back->isVisible()) {
        back->setFocus(Qt::OtherFocusReason);
        m_scroll->ensureWidgetVisible(back);
    } else
        setFocus(Qt::OtherFocusReason);
}

void PoemDetailView::setTextHighlight(const QString& text)
{
    if (m_textHighlight == text)
        return;
    m_textHighlight = text;
    m_reader->applyInputs(false, m_textHighlight, RichPoemTextView::EditorAppearance::standard);
    relayout();
}

void PoemDetailView::poemDidChange()
{
    // Changed elsewhere: the text typed here last is no longer what the poem holds.
    m_storedRichText->textChangedOtherwise();
    refreshMetadata();
    m_notesPanel->showNotes();
    refreshTextViews();
}

void PoemDetailView::refreshStats()
{
    const QString text = poem() ? poem()->text().value_or(QString()) : QString();
    ++m_statsAsked;
    if (text.size() < countedAsideCharacters) {
        m_statsWaiting.clear();
        showStats(WritingStats(text));
        return;
    }
    // Another poem's counts never stand over this one's: until its own are in, the badges show
    // none.
    if (m_countedPoem != poem()) {
        m_countedPoem = poem();
        m_textLines = 0;
        m_stats->showUncounted();
        m_footerStats->showUncounted();
    }
    m_statsWaiting = text;
    if (!m_statsCounting)
        countStatsAside();
}

// One count at a time: a text asked for while one runs is counted when it comes back (the text
// asked for last, as each ask replaces the one waiting).
void PoemDetailView::countStatsAside()
{
    m_statsCounting = true;
    const quint64 asked = m_statsAsked;
    quill::runInBackground(
        this, [text = std::exchange(m_statsWaiting, QString())] { return WritingStats(text); },
        [this, asked](const WritingStats& stats) {
            m_statsCounting = false;
            if (asked != m_statsAsked) {
                if (!m_statsWaiting.isNull())
                    countStatsAside();
                return;
            }
            // The reading layout, laid out before the lines were counted, takes their number.
            const int linesBefore = m_textLines;
            showStats(stats);
            if (!m_isEditing
                && PoemDetailLayout::readerMinHeight(m_isFocusMode, linesBefore)
                    != PoemDetailLayout::readerMinHeight(m_isFocusMode, m_textLines))
                relayout();
        });
}

void PoemDetailView::showStats(const WritingStats& stats)
{
    m_countedPoem = poem();
    m_textLines = stats.lines;
    m_stats->setStats(stats);
    m_footerStats->setStats(stats);
}

void PoemDetailView::refreshAfterOwnEdit()
{
    // The controls show what the user did already; what else shows the poem follows.
    if (!poem())
        return;
    refreshStats();
    m_header->setTitle(poem()->title().value_or(QString()));
    m_meta->showOwnEdit();
    if (!m_isEditing) {
        m_reader->load();
        relayout();
    }
}

void PoemDetailView::refreshTextViews()
{
    refreshStats();
    m_editor->load();
    if (!m_isEditing) {
        m_reader->load();
        relayout();
    }
}

void PoemDetailView::refreshMetadata()
{
    if (!poem())
        return;
    m_header->setTitle(poem()->title().value_or(QString()));
    m_meta->showValues();
}

// ---- saving -----------------------------------------------------------------------------------

void PoemDetailView::showSaveStatus()
{
    m_saveStatusLabel->setText(m_session->saveStatus());
    // A picture the store refused is written now (saved again by the context): its message goes.
    if (m_statusWaitsForWrite && m_session->isSaved())
        setImportStatus(std::nullopt);
}

// ---- modes ------------------------------------------------------------------------------------

void PoemDetailView::setEditing(bool editing)
{
    if (m_isEditing == editing)
        return;
    m_isEditing = editing;
    if (editing) {
        m_meta->refreshCategories();
        focusEditor();
    } else {
        focusReaderIfFocusInside();
    }
    applyModes();
}

void PoemDetailView::setFocusMode(bool on)
{
    if (m_isFocusMode == on)
        return;
    const bool titleHadFocus = m_meta->titleField()->hasFocus() || m_header->writerTitleField()->hasFocus();
    m_isFocusMode = on;
    if (on) {
        m_isEditing = true;
        m_meta->refreshCategories();
        focusEditor();
    } else if (m_isEditing && QApplication::focusWidget() && isAncestorOf(QApplication::focusWidget())) {
        focusEditor(); // the writer bar's title field goes away
    }
    applyModes();
    if (on && titleHadFocus)
        m_header->writerTitleField()->setFocus(Qt::OtherFocusReason);
    if (m_onScreen && m_inputs.onWriterModeChanged)
        m_inputs.onWriterModeChanged(on);
}

// A poem just made: writer mode and editing on, the keyboard in the title of the writer bar.
void PoemDetailView::startWriting()
{
    m_isFocusMode = true;
    m_isEditing = true;
    m_meta->refreshCategories();
    focusEditor();
    applyModes();
    m_header->writerTitleField()->setFocus(Qt::OtherFocusReason);
    if (m_inputs.onWriterModeChanged)
        m_inputs.onWriterModeChanged(true);
}

// The keyboard goes to the editor before the layout changes: a view that is hidden while it
// has the focus would pass it on to the next field in the tab order (a title field that then
// selects its whole text, for one).
void PoemDetailView::focusEditor()
{
    if (!isVisible())
        return; // a pane off screen hands out no focus (a hidden focus widget would take keys)
    leaveReadingView();
    m_editorRow->setVisible(true);
    m_editor->setFocus(Qt::OtherFocusReason);
}

// The reading view goes and the column takes the pane's height before the editor comes on
// screen in the column. Left as they were, the column would keep the height of the whole text
// (the reading view's) and the editor would lay all of it out at once for a view as tall; a
// reading view resized in the narrower column would as well.
void PoemDetailView::leaveReadingView()
{
    if (m_readerFrame->isVisible()) {
        // Hidden with the keyboard, it would pass the keyboard on to the next field.
        if (m_reader->hasFocus())
            m_reader->clearFocus();
        m_readerFrame->setVisible(false);
        // The column is measured without it now, not on the layouts' next events: measured with
        // it, the column would stay as tall as the whole text, and so would the editor in it.
        m_textPanel->layout()->activate();
    }
    fitColumnToPane();
}

// Leaving editing: the keyboard, when it is in the pane, goes to the read-only view, never on
// to a field that would take typing. It leaves the editor first (hidden with the keyboard, the
// editor would pass it on to the next field), and the editor goes before the reading view
// comes: the column then takes the reading width without the editor in it.
void PoemDetailView::focusReaderIfFocusInside()
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused))
        return;
    focused->clearFocus();
    m_editorRow->setVisible(false);
    showReadingView();
    m_reader->setFocus(Qt::OtherFocusReason);
}

// The reading view comes back into the column once the column has its reading width: shown in
// the editing column (which has no scroll bar), it would lay its whole text out anew for that
// width, and then again for its own.
void PoemDetailView::showReadingView()
{
    if (!m_readerFrame->isHidden())
        return;
    QRect column = m_column->geometry();
    column.setWidth(readingColumnWidth(PoemDetailLayout::sizesFor(width(), height(), m_isFocusMode), m_readingScrolls));
    m_column->setGeometry(column);
    m_readerFrame->setVisible(true);
}

void PoemDetailView::setImportStatus(const std::optional<QString>& status)
{
    m_importStatus = status;
    m_statusWaitsForWrite = false;
    applyModes();
}

void PoemDetailView::setWriterToolbarHidden(bool hidden)
{
    m_isWriterToolbarHidden = hidden;
    m_header->setWriterPanels(m_isWriterNotesVisible, m_isWriterToolbarHidden);
    applyModes();
}

void PoemDetailView::setWriterNotesVisible(bool visible)
{
    m_isWriterNotesVisible = visible;
    m_header->setWriterPanels(m_isWriterNotesVisible, m_isWriterToolbarHidden);
    applyModes();
}

void PoemDetailView::backToList()
{
    // What goes on in the text goes in where the poet has it, before the caret goes to the start.
    m_editor->finishLongChange();
    // The pane is left, and a poem shown again is loaded afresh: the editor need not keep its
    // caret or its place. Kept at the end of a long text, the text would be laid out again down
    // to there for the column's new width (for the place, and for the caret's repaint when the
    // keyboard leaves the pane) before the list comes back, holding the window for seconds.
    m_editor->setTextCursor(QTextCursor(m_editor->document()));
    m_editor->verticalScrollBar()->setValue(0);
    setFocusMode(false);
    if (m_inputs.onBackToList)
        m_inputs.onBackToList();
}

void PoemDetailView::finishWriting()
{
    setEditing(false);
    setFocusMode(false);
}

void PoemDetailView::applyModes()
{
    const bool editing = m_isEditing;
    const bool writer = m_isFocusMode;
    m_header->setEditing(editing);

    // Metadata: the editing or the reading form of each control.
    m_meta->setVisible(!writer);
    m_meta->setEditing(editing);

    // Text panel rows.
    m_headingRow->setVisible(!writer);
    m_readingLabel->setVisible(!editing);
    m_importStatusLabel->setVisible(m_importStatus.has_value());
    m_importStatusLabel->setText(m_importStatus.value_or(QString()));
    const QColor statusColor = writer ? AppTheme::withAlpha(AppTheme::paperText(), 0.72) : AppTheme::libraryMutedText();
    StyledLabel::setTextColor(m_importStatusLabel, statusColor);
    // While a file is read for the text, the text takes no edits: what it gets is replaced.
    const bool reading = m_importAction.isReading();
    showReadingLine();
    m_findBarSlot->setVisible(editing && m_findReplace->isShown());
    m_findReplace->setWriterMode(writer);
    m_stats->setVisible(!writer);
    if (editing)
        leaveReadingView();
    m_editorRow->setVisible(editing);
    m_notesPanel->setVisible(editing && writer && m_isWriterNotesVisible);
    m_footer->setVisible(editing && writer);
    if (!editing)
        showReadingView();
    m_bottomSpace->setVisible(!editing);

    m_editor->applyInputs(!reading, QString(),
                          writer ? RichPoemTextView::EditorAppearance::paper : RichPoemTextView::EditorAppearance::standard);
    // Kept hidden while the poem is read, or locked, the editor is no editor the commands
    // could act on.
    if (!editing || reading)
        m_editor->resignActiveEditor();
    if (writer)
        m_editorFrame->setLook(
            {AppTheme::paper(), AppTheme::withAlpha(Qt::black, 0.16), 1.2, 0, AppTheme::withAlpha(Qt::black, 0.16), 10});
    else
        m_editorFrame->setLook({AppTheme::withAlpha(AppTheme::libraryCard(), 0.74),
                                AppTheme::libraryBorder(),
                                1,
                                PoemDetailLayout::panelCornerRadius,
                                {},
                                0});
    // The page's second shadow: a faint accent glow of 2 points around it.
    const int glow = writer ? 2 : 0;
    m_editorFrame->setGlow(AppTheme::withAlpha(AppTheme::accent(), 0.07), glow);
    m_editorFrame->layout()->setContentsMargins(1 + glow, 1 + glow, 1 + glow, (writer ? 11 : 1) + glow);
    // Outside writer mode the minimal toolbar stands on the dark pane (the full toolbar always
    // does), and the reading line's button always does (see showReadingLine()).
    const QPalette controls = writer ? QPalette() : PoemDetailLayout::libraryControlPalette(palette());
    m_minimalToolbar->setPalette(controls);
    m_importCancelButton->setPalette(PoemDetailLayout::libraryControlPalette(palette()));
    if (!editing)
        m_reader->load();
    relayout();
    update();
}

// The line above the text while a file is read for it, or a large paste goes on.
void PoemDetailView::showReadingLine()
{
    const bool reading = m_importAction.isReading();
    const bool changing = m_editor->isChangingInParts();
    m_importReadingRow->setVisible(reading || changing);
    if (reading)
        m_importReadingLabel->setText(L10n::localized(QStringLiteral("Lese Text aus „%@“…"))
                                          .replace(QStringLiteral("%@"), m_importAction.readingFileName()));
    else if (changing)
        m_importReadingLabel->setText(m_editor->isPasting() ? L10n::localized(QStringLiteral("Text wird eingefügt…"))
                                                            : L10n::localized(QStringLiteral("Text wird geändert…")));
    // The line reads as on the library's dark pane in both modes: in writer mode it brings a dark
    // band of its own, as it may stand on the page's light backdrop or on the dark band at the
    // top, whichever the column scrolls it over.
    StyledLabel::setTextColor(m_importReadingLabel, AppTheme::libraryMutedText());
    QPalette band = m_importReadingRow->palette();
    band.setColor(QPalette::Window, writerBackground());
    m_importReadingRow->setPalette(band);
    m_importReadingRow->setAutoFillBackground(m_isFocusMode);
    m_importReadingRow->layout()->setContentsMargins(m_isFocusMode ? QMargins(10, 4, 10, 4) : QMargins());
}

void PoemDetailView::cancelIncomingText()
{
    const bool hadFocus = m_importCancelButton->hasFocus();
    if (m_editor->isChangingInParts())
        m_editor->cancelPaste();
    else
        m_importAction.cancelReading(
            L10n::localized(QStringLiteral("Textimport abgebrochen. Vorhandener Text bleibt unverändert.")));
    // The button goes with the reading line: the keyboard goes back to the text.
    if (hadFocus)
        (m_isEditing ? static_cast<QWidget*>(m_editor) : m_reader)->setFocus(Qt::OtherFocusReason);
}

void PoemDetailView::retranslate()
{
    const auto text = [](const char* german) { return L10n::localized(QString::fromUtf8(german)); };
    m_poemHeading->setText(text("Gedicht"));
    m_readingLabel->setText(text("Lesemodus"));
    m_editor->setAccessibleName(text("Gedichttext"));
    m_reader->setAccessibleName(text("Gedichttext (nur lesen)"));
    m_importCancelButton->setText(text("Abbrechen"));
}

void PoemDetailView::languageChanged()
{
    m_header->retranslate();
    for (FormattingToolbar* bar : {m_fullToolbar, m_compactToolbar, m_minimalToolbar})
        bar->retranslate();
    m_findReplace->retranslate();
    m_stats->retranslate();
    m_footerStats->retranslate();
    m_meta->retranslate();
    m_notesPanel->retranslate();
    retranslate();
    // The texts that stand for the poem's values and the pane's state.
    m_meta->showValues();
    if (poem())
        m_header->setTitle(poem()->title().value_or(QString()));
    showReadingLine();
    showSaveStatus();
    relayout();
}

// ---- events -----------------------------------------------------------------------------------

void PoemDetailView::showEvent(QShowEvent* event)
{
    PoemDetailPane::showEvent(event);
    if (event->spontaneous() || m_onScreen)
        return;
    m_onScreen = true;
    if (m_inputs.startInWriterMode) {
        startWriting();
    } else {
        setEditing(false);
    }
    relayout();
}

void PoemDetailView::hideEvent(QHideEvent* event)
{
    PoemDetailPane::hideEvent(event);
    if (event->spontaneous() || !m_onScreen)
        return;
    m_onScreen = false;
    // The pane is closed: the change going on in the text goes in whole, and a file read for
    // its poem is not read on. Its own status line goes with it, so the window's says so.
    m_editor->finishLongChange();
    if (m_importAction.isReading()) {
        const QString status = L10n::localized(QStringLiteral("Textimport abgebrochen: Gedicht geschlossen"));
        m_importAction.cancelReading(status);
        if (m_inputs.onStatus)
            m_inputs.onStatus(status);
    }
    if (m_inputs.onWriterModeChanged)
        m_inputs.onWriterModeChanged(false);
}

void PoemDetailView::resizeEvent(QResizeEvent* event)
{
    PoemDetailPane::resizeEvent(event);
    relayout();
}

bool PoemDetailView::event(QEvent* event)
{
    // Back from the settings window: categories added or renamed there show in the menu.
    if (event->type() == QEvent::WindowActivate && m_isEditing)
        m_meta->refreshCategories();
    return PoemDetailPane::event(event);
}

bool PoemDetailView::focusNextPrevChild(bool next)
{
    // A part of the pane hidden while it holds the keyboard (the notes, a toolbar, the find bar,
    // a form of the header bar) hands it to the text, never on along the tab chain to the next
    // field, which would take it with its whole content selected.
    QWidget* focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused) && !focused->isVisible()) {
        RichPoemTextView* text = m_isEditing ? m_editor : m_reader;
        if (text->isVisible()) {
            text->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return PoemDetailPane::focusNextPrevChild(next);
}

// The reading view shows the whole text and never scrolls itself: the keys that would scroll it
// (after a click into the text) scroll the pane, as they do from the pane's other parts.
bool PoemDetailView::eventFilter(QObject* watched, QEvent* event)
{
    // The text taking the keyboard on a pane that scrolls: its caret's line comes into view.
    if (watched == m_editor && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, this, &PoemDetailView::followCaret);
    if (watched == m_reader && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        QScrollBar* bar = m_scroll->verticalScrollBar();
        const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
        QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
        switch (key->key()) {
        case Qt::Key_PageDown:
        case Qt::Key_Space:
            action = QAbstractSlider::SliderPageStepAdd;
            break;
        case Qt::Key_PageUp:
            action = QAbstractSlider::SliderPageStepSub;
            break;
        case Qt::Key_Down:
            action = QAbstractSlider::SliderSingleStepAdd;
            break;
        case Qt::Key_Up:
            action = QAbstractSlider::SliderSingleStepSub;
            break;
        case Qt::Key_Home:
            action = QAbstractSlider::SliderToMinimum;
            break;
        case Qt::Key_End:
            action = QAbstractSlider::SliderToMaximum;
            break;
        default:
            break;
        }
        if (plain && action != QAbstractSlider::SliderNoAction) {
            bar->triggerAction(action);
            return true;
        }
    }
    return PoemDetailPane::eventFilter(watched, event);
}

void PoemDetailView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBackground(painter);
}

void PoemDetailView::paintBackground(QPainter& painter) const
{
    if (!m_isFocusMode) {
        painter.fillRect(rect(), AppTheme::libraryBlack());
        return;
    }
    painter.fillRect(rect(), writerBackground());
    painter.fillRect(QRect(m_writerStripWidth, 0, std::max(0, width() - m_writerStripWidth), height()),
                     AppTheme::paperBackdrop());
    painter.fillRect(QRect(0, 0, width(), 78), writerBackground());
}

void PoemDetailView::paintBehindEditor(QPainter& painter, const QRect& area) const
{
    // The widgets between the pane and the frame, and the editor itself, paint nothing.
    const QWidget* viewport = m_editor->viewport();
    const QPoint inPane = viewport->mapTo(this, QPoint(0, 0));
    const QPoint inFrame = viewport->mapTo(m_editorFrame, QPoint(0, 0));
    const auto paintBoth = [&](QPainter& onto) {
        onto.save();
        onto.translate(-inPane);
        paintBackground(onto);
        onto.restore();
        onto.save();
        onto.translate(-inFrame);
        m_editorFrame->paintShape(onto);
        onto.restore();
    };
    // Between the frame's rounded corners each column is one colour from top to bottom, as long
    // as what shows through the fill is (the pane outside writer mode; in it the page's fill is
    // opaque): one row painted as the rest is, repeated.
    QRegion rest(area);
    const QRect band = m_editorFrame->flatInterior().translated(-inFrame);
    const QRect rows = QRect(area.left(), band.top(), area.width(), band.height()).intersected(area);
    if (!rows.isEmpty() && (!m_isFocusMode || m_editorFrame->look().fill.alpha() == 255)) {
        QImage row(rows.width(), 1, QImage::Format_ARGB32_Premultiplied);
        QPainter sample(&row);
        sample.translate(-rows.topLeft());
        paintBoth(sample);
        sample.end();
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (int y = rows.top(); y <= rows.bottom(); ++y)
            painter.drawImage(rows.left(), y, row);
        painter.restore();
        rest -= rows;
    }
    if (rest.isEmpty())
        return;
    painter.save();
    painter.setClipRegion(rest, Qt::IntersectClip);
    paintBoth(painter);
    painter.restore();
}

// ---- toolbars and find bar -----------------------------------------------------------------

FormattingToolbar* PoemDetailView::formattingToolbar() const
{
    using Toolbar = PoemDetailLayout::Toolbar;
    switch (m_toolbar) {
    case Toolbar::full:
        return m_fullToolbar;
    case Toolbar::compact:
        return m_compactToolbar;
    case Toolbar::minimal:
        return m_minimalToolbar;
    case Toolbar::none:
        break;
    }
    return nullptr;
}
