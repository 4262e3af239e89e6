#include "editor/PoemDetailView.h"

#include "app/AppPreferences.h"
#include "app/AppTheme.h"
#include "app/L10n.h"
#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "app/ShownText.h"
#include "app/TitleKey.h"
#include "editor/EditorFonts.h"
#include "editor/EditorKeys.h"
#include "editor/RichTextCommands.h"
#include "editor/RoundedPanel.h"
#include "editor/WritingStats.h"
#include "editor/WritingStatsBar.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/LocalizedCompare.h"
#include "platform/PanelService.h"
#include "platform/Workspace.h"
#include "platform/SymbolIcons.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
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
#include <cmath>
#include <initializer_list>
#include <limits>

namespace {

QColor writerBackground()
{
    return QColor(31, 29, 25);
}

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Titles, categories and file names are shown as typed, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

// The palette of the controls that stand on the dark card or pane (fields, menus, toolbar
// buttons): the library's own colours instead of the bright boxes of the default palette.
QPalette libraryControlPalette(QPalette p)
{
    p.setColor(QPalette::Window, AppTheme::libraryCard());
    p.setColor(QPalette::WindowText, AppTheme::libraryText());
    p.setColor(QPalette::Base, AppTheme::libraryBlack());
    p.setColor(QPalette::AlternateBase, AppTheme::libraryCard());
    p.setColor(QPalette::Text, AppTheme::libraryText());
    p.setColor(QPalette::PlaceholderText, AppTheme::libraryMutedText());
    p.setColor(QPalette::Button, AppTheme::libraryCard());
    p.setColor(QPalette::ButtonText, AppTheme::libraryText());
    p.setColor(QPalette::Highlight, AppTheme::accent());
    p.setColor(QPalette::HighlightedText, AppTheme::libraryBlack());
    p.setColor(QPalette::Light, AppTheme::libraryBorder().lighter(130));
    p.setColor(QPalette::Midlight, AppTheme::libraryBorder());
    p.setColor(QPalette::Mid, AppTheme::libraryBorder());
    p.setColor(QPalette::Dark, AppTheme::libraryBorder().darker(160));
    p.setColor(QPalette::Shadow, AppTheme::libraryBlack());
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, AppTheme::libraryMutedText());
    return p;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

} // namespace

PoemDetailView::PoemDetailView(const Inputs& inputs, QWidget* parent)
    : PoemDetailPane(parent)
    , m_inputs(inputs)
    , m_poem(inputs.poem)
    , m_textHighlight(inputs.textHighlight)
    , m_saveStatus(L10n::localized(QStringLiteral("Gespeichert")))
    , m_exportActions({this, [this] { return m_poem.data(); }, [this](const QString& s) { setImportStatus(s); }})
    , m_printActions({this, [this] { return m_poem.data(); }, [this](const QString& s) { setImportStatus(s); }})
    , m_importAction({this, [this] { return m_poem.data(); }, [this](const QString& s) { setImportStatus(s); },
                      [this] { setEditing(false); },
                      [this] { if (m_inputs.onTextImportUndoChanged) m_inputs.onTextImportUndoChanged(); },
                      [this] { if (m_inputs.onPoemChanged) m_inputs.onPoemChanged(); }})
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
    // Escape closes the find bar, or else ends writing ("Fertig") while writer mode is on.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (findReplaceBar()) {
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
            toggleFindReplace();
    });
    buildMetaPanel();
    buildTextPanel();
    EditorKeys::install(m_editor, [](RichTextCommand::Kind kind) { RichPoemTextView::send(RichTextCommand::simple(kind)); });
    EditorKeys::install(m_notes);
    m_columnLayout->addWidget(m_header);
    m_columnLayout->addWidget(m_meta);
    m_columnLayout->addWidget(m_textPanel, 1);
    m_bottomSpace = new QWidget(m_column);
    m_bottomSpace->setMinimumHeight(24);
    m_columnLayout->addWidget(m_bottomSpace);

    m_saveRetry = new QTimer(this);
    m_saveRetry->setInterval(500);
    connect(m_saveRetry, &QTimer::timeout, this, &PoemDetailView::retrySave);

    connectPoem();
    refreshMetadata();
    refreshNotes();
    refreshStats();
    applyModes();
}

PoemDetailView::~PoemDetailView()
{
    if (m_poemConnection)
        disconnect(m_poemConnection);
}

PoemDetailPane::Factory PoemDetailView::factory()
{
    return [](const Inputs& inputs, QWidget* parent) -> PoemDetailPane* { return new PoemDetailView(inputs, parent); };
}

Poem* PoemDetailView::poem() const
{
    return m_poem.data();
}

QWidget* PoemDetailView::notesPanel() const
{
    return m_notesPanel;
}

QWidget* PoemDetailView::metaPanel() const
{
    return m_meta;
}

// ---- building ---------------------------------------------------------------------------------

void PoemDetailView::buildHeader()
{
    DetailHeaderBar::Actions actions;
    actions.back = [this] { backToList(); };
    actions.toggleEditing = [this] { setEditing(!m_isEditing); };
    actions.toggleWriterMode = [this] { setFocusMode(!m_isFocusMode); };
    actions.duplicate = [this] {
        if (m_inputs.onDuplicatePoem)
            m_inputs.onDuplicatePoem();
    };
    actions.trash = [this] {
        if (m_inputs.onDeletePoem)
            m_inputs.onDeletePoem();
    };
    actions.done = [this] { finishWriting(); };
    actions.titleEdited = [this](const QString& text) { setTitle(text); };
    actions.printPreview = [this] { openPrintPreview(); };
    actions.print = [this] { printPoem(); };
    actions.exportTxt = [this] { openExportPanel(ExportFormat::txt); };
    actions.exportDocx = [this] { openExportPanel(ExportFormat::docx); };
    actions.exportPdf = [this] { openExportPanel(ExportFormat::pdf); };
    actions.importText = [this] { openSingleTextImportPanel(); };
    actions.openRhymeSearch = [this](std::optional<RhymeProvider> provider) { openRhymeSearch(provider); };
    actions.toggleNotes = [this] { setWriterNotesVisible(!m_isWriterNotesVisible); };
    actions.toggleTools = [this] { setWriterToolbarHidden(!m_isWriterToolbarHidden); };
    actions.toggleFullScreen = [] { toggleFullScreen(); };
    m_header = new DetailHeaderBar(actions, m_column);
    m_header->setWriterPanels(m_isWriterNotesVisible, m_isWriterToolbarHidden);
}

