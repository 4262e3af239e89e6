// The pane's widgets: how they are built, and where they stand at each size.
#include "editor/PoemDetailView.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "app/Poem.h"
#include "editor/EditorFonts.h"
#include "editor/WritingStatsBar.h"
#include "platform/Error.h"
#include "platform/SymbolIcons.h"
#include "widgets/RoundedPanel.h"
#include "widgets/StyledLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// ---- building ---------------------------------------------------------------------------------

void PoemDetailView::buildHeader()
{
    using ExportFormat = PoemExportActions::ExportFormat;
    m_header = new DetailHeaderBar(
        {
            .back = [this] { backToList(); },
            .toggleEditing = [this] { setEditing(!m_isEditing); },
            .toggleWriterMode = [this] { setFocusMode(!m_isFocusMode); },
            .duplicate =
                [this] {
                    if (m_inputs.onDuplicatePoem)
                        m_inputs.onDuplicatePoem();
                },
            .trash =
                [this] {
                    if (m_inputs.onDeletePoem)
                        m_inputs.onDeletePoem();
                },
            .done = [this] { finishWriting(); },
            .titleEdited = [this](const QString& text) { m_session->setTitle(text); },
            .printPreview = [this] { m_printActions.openPrintPreview(); },
            .print = [this] { m_printActions.printPoem(); },
            .exportTxt = [this] { m_exportActions.openExportPanel(ExportFormat::txt); },
            .exportDocx = [this] { m_exportActions.openExportPanel(ExportFormat::docx); },
            .exportPdf = [this] { m_exportActions.openExportPanel(ExportFormat::pdf); },
            .importText = [this] { m_importAction.openSingleTextImportPanel(); },
            .openRhymeSearch = [this](std::optional<RhymeProvider> provider) { m_tools.openRhymeSearch(provider); },
            .toggleFullScreen = &PoemToolActions::toggleFullScreen,
            .toggleNotes = [this] { setWriterNotesVisible(!m_isWriterNotesVisible); },
            .toggleTools = [this] { setWriterToolbarHidden(!m_isWriterToolbarHidden); },
        },
        m_column);
    m_header->setWriterPanels(m_isWriterNotesVisible, m_isWriterToolbarHidden);
}

