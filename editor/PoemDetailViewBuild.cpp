// The pane's widgets: how they are built, and where they stand at each size.
#include "editor/PoemDetailView.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "app/Poem.h"
#include "widgets/StyledLabel.h"
#include "editor/EditorFonts.h"
#include "widgets/RoundedPanel.h"
#include "editor/WritingStats.h"
#include "editor/WritingStatsBar.h"
#include "platform/Error.h"
#include "platform/SymbolIcons.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <limits>

// The palette of the controls that stand on the dark card or pane (fields, menus, toolbar
// buttons): the library's own colours instead of the bright boxes of the default palette.
QPalette PoemDetailView::libraryControlPalette(QPalette p)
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
    connect(m_titleField, &QLineEdit::textEdited, m_session, &PoemEditSession::setTitle);
    m_titleLabel = StyledLabel::make(QString(), EditorFonts::roboto(34, QFont::Medium), AppTheme::libraryText(), m_meta,
                                     Qt::PlainText, "titleLabel");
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
    connect(m_dateEdit, &QDateEdit::dateChanged, m_session, &PoemEditSession::setDay);
    // A pick of the day already shown changes nothing in the field, yet a poem without a date
    // stores it.
    connect(m_dateEdit->calendarWidget(), &QCalendarWidget::clicked, m_session, &PoemEditSession::setDay);
    connect(m_dateEdit->calendarWidget(), &QCalendarWidget::activated, m_session, &PoemEditSession::setDay);
    dateRow->addWidget(m_dateEdit);
    m_dateLabel = StyledLabel::make(QString(), EditorFonts::roboto(14), AppTheme::libraryMutedText(), dateControl,
                                    Qt::PlainText, "dateLabel");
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
    connect(m_categoryMenu, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_session->setCategory(m_categoryMenu->itemData(index).toString());
    });
    // The names are kept in the settings window: the menu reads them again before each use.
    m_categoryMenu->installEventFilter(this);
    categoryRow->addWidget(m_categoryMenu);
    m_categoryLabel = StyledLabel::make(QString(), EditorFonts::roboto(14), AppTheme::libraryMutedText(),
                                        categoryControl, Qt::PlainText, "categoryLabel");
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
        StyledLabel::setTextColor(box, AppTheme::libraryMutedText());
        flags->addWidget(box);
    }
    flags->addStretch(1);
    connect(m_published, &QCheckBox::clicked, this, [this](bool on) {
        m_session->setPublished(on);
        refreshFlags();
    });
    connect(m_podcast, &QCheckBox::clicked, this, [this](bool on) {
        m_session->setInPodcast(on);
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
        if (!poem())
            return std::nullopt;
        try {
            return poem()->richTextData();
        } catch (const quill::Error&) {
            return std::nullopt;
        }
    };
    bindings.plainText = [this] { return poem() ? poem()->text().value_or(QString()) : QString(); };
    if (writable) {
        bindings.write = [this](const QString& plain, const QByteArray& rich) { m_session->setText(plain, rich); };
        bindings.writeFailed = [this] { m_session->textNotWritten(); };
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
    m_poemHeading = StyledLabel::make(L10n::localized(QStringLiteral("Gedicht")), EditorFonts::roboto(14, QFont::Medium),
                                      AppTheme::libraryMutedText(), m_headingRow, Qt::PlainText);
    heading->addWidget(m_poemHeading);
    heading->addStretch(1);
    m_readingLabel = StyledLabel::make(L10n::localized(QStringLiteral("Lesemodus")), EditorFonts::roboto(12),
                                       AppTheme::libraryMutedText(), m_headingRow, Qt::PlainText);
    heading->addWidget(m_readingLabel);
    rows->addWidget(m_headingRow);

    m_importStatusLabel = StyledLabel::make(QString(), EditorFonts::roboto(12), AppTheme::libraryMutedText(),
                                            m_textPanel, Qt::PlainText, "importStatus");
    m_importStatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    rows->addWidget(m_importStatusLabel);

    // While a file is read for the text: which one, and a way to stop it.
    m_importReadingRow = new QWidget(m_textPanel);
    m_importReadingRow->setObjectName(QStringLiteral("importReading"));
    auto* reading = new QHBoxLayout(m_importReadingRow);
    reading->setContentsMargins(0, 0, 0, 0);
    reading->setSpacing(10);
    m_importReadingLabel = StyledLabel::make(QString(), EditorFonts::roboto(12), AppTheme::libraryMutedText(),
                                             m_importReadingRow, Qt::PlainText);
    reading->addWidget(m_importReadingLabel);
    m_importCancelButton = new QToolButton(m_importReadingRow);
    m_importCancelButton->setText(L10n::localized(QStringLiteral("Abbrechen")));
    m_importCancelButton->setFocusPolicy(Qt::TabFocus);
    m_importCancelButton->setFont(EditorFonts::roboto(12));
    connect(m_importCancelButton, &QToolButton::clicked, this, &PoemDetailView::cancelImportReading);
    reading->addWidget(m_importCancelButton);
    reading->addStretch(1);
    m_importReadingRow->setVisible(false);
    rows->addWidget(m_importReadingRow);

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
    m_notesHeading = StyledLabel::make(L10n::localized(QStringLiteral("Notizen")), EditorFonts::roboto(14, QFont::DemiBold),
                                       AppTheme::paperText(), m_notesPanel, Qt::PlainText);
    notesHeading->addWidget(m_notesHeading);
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
    m_saveStatusLabel = StyledLabel::make(m_session->saveStatus(), EditorFonts::roboto(11.5, QFont::Medium),
                                          AppTheme::withAlpha(AppTheme::paperText(), 0.72), m_footer, Qt::PlainText,
                                          "saveStatus");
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
    // A long text is laid out in steps: the reading view grows with each, once per turn of the
    // event loop.
    connect(m_reader, &RichPoemTextView::laidOutHeightChanged, this, [this] {
        if (m_readerGrowthPending)
            return;
        m_readerGrowthPending = true;
        QTimer::singleShot(0, this, [this] {
            m_readerGrowthPending = false;
            if (m_isEditing)
                return;
            relayout();
            // The layouts between the view and the column take its new height now (not on
            // their next events), and the column is measured again with it.
            m_readerFrame->layout()->activate();
            m_textPanel->layout()->activate();
            relayout();
        });
    });

    m_titleField->installEventFilter(this);
    m_header->writerTitleField()->installEventFilter(this);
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
        const int minimum = int(readerMinHeight(m_isFocusMode, poem() ? poem()->text().value_or(QString()) : QString()));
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