void PoemDetailView::buildMetaPanel()
{
    m_meta = new RoundedPanel(m_column);
    m_meta->setObjectName(QStringLiteral("metaPanel"));
    m_meta->setLook({AppTheme::withAlpha(AppTheme::libraryCard(), 0.88), AppTheme::libraryBorder(), 1, panelCornerRadius, {}, 0});
    m_meta->setMaximumWidth(1180);
    m_metaLayout = new QVBoxLayout(m_meta);
    m_metaLayout->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    // Title: the field while editing, the text otherwise.
    m_titleField = new QLineEdit(m_meta);
    m_titleField->setObjectName(QStringLiteral("titleField"));
    m_titleField->setPlaceholderText(L10n::localized(QStringLiteral("Titel")));
    m_titleField->setAccessibleName(m_titleField->placeholderText());
    // A poem's title may be longer than a line edit keeps by default: never cut it.
    m_titleField->setMaxLength(std::numeric_limits<int>::max());
    connect(m_titleField, &QLineEdit::textEdited, this, &PoemDetailView::setTitle);
    m_titleLabel = makeLabel(QString(), EditorFonts::roboto(34, QFont::Medium), AppTheme::libraryText(), m_meta);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_titleLabel->setWordWrap(true);
    m_metaLayout->addWidget(m_titleField);
    m_metaLayout->addWidget(m_titleLabel);

    // Date and category.
    auto* dateControl = new QWidget(m_meta);
    auto* dateRow = new QHBoxLayout(dateControl);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->setSpacing(6);
    auto* calendar = new QLabel(dateControl);
    calendar->setPixmap(SymbolIcons::pixmap(QStringLiteral("calendar"), 16, AppTheme::gold()));
    dateRow->addWidget(calendar);
    m_dateEdit = new QDateEdit(dateControl);
    m_dateEdit->setObjectName(QStringLiteral("dateEdit"));
    m_dateEdit->setAccessibleName(L10n::localized(QStringLiteral("Datum")));
    calendar->setBuddy(m_dateEdit);
    m_dateEdit->setCalendarPopup(true);
    m_dateEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_dateEdit->setLocale(QLocale(QLocale::German, QLocale::Germany));
    connect(m_dateEdit, &QDateEdit::dateChanged, this, &PoemDetailView::datePicked);
    // A pick of the day already shown changes nothing in the field, yet a poem without a date
    // stores it.
    connect(m_dateEdit->calendarWidget(), &QCalendarWidget::clicked, this, &PoemDetailView::datePicked);
    connect(m_dateEdit->calendarWidget(), &QCalendarWidget::activated, this, &PoemDetailView::datePicked);
    dateRow->addWidget(m_dateEdit);
    m_dateLabel = makeLabel(QString(), EditorFonts::roboto(14), AppTheme::libraryMutedText(), dateControl);
    m_dateLabel->setObjectName(QStringLiteral("dateLabel"));
    m_dateLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dateRow->addWidget(m_dateLabel);

    auto* categoryControl = new QWidget(m_meta);
    auto* categoryRow = new QHBoxLayout(categoryControl);
    categoryRow->setContentsMargins(0, 0, 0, 0);
    categoryRow->setSpacing(8);
    auto* tag = new QLabel(categoryControl);
    tag->setPixmap(SymbolIcons::pixmap(QStringLiteral("tag"), 16, AppTheme::gold()));
    categoryRow->addWidget(tag);
    m_categoryMenu = new QComboBox(categoryControl);
    m_categoryMenu->setObjectName(QStringLiteral("categoryMenu"));
    m_categoryMenu->setAccessibleName(L10n::localized(QStringLiteral("Kategorie")));
    tag->setBuddy(m_categoryMenu);
    m_categoryMenu->setMinimumWidth(120);
    m_categoryMenu->setMaximumWidth(360);
    m_categoryMenu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(m_categoryMenu, &QComboBox::activated, this, &PoemDetailView::categoryPicked);
    // The names are kept in the settings window: the menu reads them again before each use.
    m_categoryMenu->installEventFilter(this);
    categoryRow->addWidget(m_categoryMenu);
    m_categoryLabel = makeLabel(QString(), EditorFonts::roboto(14), AppTheme::libraryMutedText(), categoryControl);
    m_categoryLabel->setObjectName(QStringLiteral("categoryLabel"));
    m_categoryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    categoryRow->addWidget(m_categoryLabel);

    m_dateCategoryRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_dateCategoryRow->addWidget(dateControl, 0, Qt::AlignLeft);
    m_dateCategoryRow->addStretch(1);
    m_dateCategoryRow->addWidget(categoryControl, 0, Qt::AlignLeft);
    m_metaLayout->addLayout(m_dateCategoryRow);

    // Flags.
    auto* flags = new QHBoxLayout;
    flags->setSpacing(14);
    m_published = new QCheckBox(L10n::localized(QStringLiteral("Veröffentlicht")), m_meta);
    m_published->setObjectName(QStringLiteral("publishedBox"));
    m_podcast = new QCheckBox(L10n::localized(QStringLiteral("Podcast")), m_meta);
    m_podcast->setObjectName(QStringLiteral("podcastBox"));
    for (QCheckBox* box : {m_published, m_podcast}) {
        box->setPalette(libraryControlPalette(box->palette()));
        box->setFont(EditorFonts::roboto(13));
        setTextColor(box, AppTheme::libraryMutedText());
        flags->addWidget(box);
    }
    flags->addStretch(1);
    connect(m_published, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_poem)
            return;
        m_poem->setIsPublished(on);
        touchAndSave(true);
        refreshFlags();
    });
    connect(m_podcast, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_poem)
            return;
        m_poem->setInPodcast(on);
        touchAndSave(true);
        refreshFlags();
    });
    m_metaLayout->addLayout(flags);

    for (QWidget* control : std::initializer_list<QWidget*>{m_titleField, m_dateEdit, m_categoryMenu})
        control->setPalette(libraryControlPalette(control->palette()));
}

RichPoemTextView::Bindings PoemDetailView::editorBindings(bool writable)
{
    RichPoemTextView::Bindings bindings;
    bindings.richTextData = [this]() -> std::optional<QByteArray> {
        if (!m_poem)
            return std::nullopt;
        try {
            return m_poem->richTextData();
        } catch (const quill::Error&) {
            return std::nullopt;
        }
    };
    bindings.plainText = [this] { return m_poem ? m_poem->text().value_or(QString()) : QString(); };
    if (writable) {
        bindings.write = [this](const QString& plain, const QByteArray& rich) { writeText(plain, rich); };
        bindings.writeFailed = [this] { setSaveStatus(L10n::localized(QStringLiteral("Speichern fehlgeschlagen"))); };
    }
    return bindings;
}