RichPoemTextView::Bindings PoemDetailView::editorBindings(bool writable)
{
    RichPoemTextView::Bindings bindings;
    bindings.richTextData = [this] {
        const QScopedValueRollback own(m_readingOwnText, true);
        return m_storedRichText->of(poem());
    };
    bindings.plainText = [this] { return poem() ? poem()->text().value_or(QString()) : QString(); };
    bindings.typedText = [this] { return m_storedRichText->typedText(poem()); };
    bindings.storedRead = [this] { return m_storedRichText->read(poem()); };
    if (writable) {
        bindings.write = [this](const QString& plain, const QByteArray& rich) {
            m_storedRichText->textChangedOtherwise();
            m_session->setText(plain, rich);
        };
        bindings.writeFailed = [this] { m_session->textNotWritten(); };
        bindings.writeInBackground = [this](const RichTextSnapshot& snapshot, RichPoemTextView::Bindings::Written written) {
            // Once written, the text as typed stays what the views show of the poem: its stored
            // values are neither read nor made into a text again.
            const QPointer<StoredRichText> stored(m_storedRichText);
            const QPointer<Poem> typedInto(poem());
            const quint64 handover = m_storedRichText->nextHandover();
            const bool handed = m_session->setTextInBackground(
                snapshot,
                [stored, typedInto, handover, written = std::move(written)](const QString& plain, const QByteArray& rich) {
                    if (stored && typedInto)
                        stored->written(typedInto, handover, plain, rich);
                    written(plain, rich);
                });
            if (handed)
                m_storedRichText->handedOver(poem(), snapshot);
            return handed;
        };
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
    m_poemHeading = StyledLabel::make(QString(), EditorFonts::roboto(14, QFont::Medium), AppTheme::libraryMutedText(),
                                      m_headingRow, Qt::PlainText);
    heading->addWidget(m_poemHeading);
    heading->addStretch(1);
    m_readingLabel =
        StyledLabel::make(QString(), EditorFonts::roboto(12), AppTheme::libraryMutedText(), m_headingRow, Qt::PlainText);
    heading->addWidget(m_readingLabel);
    rows->addWidget(m_headingRow);

    m_importStatusLabel = StyledLabel::make(QString(), EditorFonts::roboto(12), AppTheme::libraryMutedText(), m_textPanel,
                                            Qt::PlainText, "importStatus");
    m_importStatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    rows->addWidget(m_importStatusLabel);

    // While a file is read for the text: which one, and a way to stop it.
    m_importReadingRow = new QWidget(m_textPanel);
    m_importReadingRow->setObjectName(QStringLiteral("importReading"));
    auto* reading = new QHBoxLayout(m_importReadingRow);
    reading->setContentsMargins(0, 0, 0, 0);
    reading->setSpacing(10);
    m_importReadingLabel =
        StyledLabel::make(QString(), EditorFonts::roboto(12), AppTheme::libraryMutedText(), m_importReadingRow, Qt::PlainText);
    reading->addWidget(m_importReadingLabel);
    m_importCancelButton = new QToolButton(m_importReadingRow);
    m_importCancelButton->setFocusPolicy(Qt::TabFocus);
    m_importCancelButton->setFont(EditorFonts::roboto(12));
    connect(m_importCancelButton, &QToolButton::clicked, this, &PoemDetailView::cancelIncomingText);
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
    m_editor =
        new RichPoemTextView(editorBindings(true), true, QString(), RichPoemTextView::EditorAppearance::standard, m_editorFrame);
    m_editor->setObjectName(QStringLiteral("poemEditor"));
    m_editor->setBackdrop([this](QPainter& painter, const QRect& area) { paintBehindEditor(painter, area); });
    connect(m_editor, &RichPoemTextView::pasteChanged, this, [this] {
        showReadingLine();
        relayout();
    });
    connect(m_editor, &RichPoemTextView::pasteDropped, this, [this] {
        setImportStatus(L10n::localized(QStringLiteral("Einfügen abgebrochen. Vorhandener Text bleibt unverändert.")));
    });
    frameLayout->addWidget(m_editor);
    connect(m_editor, &QTextEdit::cursorPositionChanged, this,
            [this] { QTimer::singleShot(0, this, &PoemDetailView::followCaret); });
    m_editor->installEventFilter(this);
    editorRow->addWidget(m_editorFrame, 1);

    m_notesPanel = new PoemNotesPanel(m_session, m_editorRow);
    editorRow->addWidget(m_notesPanel);
    rows->addWidget(m_editorRow, 1);

    // Writer footer: the counts and the save status.
    m_footer = new QWidget(m_textPanel);
    auto* footer = new QVBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    m_footerStats = new WritingStatsBar(m_footer);
    m_footerStats->setWriterLook(true);
    footer->addWidget(m_footerStats);
    m_saveStatusLabel =
        StyledLabel::make(m_session->saveStatus(), EditorFonts::roboto(11.5, QFont::Medium),
                          AppTheme::withAlpha(AppTheme::paperText(), 0.72), m_footer, Qt::PlainText, "saveStatus");
    m_saveStatusLabel->setAlignment(Qt::AlignRight);
    footer->addWidget(m_saveStatusLabel);
    rows->addWidget(m_footer);

    // The reading view.
    m_readerFrame = new RoundedPanel(m_textPanel);
    m_readerFrame->setLook({AppTheme::withAlpha(AppTheme::libraryCard(), 0.74),
                            AppTheme::libraryBorder(),
                            1,
                            PoemDetailLayout::panelCornerRadius,
                            {},
                            0});
    m_readerFrame->setMaximumWidth(1180);
    auto* readerLayout = new QVBoxLayout(m_readerFrame);
    readerLayout->setContentsMargins(1, 1, 1, 1);
    m_reader = new RichPoemTextView(editorBindings(false), false, m_textHighlight, RichPoemTextView::EditorAppearance::standard,
                                    m_readerFrame);
    m_reader->setObjectName(QStringLiteral("poemReader"));
    m_reader->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_reader->installEventFilter(this);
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
        });
    });
}