void PoemDetailView::buildTextPanel()
{
    m_textPanel = new QWidget(m_column);
    m_textPanel->setObjectName(QStringLiteral("textPanel"));
    auto* rows = new QVBoxLayout(m_textPanel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);

    m_headingRow = new QWidget(m_textPanel);
    auto* heading = new QHBoxLayout(m_headingRow);
    heading->setContentsMargins(0, 0, 0, 0);
    heading->addWidget(makeLabel(L10n::localized(QStringLiteral("Gedicht")), EditorFonts::roboto(14, QFont::Medium),
                                 AppTheme::libraryMutedText(), m_headingRow));
    heading->addStretch(1);
    m_readingLabel = makeLabel(L10n::localized(QStringLiteral("Lesemodus")), EditorFonts::roboto(12),
                               AppTheme::libraryMutedText(), m_headingRow);
    heading->addWidget(m_readingLabel);
    rows->addWidget(m_headingRow);

    m_importStatusLabel = makeLabel(QString(), EditorFonts::roboto(12), AppTheme::libraryMutedText(), m_textPanel);
    m_importStatusLabel->setObjectName(QStringLiteral("importStatus"));
    m_importStatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    rows->addWidget(m_importStatusLabel);

    // The places of the formatting toolbar and of the find bar.
    m_toolbarSlot = new QWidget(m_textPanel);
    m_toolbarSlot->setObjectName(QStringLiteral("toolbarSlot"));
    new QVBoxLayout(m_toolbarSlot);
    m_toolbarSlot->layout()->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(m_toolbarSlot);
    m_findBarSlot = new QWidget(m_textPanel);
    m_findBarSlot->setObjectName(QStringLiteral("findBarSlot"));
    new QVBoxLayout(m_findBarSlot);
    m_findBarSlot->layout()->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(m_findBarSlot);
    buildToolbars();

    m_stats = new WritingStatsBar(m_textPanel);
    rows->addWidget(m_stats);

    // The editor (with the notes beside it in writer mode).
    m_editorRow = new QWidget(m_textPanel);
    auto* editorRow = new QHBoxLayout(m_editorRow);
    editorRow->setContentsMargins(0, 0, 0, 0);
    editorRow->setSpacing(16);
    m_editorFrame = new RoundedPanel(m_editorRow);
    m_editorFrame->setObjectName(QStringLiteral("editorFrame"));
    auto* frameLayout = new QVBoxLayout(m_editorFrame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    m_editor = new RichPoemTextView(editorBindings(true), true, QString(), RichPoemTextView::EditorAppearance::standard,
                                    m_editorFrame);
    m_editor->setObjectName(QStringLiteral("poemEditor"));
    m_editor->setAccessibleName(L10n::localized(QStringLiteral("Gedichttext")));
    frameLayout->addWidget(m_editor);
    editorRow->addWidget(m_editorFrame, 1);

    m_notesPanel = new RoundedPanel(m_editorRow);
    m_notesPanel->setObjectName(QStringLiteral("writerNotesPanel"));
    m_notesPanel->setAccessibleName(L10n::localized(QStringLiteral("Notizen zum Gedicht")));
    m_notesPanel->setLook({AppTheme::withAlpha(AppTheme::paper(), 0.94), AppTheme::withAlpha(Qt::black, 0.12), 1, 8,
                           AppTheme::withAlpha(Qt::black, 0.12), 6});
    auto* notesLayout = new QVBoxLayout(m_notesPanel);
    notesLayout->setContentsMargins(12, 12, 12, 18);
    notesLayout->setSpacing(10);
    auto* notesHeading = new QHBoxLayout;
    notesHeading->setSpacing(8);
    auto* noteIcon = new QLabel(m_notesPanel);
    noteIcon->setPixmap(SymbolIcons::pixmap(QStringLiteral("note.text"), 16, AppTheme::accent()));
    notesHeading->addWidget(noteIcon);
    notesHeading->addWidget(makeLabel(L10n::localized(QStringLiteral("Notizen")), EditorFonts::roboto(14, QFont::DemiBold),
                                      AppTheme::paperText(), m_notesPanel));
    notesHeading->addStretch(1);
    notesLayout->addLayout(notesHeading);
    // The notes editor on its own rounded sheet (radius 6, outlined), which clips its corners.
    auto* notesFrame = new RoundedPanel(m_notesPanel);
    notesFrame->setObjectName(QStringLiteral("notesEditorFrame"));
    notesFrame->setLook({AppTheme::withAlpha(AppTheme::paper(), 0.76), AppTheme::withAlpha(Qt::black, 0.1), 1, 6, {}, 0});
    auto* notesFrameLayout = new QVBoxLayout(notesFrame);
    notesFrameLayout->setContentsMargins(2, 2, 2, 2);
    m_notes = new QPlainTextEdit(notesFrame);
    m_notes->setObjectName(QStringLiteral("notesEditor"));
    m_notes->setAccessibleName(L10n::localized(QStringLiteral("Notizen zum Gedicht")));
    m_notes->setFont(EditorFonts::roboto(13));
    m_notes->setFrameShape(QFrame::NoFrame);
    m_notes->viewport()->setAutoFillBackground(false);
    QPalette notesPalette = m_notes->palette();
    notesPalette.setColor(QPalette::Text, AppTheme::paperText());
    notesPalette.setColor(QPalette::Base, Qt::transparent);
    m_notes->setPalette(notesPalette);
    notesFrameLayout->addWidget(m_notes);
    connect(m_notes->document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
        if (removed || added)
            notesEdited();
    });
    notesLayout->addWidget(notesFrame, 1);
    editorRow->addWidget(m_notesPanel);
    rows->addWidget(m_editorRow, 1);

    // Writer footer: the counts and the save status.
    m_footer = new QWidget(m_textPanel);
    auto* footer = new QVBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    m_footerStats = new WritingStatsBar(m_footer);
    m_footerStats->setWriterLook(true);
    footer->addWidget(m_footerStats);
    m_saveStatusLabel = makeLabel(m_saveStatus, EditorFonts::roboto(11.5, QFont::Medium),
                                  AppTheme::withAlpha(AppTheme::paperText(), 0.72), m_footer);
    m_saveStatusLabel->setObjectName(QStringLiteral("saveStatus"));
    m_saveStatusLabel->setAlignment(Qt::AlignRight);
    footer->addWidget(m_saveStatusLabel);
    rows->addWidget(m_footer);

    // The reading view.
    m_readerFrame = new RoundedPanel(m_textPanel);
    m_readerFrame->setLook({AppTheme::withAlpha(AppTheme::libraryCard(), 0.74), AppTheme::libraryBorder(), 1, panelCornerRadius, {}, 0});
    m_readerFrame->setMaximumWidth(1180);
    auto* readerLayout = new QVBoxLayout(m_readerFrame);
    readerLayout->setContentsMargins(1, 1, 1, 1);
    m_reader = new RichPoemTextView(editorBindings(false), false, m_textHighlight,
                                    RichPoemTextView::EditorAppearance::standard, m_readerFrame);
    m_reader->setObjectName(QStringLiteral("poemReader"));
    m_reader->setAccessibleName(L10n::localized(QStringLiteral("Gedichttext (nur lesen)")));
    m_reader->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    readerLayout->addWidget(m_reader);
    rows->addWidget(m_readerFrame);

    m_titleField->installEventFilter(this);
    m_header->writerTitleField()->installEventFilter(this);
}

// ---- the poem ---------------------------------------------------------------------------------

void PoemDetailView::connectPoem()
{
    if (m_poemConnection)
        disconnect(m_poemConnection);
    if (m_poem)
        m_poemConnection = connect(m_poem.data(), &Poem::changed, this, &PoemDetailView::poemDidChange);
}

void PoemDetailView::showPoem(Poem* poem, bool startInWriterMode)
{
    m_poem = poem;
    connectPoem();
    // The status line spoke of the poem shown before.
    m_importStatus.reset();
    // Another poem (also a copy with the same bytes): a fresh text and a fresh undo history.
    m_editor->reload();
    // The reading view follows when it is shown (its load finds the other poem's values).
    if (!m_isEditing)
        m_reader->reload();
    refreshMetadata();
    refreshNotes();
    refreshStats();
    applyModes();
    if (startInWriterMode) {
        if (m_onScreen)
            startWriting();
        else
            m_inputs.startInWriterMode = true; // read when the pane comes on screen
    }
}

void PoemDetailView::setTextHighlight(const QString& text)
{
    if (m_textHighlight == text)
        return;
    m_textHighlight = text;
    m_reader->update(false, m_textHighlight, RichPoemTextView::EditorAppearance::standard);
    relayout();
}

void PoemDetailView::poemDidChange()
{
    if (m_ownEdit > 0) {
        m_changedDuringOwnEdit = true;
        return;
    }
    refreshMetadata();
    refreshNotes();
    refreshTextViews();
}

void PoemDetailView::refreshStats()
{
    const WritingStats stats(m_poem ? m_poem->text().value_or(QString()) : QString());
    m_stats->setStats(stats);
    m_footerStats->setStats(stats);
}

void PoemDetailView::refreshAfterOwnEdit()
{
    // The controls show what the user did already; what else shows the poem follows.
    if (!m_poem)
        return;
    refreshStats();
    showTitle(m_poem->title().value_or(QString()));
    const std::optional<QDateTime> date = m_poem->date();
    m_dateLabel->setText(date ? formattedDate(*date) : L10n::localized(QStringLiteral("unbekannt")));
    const QString category = m_poem->category().value_or(QString());
    m_categoryLabel->setText(category.isEmpty() ? QStringLiteral("—") : ShownText::bounded(category));
    refreshFlags();
    if (!m_isEditing) {
        m_reader->load();
        relayout();
    }
}

void PoemDetailView::refreshFlags()
{
    if (!m_poem)
        return;
    // The symbol follows the value: a click has checked the box already, so the symbol shown
    // is compared, not the box.
    const auto show = [](QCheckBox* box, bool on, const QString& symbol) {
        if (box->isChecked() != on)
            box->setChecked(on);
        if (box->property("symbol").toString() != symbol) {
            box->setIcon(SymbolIcons::tintedIcon(symbol, AppTheme::libraryMutedText()));
            box->setProperty("symbol", symbol);
        }
    };
    const bool published = m_poem->isPublished();
    const bool podcast = m_poem->inPodcast();
    show(m_published, published, published ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("seal"));
    show(m_podcast, podcast, podcast ? QStringLiteral("mic.fill") : QStringLiteral("mic"));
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
    const QSignalBlocker blockDate(m_dateEdit);
    const QSignalBlocker blockMenu(m_categoryMenu);
    if (!m_poem)
        return;
    showTitle(m_poem->title().value_or(QString()));

    const std::optional<QDateTime> date = m_poem->date();
    m_dateLabel->setText(date ? formattedDate(*date) : L10n::localized(QStringLiteral("unbekannt")));
    const QDate shown = date ? date->toLocalTime().date() : quill::Clock::today();
    if (m_dateEdit->date() != shown)
        m_dateEdit->setDate(shown);

    const QString category = m_poem->category().value_or(QString());
    m_categoryLabel->setText(category.isEmpty() ? QStringLiteral("—") : ShownText::bounded(category));
    refreshCategories();

    refreshFlags();
}

void PoemDetailView::showTitle(const QString& title)
{
    // A field's own edit is never written back into it (showInField leaves an equal text alone).
    ShownText::showInField(m_titleField, title);
    m_header->setTitle(title);
    m_titleLabel->setText(title.isEmpty() ? L10n::localized(QStringLiteral("(ohne Titel)")) : ShownText::bounded(title));
}

void PoemDetailView::refreshCategories()
{
    const QSignalBlocker block(m_categoryMenu);
    const QString own = m_poem ? LocalizedCompare::trimmedWhitespaceAndNewlines(m_poem->category().value_or(QString()))
                               : QString();
    QStringList entries{QString()};
    entries += availableCategories();
    bool same = m_categoryMenu->count() == entries.size();
    for (int i = 0; same && i < entries.size(); ++i)
        same = m_categoryMenu->itemData(i).toString() == entries[i];
    if (!same) {
        m_categoryMenu->clear();
        m_categoryMenu->addItem(L10n::localized(QStringLiteral("Keine Kategorie")), QString());
        for (const QString& name : availableCategories())
            m_categoryMenu->addItem(ShownText::bounded(name), name);
    }
    m_categoryMenu->setCurrentIndex(std::max(0, int(entries.indexOf(own))));
}