// ---- toolbars and find bar -----------------------------------------------------------------

void PoemDetailView::buildToolbars()
{
    const FormattingToolbar::Actions tools{
        .send = [](const RichTextCommand& command) { RichPoemTextView::send(command); },
        .toggleFindReplace = [this] { m_findReplace->toggle(); },
        .insertFooter = [this] { m_tools.insertFooter(); },
        .openImagePanel = [this] { m_tools.openImageImportPanel(); },
        .openRhymeSearch = [this](std::optional<RhymeProvider> provider) { m_tools.openRhymeSearch(provider); },
    };
    m_fullToolbar = new FormattingToolbar(FormattingToolbar::Variant::full, tools, m_toolbarSlot);
    m_compactToolbar = new FormattingToolbar(FormattingToolbar::Variant::compact, tools, m_toolbarSlot);
    m_minimalToolbar = new FormattingToolbar(FormattingToolbar::Variant::minimal, tools, m_toolbarSlot);
    for (FormattingToolbar* bar : {m_fullToolbar, m_compactToolbar, m_minimalToolbar})
        m_toolbarSlot->layout()->addWidget(bar);
    m_fullToolbar->setPalette(PoemDetailLayout::libraryControlPalette(m_fullToolbar->palette()));

    m_findReplace =
        std::make_unique<PoemFindReplace>(m_findBarSlot,
                                          PoemFindReplace::Hooks{
                                              .isEditing = [this] { return m_isEditing; },
                                              .isNarrow = [this] { return width() < 700; },
                                              .shownChanged =
                                                  [this] {
                                                      applyModes();
                                                      if (findReplaceBar())
                                                          QTimer::singleShot(0, this, &PoemDetailView::showFindBarWithText);
                                                  },
                                          });
}

// ---- layout -----------------------------------------------------------------------------------

// While editing the column fills the pane and does not scroll as a whole (but on a pane too low
// for it).
void PoemDetailView::fitColumnToPane()
{
    const int w = width();
    const int h = height();
    const PoemDetailLayout::Sizes sizes = PoemDetailLayout::sizesFor(w, h, m_isFocusMode);
    const int columnWidth = std::max(0, std::min(w - 2 * sizes.paddingX, sizes.maxWidth));
    const int x = sizes.paddingX + std::max(0, (w - 2 * sizes.paddingX - columnWidth) / 2);
    // The column fills the pane, the editor taking the height its other parts leave. On a
    // pane lower than the column's least height (the text at a few lines) the pane scrolls
    // as a whole instead of squeezing its parts, and follows the caret (followCaret()).
    const int columnHeight = std::max(0, h - sizes.paddingTop - sizes.paddingBottom);
    const int needed = m_column->minimumSizeHint().height();
    if (needed <= columnHeight) {
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->verticalScrollBar()->setValue(0);
        m_content->resize(w, h);
        m_column->setGeometry(x, sizes.paddingTop, columnWidth, columnHeight);
    } else {
        if (m_scroll->verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded && m_editor->hasFocus())
            QTimer::singleShot(0, this, &PoemDetailView::followCaret);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        const int contentWidth = w - m_scroll->verticalScrollBar()->sizeHint().width();
        const int fitted = std::max(0, std::min(contentWidth - 2 * sizes.paddingX, sizes.maxWidth));
        const int left = sizes.paddingX + std::max(0, (contentWidth - 2 * sizes.paddingX - fitted) / 2);
        m_content->resize(contentWidth, sizes.paddingTop + needed + sizes.paddingBottom);
        m_column->setGeometry(left, sizes.paddingTop, fitted, needed);
    }
}