void PoemDetailView::refreshNotes()
{
    if (!m_poem)
        return;
    const QVariant stored = m_poem->value(QStringLiteral("writerNotes"));
    const QString notes = stored.typeId() == QMetaType::QString ? stored.toString() : QString();
    if (m_notes->toPlainText() == notes)
        return;
    m_loadingNotes = true;
    m_notes->setPlainText(notes);
    m_loadingNotes = false;
}

QStringList PoemDetailView::availableCategories() const
{
    const QStringList setting = AppPreferences::poemCategories();
    return availableCategories(m_poem ? m_poem->category() : std::nullopt, setting);
}

QStringList PoemDetailView::availableCategories(const std::optional<QString>& category, const QStringList& setting)
{
    const QString own = LocalizedCompare::trimmedWhitespaceAndNewlines(category.value_or(QString()));
    const QStringList list = AppPreferences::normalizedCategories(setting);
    if (own.isEmpty() || list.contains(own, Qt::CaseSensitive))
        return list;
    return QStringList{own} + list;
}

QString PoemDetailView::formattedDate(const QDateTime& date)
{
    // The fixed German medium style: "05.03.2026", in local time.
    return QLocale(QLocale::German, QLocale::Germany).toString(date.toLocalTime().date(), QStringLiteral("dd.MM.yyyy"));
}

// ---- saving -----------------------------------------------------------------------------------

void PoemDetailView::setSaveStatus(const QString& status)
{
    m_saveStatus = status;
    m_saveStatusLabel->setText(status);
}

void PoemDetailView::touchAndSave(bool updateList)
{
    if (!m_poem)
        return;
    ++m_ownEdit;
    m_poem->setUpdatedAt(quill::Clock::nowUtc());
    bool saved = false;
    if (ManagedObjectContext* context = m_poem->managedObjectContext()) {
        try {
            context->save();
            saved = true;
        } catch (const quill::Error&) {
            // The edit stays in the poem and pending in the context: the next save writes it.
        }
    }
    --m_ownEdit;
    setSaveStatus(L10n::localized(saved ? QStringLiteral("Gespeichert") : QStringLiteral("Speichern fehlgeschlagen")));
    if (saved) {
        m_saveRetry->stop();
    } else if (ManagedObjectContext* context = m_poem->managedObjectContext()) {
        m_unsavedContext = context;
        m_saveRetry->start();
    }
    if (m_ownEdit == 0 && m_changedDuringOwnEdit) {
        m_changedDuringOwnEdit = false;
        refreshAfterOwnEdit();
    }
    if (updateList && m_inputs.onPoemChanged)
        m_inputs.onPoemChanged();
}

// A failed save (another program holding the store's lock, for instance) is tried again until
// it succeeds, so that what was typed meanwhile is stored once the store lets go, also when
// nothing is typed after it. Each try waits about a frame at most.
void PoemDetailView::retrySave()
{
    if (m_unsavedContext && m_unsavedContext->hasChanges()) {
        try {
            m_unsavedContext->save();
        } catch (const quill::Error&) {
            return; // tried again on the next tick
        }
    }
    m_saveRetry->stop();
    setSaveStatus(L10n::localized(QStringLiteral("Gespeichert")));
}

void PoemDetailView::setTitle(const QString& title)
{
    if (!m_poem)
        return;
    ++m_ownEdit;
    m_poem->setTitle(title);
    m_poem->setTitleNormalized(normalizeTitle(title));
    --m_ownEdit;
    touchAndSave(true);
}

void PoemDetailView::updatePoemText(const QString& text)
{
    if (!m_poem)
        return;
    const bool hadText = !WritingStats::trimmed(m_poem->text().value_or(QString())).isEmpty();
    const bool hasText = !WritingStats::trimmed(text).isEmpty();
    ++m_ownEdit;
    m_poem->setText(text);
    --m_ownEdit;
    touchAndSave(hadText != hasText);
}

void PoemDetailView::writeText(const QString& plain, const QByteArray& rich)
{
    if (!m_poem)
        return;
    // Both values of one edit are stored together and saved once.
    const bool hadText = !WritingStats::trimmed(m_poem->text().value_or(QString())).isEmpty();
    const bool hasText = !WritingStats::trimmed(plain).isEmpty();
    ++m_ownEdit;
    m_poem->setText(plain);
    m_poem->setRichTextData(rich);
    --m_ownEdit;
    touchAndSave(hadText != hasText);
}

void PoemDetailView::notesEdited()
{
    if (m_loadingNotes || !m_poem)
        return;
    ++m_ownEdit;
    m_poem->setValue(QStringLiteral("writerNotes"), m_notes->toPlainText());
    --m_ownEdit;
    touchAndSave(false);
}

void PoemDetailView::datePicked(const QDate& date)
{
    if (!m_poem || !date.isValid())
        return;
    // Only the day changes: the time of day of the stored date (or of now) stays.
    const std::optional<QDateTime> stored = m_poem->date();
    if (stored && stored->toLocalTime().date() == date)
        return; // the day the poem has already (the calendar and the field both report a pick)
    const QTime time = stored ? stored->toLocalTime().time() : quill::Clock::nowLocal().time();
    ++m_ownEdit;
    m_poem->setDate(QDateTime(date, time).toUTC());
    --m_ownEdit;
    touchAndSave(true);
}

void PoemDetailView::categoryPicked(int index)
{
    if (!m_poem || index < 0)
        return;
    ++m_ownEdit;
    m_poem->setCategory(m_categoryMenu->itemData(index).toString());
    --m_ownEdit;
    touchAndSave(true);
}

// ---- modes ------------------------------------------------------------------------------------

void PoemDetailView::setEditing(bool editing)
{
    if (m_isEditing == editing)
        return;
    m_isEditing = editing;
    if (editing) {
        refreshCategories();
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
    const bool titleHadFocus = m_titleField->hasFocus() || m_header->writerTitleField()->hasFocus();
    m_isFocusMode = on;
    if (on) {
        m_isEditing = true;
        refreshCategories();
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
    refreshCategories();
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
    m_editorRow->setVisible(true);
    m_editor->setFocus(Qt::OtherFocusReason);
}

// Leaving editing: the keyboard, when it is in the pane, goes to the read-only view, never on
// to a field that would take typing.
void PoemDetailView::focusReaderIfFocusInside()
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused))
        return;
    m_readerFrame->setVisible(true);
    m_reader->setFocus(Qt::OtherFocusReason);
}

void PoemDetailView::setImportStatus(const std::optional<QString>& status)
{
    m_importStatus = status;
    applyModes();
}

void PoemDetailView::setShowFindReplace(bool show)
{
    m_showFindReplace = show;
    refreshFindBars();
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
    setFocusMode(false);
    if (m_inputs.onBackToList)
        m_inputs.onBackToList();
}

void PoemDetailView::toggleFullScreen()
{
    QWidget* window = QApplication::activeWindow();
    if (!window)
        return;
    if (window->isFullScreen())
        window->showNormal();
    else
        window->showFullScreen();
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
    m_titleField->setVisible(editing);
    m_titleLabel->setVisible(!editing);
    m_dateEdit->setVisible(editing);
    m_dateLabel->setVisible(!editing);
    m_categoryMenu->setVisible(editing);
    m_categoryLabel->setVisible(!editing);
    m_published->setEnabled(editing);
    m_podcast->setEnabled(editing);

    // Text panel rows.
    m_headingRow->setVisible(!writer);
    m_readingLabel->setVisible(!editing);
    m_importStatusLabel->setVisible(m_importStatus.has_value());
    m_importStatusLabel->setText(m_importStatus.value_or(QString()));
    setTextColor(m_importStatusLabel, writer ? AppTheme::withAlpha(AppTheme::paperText(), 0.72) : AppTheme::libraryMutedText());
    m_findBarSlot->setVisible(editing && m_showFindReplace);
    m_fullFindBar->setWriterMode(writer);
    m_compactFindBar->setWriterMode(writer);
    m_stats->setVisible(!writer);
    m_editorRow->setVisible(editing);
    m_notesPanel->setVisible(editing && writer && m_isWriterNotesVisible);
    m_footer->setVisible(editing && writer);
    m_readerFrame->setVisible(!editing);
    m_bottomSpace->setVisible(!editing);

    m_editor->update(true, QString(), writer ? RichPoemTextView::EditorAppearance::paper
                                             : RichPoemTextView::EditorAppearance::standard);
    // Kept hidden while the poem is read, the editor is no editor the commands could act on.
    if (!editing)
        m_editor->resignActiveEditor();
    if (writer)
        m_editorFrame->setLook({AppTheme::paper(), AppTheme::withAlpha(Qt::black, 0.16), 1.2, 0, AppTheme::withAlpha(Qt::black, 0.16), 10});
    else
        m_editorFrame->setLook({AppTheme::withAlpha(AppTheme::libraryCard(), 0.74), AppTheme::libraryBorder(), 1, panelCornerRadius, {}, 0});
    // The page's second shadow: a faint accent glow of 2 points around it.
    const int glow = writer ? 2 : 0;
    m_editorFrame->setGlow(AppTheme::withAlpha(AppTheme::accent(), 0.07), glow);
    m_editorFrame->layout()->setContentsMargins(1 + glow, 1 + glow, 1 + glow, (writer ? 11 : 1) + glow);
    // Outside writer mode the full and minimal toolbars stand on the dark pane.
    m_minimalToolbar->setPalette(writer ? QPalette() : libraryControlPalette(palette()));
    if (!editing)
        m_reader->load();
    relayout();
    update();
}

// ---- layout -----------------------------------------------------------------------------------

PoemDetailView::Layout PoemDetailView::layoutFor(int width, int height, bool writerMode)
{
    Layout layout;
    const bool narrow = width < 700;
    const bool shortPane = height < 700;
    if (writerMode)
        layout.header = width < 1120 ? DetailHeaderBar::Kind::writerCompact : DetailHeaderBar::Kind::writer;
    else if (narrow)
        layout.header = DetailHeaderBar::Kind::minimal;
    else if (width < 940)
        layout.header = DetailHeaderBar::Kind::compact;
    else
        layout.header = DetailHeaderBar::Kind::full;
    layout.compactMeta = narrow || shortPane;
    layout.spacing = shortPane ? 8 : 14;
    layout.maxWidth = writerMode ? 1500 : 1180;
    layout.paddingX = narrow ? 12 : (writerMode ? 36 : 24);
    layout.paddingTop = shortPane ? 10 : (writerMode ? 48 : 18);
    layout.paddingBottom = shortPane ? 10 : 18;
    return layout;
}

PoemDetailView::Toolbar PoemDetailView::toolbarFor(double width, bool writerMode, bool toolsHidden)
{
    if (writerMode) {
        if (toolsHidden)
            return Toolbar::none;
        return width < 700 ? Toolbar::minimal : Toolbar::compact;
    }
    if (width < 700)
        return Toolbar::minimal;
    return width < 1100 ? Toolbar::compact : Toolbar::full;
}

double PoemDetailView::notesWidth(double width)
{
    return std::clamp(width * 0.24, 210.0, 260.0);
}

double PoemDetailView::readerMinHeight(bool writerMode, const QString& text)
{
    if (writerMode)
        return 1220;
    const int lines = std::max(WritingStats(text).lines, 8);
    const double estimate = lines * 24.0 + 118;
    return std::max(std::min(estimate, 900.0), 860.0);
}