void PoemDetailView::relayout()
{
    const int w = width();
    const int h = height();
    using Toolbar = PoemDetailLayout::Toolbar;
    const PoemDetailLayout::Sizes sizes = PoemDetailLayout::sizesFor(w, h, m_isFocusMode);
    m_header->setKind(sizes.header);
    m_toolbar = m_isEditing ? PoemDetailLayout::toolbarFor(w, m_isFocusMode, m_isWriterToolbarHidden) : Toolbar::none;
    m_toolbarSlot->setVisible(m_toolbar != Toolbar::none);
    m_fullToolbar->setVisible(m_toolbar == Toolbar::full);
    m_compactToolbar->setVisible(m_toolbar == Toolbar::compact);
    m_minimalToolbar->setVisible(m_toolbar == Toolbar::minimal);
    m_compactToolbar->setMaximumWidth(m_isFocusMode ? 1120 : 1180);
    m_minimalToolbar->setMaximumWidth(m_isFocusMode ? 1120 : 1180);
    m_findReplace->setNarrow(w < 700);
    m_meta->setCompact(sizes.compactMeta);

    // Writer row: at most 1120 wide, centred; the notes a quarter of the width.
    m_notesPanel->setFixedWidth(int(PoemDetailLayout::notesWidth(w)));
    m_editorFrame->setMinimumWidth(m_isFocusMode ? 420 : 0);
    m_editorFrame->setMinimumHeight(editorMinimumHeight());

    m_columnLayout->setSpacing(sizes.spacing);
    const int columnWidth = std::max(0, std::min(w - 2 * sizes.paddingX, sizes.maxWidth));
    // The editor row (and the footer below it) at most 1120 wide in writer mode, centred; at most
    // 1180 otherwise, at the leading edge.
    const int rowWidth = std::min(columnWidth, m_isFocusMode ? 1120 : 1180);
    const int side = m_isFocusMode ? (columnWidth - rowWidth) / 2 : 0;
    m_editorRow->layout()->setContentsMargins(side, 0, columnWidth - rowWidth - side, 0);
    m_footer->layout()->setContentsMargins(side, 0, columnWidth - rowWidth - side, 0);
    const int x = sizes.paddingX + std::max(0, (w - 2 * sizes.paddingX - columnWidth) / 2);
    // The writer's dark strip at the leading edge never reaches under the page's content.
    m_writerStripWidth = std::clamp(x, 0, 64);
    if (m_isEditing)
        fitColumnToPane();
    else
        placeReadingColumn(sizes);
}

int PoemDetailView::readingColumnWidth(const PoemDetailLayout::Sizes& sizes, bool scrolls) const
{
    const int contentWidth = width() - (scrolls ? m_scroll->verticalScrollBar()->sizeHint().width() : 0);
    return std::max(0, std::min(contentWidth - 2 * sizes.paddingX, sizes.maxWidth));
}

// While reading the column scrolls, not the reading view, which shows the whole text: at least
// the reading height, more for a long poem. The view is measured at the width it then has (the
// column's, less the scroll bar when the column scrolls), so that its text is laid out once for
// it. Whether the column scrolls is decided with the height the text has now: narrower, a text
// is never lower, so the decision holds; a text still being laid out keeps the scroll bar until
// it is whole.
void PoemDetailView::placeReadingColumn(const PoemDetailLayout::Sizes& sizes)
{
    const int h = height();
    const auto columnHeightAt = [&](int columnWidth) {
        const int textHeight = m_reader->documentHeightForWidth(std::min(columnWidth, 1180) - 2) + 2;
        const int minimum = int(PoemDetailLayout::readerMinHeight(m_isFocusMode, m_textLines));
        m_reader->setMinimumHeight(std::max(minimum, textHeight));
        // The layouts between the view and the column take its new height now, not on their next
        // events: measured with the height it had, a view whose long text was just dropped would
        // keep the whole text's height, and the text that comes in would be laid out at once for it.
        m_readerFrame->layout()->activate();
        m_textPanel->layout()->activate();
        m_columnLayout->activate();
        return std::max(m_column->minimumSizeHint().height(),
                        m_columnLayout->hasHeightForWidth() ? m_columnLayout->heightForWidth(columnWidth) : 0);
    };
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    int columnWidth = readingColumnWidth(sizes, m_readingScrolls);
    int columnHeight = columnHeightAt(columnWidth);
    const bool scrolls = sizes.paddingTop + columnHeight + sizes.paddingBottom > h;
    if (scrolls != m_readingScrolls && (scrolls || m_reader->isLaidOut())) {
        m_readingScrolls = scrolls;
        columnWidth = readingColumnWidth(sizes, scrolls);
        columnHeight = columnHeightAt(columnWidth);
    }
    const int contentWidth = width() - (m_readingScrolls ? m_scroll->verticalScrollBar()->sizeHint().width() : 0);
    const int contentHeight = std::max(h, sizes.paddingTop + columnHeight + sizes.paddingBottom);
    const int left = sizes.paddingX + std::max(0, (contentWidth - 2 * sizes.paddingX - columnWidth) / 2);
    m_content->resize(contentWidth, contentHeight);
    m_column->setGeometry(left, sizes.paddingTop, columnWidth, contentHeight - sizes.paddingTop - sizes.paddingBottom);
}