void PoemDetailView::relayout()
{
    const int w = width();
    const int h = height();
    const Layout layout = layoutFor(w, h, m_isFocusMode);
    m_header->setKind(layout.header);
    m_toolbar = m_isEditing ? toolbarFor(w, m_isFocusMode, m_isWriterToolbarHidden) : Toolbar::none;
    m_toolbarSlot->setVisible(m_toolbar != Toolbar::none);
    m_fullToolbar->setVisible(m_toolbar == Toolbar::full);
    m_compactToolbar->setVisible(m_toolbar == Toolbar::compact);
    m_minimalToolbar->setVisible(m_toolbar == Toolbar::minimal);
    m_compactToolbar->setMaximumWidth(m_isFocusMode ? 1120 : 1180);
    m_minimalToolbar->setMaximumWidth(m_isFocusMode ? 1120 : 1180);
    m_fullFindBar->setVisible(w >= 700);
    m_compactFindBar->setVisible(w < 700);

    // Metadata panel: compact or full.
    const int pad = layout.compactMeta ? 10 : 18;
    m_metaLayout->setContentsMargins(pad, pad, pad, pad);
    m_metaLayout->setSpacing(layout.compactMeta ? 7 : 12);
    m_dateCategoryRow->setDirection(layout.compactMeta ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_dateCategoryRow->setSpacing(layout.compactMeta ? 5 : 12);
    m_titleField->setFont(EditorFonts::roboto(layout.compactMeta ? 18 : 22, QFont::Medium));

    // Writer row: at most 1120 wide, centred; the notes a quarter of the width.
    m_notesPanel->setFixedWidth(int(notesWidth(w)));
    m_editorFrame->setMinimumWidth(m_isFocusMode ? 420 : 0);
    m_editorFrame->setMinimumHeight(m_isFocusMode ? 120 : 80);

    m_columnLayout->setSpacing(layout.spacing);
    const int columnWidth = std::max(0, std::min(w - 2 * layout.paddingX, layout.maxWidth));
    if (!m_isEditing) {
        // The reading view shows the whole text (the column scrolls, not the view): at least the
        // reading height, more for a long poem.
        const int readerWidth = std::min(columnWidth, 1180) - 2;
        const int textHeight = m_reader->documentHeightForWidth(readerWidth) + 2;
        const int minimum = int(readerMinHeight(m_isFocusMode, m_poem ? m_poem->text().value_or(QString()) : QString()));
        m_reader->setMinimumHeight(std::max(minimum, textHeight));
    }
    // The editor row (and the footer below it) at most 1120 wide in writer mode, centred; at most
    // 1180 otherwise, at the leading edge.
    const int rowWidth = std::min(columnWidth, m_isFocusMode ? 1120 : 1180);
    const int side = m_isFocusMode ? (columnWidth - rowWidth) / 2 : 0;
    m_editorRow->layout()->setContentsMargins(side, 0, columnWidth - rowWidth - side, 0);
    m_footer->layout()->setContentsMargins(side, 0, columnWidth - rowWidth - side, 0);
    const int x = layout.paddingX + std::max(0, (w - 2 * layout.paddingX - columnWidth) / 2);
    // The writer's dark strip at the leading edge never reaches under the page's content.
    m_writerStripWidth = std::clamp(x, 0, 64);
    if (m_isEditing) {
        // The column fills the pane and does not scroll as a whole.
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->verticalScrollBar()->setValue(0);
        m_content->resize(w, h);
        m_column->setGeometry(x, layout.paddingTop, columnWidth, std::max(0, h - layout.paddingTop - layout.paddingBottom));
    } else {
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_columnLayout->activate();
        const int columnHeight = std::max(m_column->minimumSizeHint().height(),
                                          m_columnLayout->hasHeightForWidth() ? m_columnLayout->heightForWidth(columnWidth) : 0);
        const int contentHeight = std::max(h, layout.paddingTop + columnHeight + layout.paddingBottom);
        const int contentWidth = contentHeight > h ? w - m_scroll->verticalScrollBar()->sizeHint().width() : w;
        const int fitted = std::max(0, std::min(contentWidth - 2 * layout.paddingX, layout.maxWidth));
        const int left = layout.paddingX + std::max(0, (contentWidth - 2 * layout.paddingX - fitted) / 2);
        m_content->resize(contentWidth, contentHeight);
        m_column->setGeometry(left, layout.paddingTop, fitted, contentHeight - layout.paddingTop - layout.paddingBottom);
    }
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
    if (m_inputs.onWriterModeChanged)
        m_inputs.onWriterModeChanged(false);
}

void PoemDetailView::resizeEvent(QResizeEvent* event)
{
    PoemDetailPane::resizeEvent(event);
    relayout();
}

bool PoemDetailView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_categoryMenu) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::FocusIn:
            refreshCategories();
            break;
        default:
            break;
        }
    }
    return false;
}

bool PoemDetailView::event(QEvent* event)
{
    // Back from the settings window: categories added or renamed there show in the menu.
    if (event->type() == QEvent::WindowActivate && m_isEditing)
        refreshCategories();
    return PoemDetailPane::event(event);
}

void PoemDetailView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_isFocusMode) {
        painter.fillRect(rect(), AppTheme::libraryBlack());
        return;
    }
    painter.fillRect(rect(), writerBackground());
    painter.fillRect(QRect(m_writerStripWidth, 0, std::max(0, width() - m_writerStripWidth), height()),
                     AppTheme::paperBackdrop());
    painter.fillRect(QRect(0, 0, width(), 78), writerBackground());
}

// ---- toolbars and find bar -----------------------------------------------------------------

void PoemDetailView::buildToolbars()
{
    FormattingToolbar::Actions tools;
    tools.send = [](const RichTextCommand& command) { RichPoemTextView::send(command); };
    tools.toggleFindReplace = [this] { toggleFindReplace(); };
    tools.insertFooter = [this] { RichPoemTextView::send(RichTextCommand::appendText(standardPoemFooter())); };
    tools.openImagePanel = [this] { openImageImportPanel(); };
    tools.openRhymeSearch = [this](std::optional<RhymeProvider> provider) { openRhymeSearch(provider); };
    m_fullToolbar = new FormattingToolbar(FormattingToolbar::Variant::full, tools, m_toolbarSlot);
    m_compactToolbar = new FormattingToolbar(FormattingToolbar::Variant::compact, tools, m_toolbarSlot);
    m_minimalToolbar = new FormattingToolbar(FormattingToolbar::Variant::minimal, tools, m_toolbarSlot);
    for (FormattingToolbar* bar : {m_fullToolbar, m_compactToolbar, m_minimalToolbar})
        m_toolbarSlot->layout()->addWidget(bar);
    m_fullToolbar->setPalette(libraryControlPalette(m_fullToolbar->palette()));

    FindReplaceBar::Actions find;
    find.findNext = [this] { findNext(); };
    find.findPrevious = [this] { findPrevious(); };
    find.replaceCurrent = [this] { replaceCurrent(); };
    find.replaceAll = [this] { replaceAll(); };
    find.close = [this] {
        m_showFindReplace = false;
        m_findReplaceStatus.reset();
        refreshFindBars();
        applyModes();
    };
    find.findTextEdited = [this](const QString& text) {
        m_findText = text;
        refreshFindBars();
    };
    find.replaceTextEdited = [this](const QString& text) {
        m_replaceText = text;
        refreshFindBars();
    };
    m_fullFindBar = new FindReplaceBar(FindReplaceBar::Kind::full, find, m_findBarSlot);
    m_compactFindBar = new FindReplaceBar(FindReplaceBar::Kind::compact, find, m_findBarSlot);
    m_findBarSlot->layout()->addWidget(m_fullFindBar);
    m_findBarSlot->layout()->addWidget(m_compactFindBar);
    m_compactFindBar->hide();
}

FormattingToolbar* PoemDetailView::formattingToolbar() const
{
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

FindReplaceBar* PoemDetailView::findReplaceBar() const
{
    if (!m_showFindReplace || !m_isEditing)
        return nullptr;
    return width() < 700 ? m_compactFindBar : m_fullFindBar;
}

void PoemDetailView::refreshFindBars()
{
    for (FindReplaceBar* bar : {m_fullFindBar, m_compactFindBar}) {
        bar->setTexts(m_findText, m_replaceText);
        bar->setStatus(m_findReplaceStatus);
    }
}

void PoemDetailView::toggleFindReplace()
{
    const bool show = !m_showFindReplace;
    if (show)
        m_findReplaceStatus.reset();
    setShowFindReplace(show);
    if (FindReplaceBar* bar = show ? findReplaceBar() : nullptr) {
        bar->findField()->selectAll();
        bar->findField()->setFocus(Qt::ShortcutFocusReason);
    }
}

void PoemDetailView::find(bool backwards)
{
    if (m_findText.trimmed().isEmpty())
        m_findReplaceStatus = L10n::localized(QStringLiteral("Kein Suchbegriff"));
    else if (RichPoemTextView::find(m_findText, backwards))
        m_findReplaceStatus.reset();
    else
        m_findReplaceStatus = L10n::localized(QStringLiteral("Nicht gefunden"));
    refreshFindBars();
}

void PoemDetailView::replaceCurrent()
{
    if (m_findText.trimmed().isEmpty())
        m_findReplaceStatus = L10n::localized(QStringLiteral("Kein Suchbegriff"));
    else if (RichPoemTextView::replaceCurrent(m_findText, m_replaceText))
        m_findReplaceStatus = L10n::localized(QStringLiteral("Ersetzt"));
    else
        m_findReplaceStatus = L10n::localized(QStringLiteral("Nicht gefunden"));
    refreshFindBars();
}

void PoemDetailView::replaceAll()
{
    if (m_findText.trimmed().isEmpty()) {
        m_findReplaceStatus = L10n::localized(QStringLiteral("Kein Suchbegriff"));
    } else {
        const int count = RichPoemTextView::replaceAll(m_findText, m_replaceText);
        m_findReplaceStatus = count == 1 ? L10n::localized(QStringLiteral("1 Treffer ersetzt"))
                                         : L10n::localized(QStringLiteral("%d Treffer ersetzt")).replace(QLatin1String("%d"), QString::number(count));
    }
    refreshFindBars();
}

// ---- closing line, pictures, rhymes -------------------------------------------------------

QString PoemDetailView::standardPoemFooter() const
{
    const QString author = AppPreferences::poemFooterAuthor().trimmed();
    const QString place = AppPreferences::poemFooterPlace().trimmed();
    // One pattern for every locale: two-digit day and month, four-digit year.
    const QString date = quill::Clock::today().toString(QStringLiteral("dd.MM.yyyy"));
    QStringList lines;
    if (!author.isEmpty())
        lines << QStringLiteral("© ") + author << QString();
    lines << (place.isEmpty() ? date : place + QStringLiteral(", ") + date);
    return lines.join(QLatin1Char('\n'));
}

void PoemDetailView::openImageImportPanel()
{
    PanelService::OpenPanel panel;
    panel.title = L10n::localized(QStringLiteral("Bild einfügen"));
    panel.message = L10n::localized(QStringLiteral("Wähle ein Bild, das an der aktuellen Cursorposition eingefügt werden soll."));
    panel.nameFilters = {L10n::localized(QStringLiteral("Bilder")) + QStringLiteral(" (*.png *.jpg *.jpeg *.tif *.tiff *.gif *.bmp *.webp *.heic)")};
    // The completion acts on the poem shown now, and only through this pane's own editor.
    QPointer<Poem> poem = m_poem;
    QPointer<PoemDetailView> self = this;
    PanelService::shared().runOpenPanel(this, panel, [self, poem](std::optional<QString> path) {
        if (!self || !path || path->isEmpty())
            return;
        self->insertPictureFile(poem, *path);
    });
}

bool PoemDetailView::insertPictureFile(Poem* poem, const QString& path)
{
    if (!poem || poem != m_poem || !m_isEditing || !RichTextCommands::insertImageFile(path, *m_editor)) {
        setImportStatus(L10n::localized(QStringLiteral("Das Bild konnte nicht eingefügt werden.")));
        return false;
    }
    ++m_ownEdit;
    m_poem->setUpdatedAt(quill::Clock::nowUtc());
    std::optional<QString> failure;
    if (ManagedObjectContext* context = m_poem->managedObjectContext()) {
        try {
            context->save();
        } catch (const quill::Error& error) {
            failure = error.description();
        }
    }
    --m_ownEdit;
    if (failure) {
        setImportStatus(L10n::localized(QStringLiteral("Bild konnte nicht gespeichert werden: %@")).replace(QLatin1String("%@"), *failure));
        return true;
    }
    setSaveStatus(L10n::localized(QStringLiteral("Gespeichert")));
    if (m_inputs.onPoemChanged)
        m_inputs.onPoemChanged();
    return true;
}

void PoemDetailView::openRhymeSearch(std::optional<RhymeProvider> provider)
{
    const RhymeProvider service = provider.value_or(AppPreferences::defaultRhymeProvider());
    std::optional<QString> word = RichPoemTextView::currentWordForRhymeSearch();
    if (!word)
        word = promptForRhymeWord(this);
    if (!word)
        return;
    const std::optional<QString> normalized = normalizedRhymeWord(*word);
    if (!normalized)
        return;
    const std::optional<QUrl> url = RhymeProviders::url(service, *normalized);
    if (!url)
        return;
    Workspace::shared().openUrl(*url);
}

std::optional<QString> PoemDetailView::promptForRhymeWord(QWidget* parent)
{
    PanelService::Alert alert;
    alert.message = L10n::localized(QStringLiteral("Reime suchen"));
    alert.informativeText = L10n::localized(QStringLiteral("Gib ein Wort ein, zu dem quillStead Reime suchen soll."));
    alert.buttons = {L10n::localized(QStringLiteral("Suchen")), L10n::localized(QStringLiteral("Abbrechen"))};
    alert.hasTextField = true;
    alert.textFieldPlaceholder = L10n::localized(QStringLiteral("Wort"));
    alert.textFieldSize = QSize(260, 24);
    const PanelService::AlertResult result = PanelService::shared().runAlert(parent, alert);
    if (result.button != 0)
        return std::nullopt;
    return result.text;
}

std::optional<QString> PoemDetailView::normalizedRhymeWord(const QString& text)
{
    const std::optional<QString> word = RichPoemTextView::rhymeSearchWord(text.trimmed());
    if (!word)
        return std::nullopt;
    return word->toLower();
}