// The editor shows at least three lines of the text, with the inset above and below them.
int PoemDetailView::editorMinimumHeight() const
{
    const RichPoemTextView::EditorAppearance look =
        m_isFocusMode ? RichPoemTextView::EditorAppearance::paper : RichPoemTextView::EditorAppearance::standard;
    const int inset = int(std::lround(RichPoemTextView::containerInset(look).height()));
    const QMargins frame = m_editorFrame->layout()->contentsMargins();
    // A line as the text lays it out (with its paragraph spacing), at least the font's.
    int line = QFontMetrics(EditorFonts::editorFont(17)).lineSpacing();
    if (const QTextBlock first = m_editor->document()->firstBlock(); first.isValid() && first.layout()->lineCount() == 1)
        line = std::max(line, int(std::ceil(m_editor->document()->documentLayout()->blockBoundingRect(first).height())));
    return 3 * line + 2 * inset + frame.top() + frame.bottom() + 4;
}

// On a pane that scrolls while editing, the caret's line is kept in view as the text view keeps
// it in its own: once the view has scrolled itself, the pane follows.
void PoemDetailView::followCaret()
{
    if (!m_isEditing || m_scroll->verticalScrollBar()->maximum() == 0 || !m_editor->isVisible())
        return;
    // The keyboard in the find bar (a match found, a replacement made): the bar stays whole
    // where the poet works in it, its result line included, with as much of the text below it
    // as the pane holds.
    const FindReplaceBar* bar = findReplaceBar();
    if (bar && bar->isVisible() && bar->isAncestorOf(QApplication::focusWidget())) {
        showFindBarWithText();
        return;
    }
    // The keyboard on another control of the pane (a header button, while a long change ends in
    // the text): that control stays in view.
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused != m_editor && m_content->isAncestorOf(focused)) {
        m_scroll->ensureWidgetVisible(focused, 0, 0);
        return;
    }
    // The whole text area where the pane holds it, else as much of it around the caret.
    const QRect frame(m_editorFrame->mapTo(m_content, QPoint(0, 0)), m_editorFrame->size());
    if (frame.height() <= m_scroll->viewport()->height())
        m_scroll->ensureVisible(frame.center().x(), frame.center().y(), 0, frame.height() / 2);
    const QRect caret = m_editor->cursorRect();
    const QPoint centre = m_editor->viewport()->mapTo(m_content, caret.center());
    m_scroll->ensureVisible(centre.x(), centre.y(), 0, caret.height() / 2 + 6);
}

// The find bar just opened on a pane that scrolls: it comes into view with the text below it,
// as much of the text as the pane holds beside the bar.
void PoemDetailView::showFindBarWithText()
{
    FindReplaceBar* bar = findReplaceBar();
    if (!m_isEditing || !bar)
        return;
    m_columnLayout->activate();
    if (m_scroll->verticalScrollBar()->maximum() == 0)
        return;
    const QRect frame(m_editorFrame->mapTo(m_content, QPoint(0, 0)), m_editorFrame->size());
    const QRect shown(bar->mapTo(m_content, QPoint(0, 0)), bar->size());
    const QRect both = frame.united(shown);
    const int height = std::min(both.height(), m_scroll->viewport()->height());
    m_scroll->verticalScrollBar()->setValue(both.top() + height - m_scroll->viewport()->height());
    m_scroll->ensureVisible(shown.center().x(), shown.center().y(), 0, shown.height() / 2);
}
