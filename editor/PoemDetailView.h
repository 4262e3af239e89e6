#pragma once

#include "editor/DetailHeaderBar.h"
#include "editor/FindReplaceBar.h"
#include "editor/FormattingToolbar.h"
#include "editor/PoemDetailLayout.h"
#include "editor/PoemDetailPane.h"
#include "editor/PoemEditSession.h"
#include "editor/PoemExportActions.h"
#include "editor/PoemFindReplace.h"
#include "editor/PoemMetaPanel.h"
#include "editor/PoemNotesPanel.h"
#include "editor/PoemPrintActions.h"
#include "editor/PoemTextImportAction.h"
#include "editor/PoemToolActions.h"
#include "editor/RichPoemTextView.h"
#include "editor/StoredRichText.h"

#include <QPointer>
#include <memory>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class RoundedPanel;
class WritingStatsBar;
struct WritingStats;

// The pane in which one poem is read and edited, put together from its parts: the header bar,
// the metadata card (PoemMetaPanel), and the text panel with the reading view or the rich-text
// editor, the formatting toolbars, the find bar and, in writer mode, the notes
// (PoemNotesPanel). Every edit goes to the pane's PoemEditSession, which writes it into the
// poem and saves it at once; the pane shows what the session reports. The commands live in
// their own objects: find and replace, the toolbar's tools, export, printing and the text
// import. Two switches drive the pane: editing and writer mode; writer mode is reported to the
// window as a level. Its widgets are built and laid out in PoemDetailViewBuild.cpp.
class PoemDetailView : public PoemDetailPane {
    Q_OBJECT

public:
    // The counts of a text this long or longer are made on the worker pool (at 400,000 lines they
    // would hold the window for some 20 ms after every write); a shorter text's at once.
    static constexpr qsizetype countedAsideCharacters = 100000;

    PoemDetailView(const Inputs& inputs, QWidget* parent = nullptr);
    ~PoemDetailView() override;

    Poem* poem() const override;
    QString textImportReading() const override;
    void showPoem(Poem* poem, bool startInWriterMode) override;
    void setTextHighlight(const QString& text) override;
    void editText() override;
    void takeKeyboard() override;

    // View state.
    bool isEditing() const { return m_isEditing; }
    bool isFocusMode() const { return m_isFocusMode; }
    void setEditing(bool editing);
    void setFocusMode(bool on);
    // The writer's two switches: view state of this pane, stored nowhere (a new pane shows the
    // notes and the tools).
    bool isWriterToolbarHidden() const { return m_isWriterToolbarHidden; }
    void setWriterToolbarHidden(bool hidden);
    bool isWriterNotesVisible() const { return m_isWriterNotesVisible; }
    void setWriterNotesVisible(bool visible);
    // The status line above the text: what the last command did with the poem.
    std::optional<QString> importStatus() const { return m_importStatus; }
    void setImportStatus(const std::optional<QString>& status);

    // The parts the pane is made of.
    PoemEditSession* session() const { return m_session; }
    PoemFindReplace& findReplace() { return *m_findReplace; }
    PoemToolActions& tools() { return m_tools; }
    PoemExportActions& exportActions() { return m_exportActions; }
    PoemPrintActions& printActions() { return m_printActions; }
    PoemTextImportAction& importAction() { return m_importAction; }

    // What a person sees, for tests.
    DetailHeaderBar* headerBar() const { return m_header; }
    PoemMetaPanel* metaPanel() const { return m_meta; }
    // The toolbar and the find bar on screen now, or null (the find bar as findReplace().bar()).
    FormattingToolbar* formattingToolbar() const;
    FindReplaceBar* findReplaceBar() const { return m_findReplace->bar(); }
    RichPoemTextView* editor() const { return m_editor; }
    RichPoemTextView* reader() const { return m_reader; }
    PoemNotesPanel* notesPanel() const { return m_notesPanel; }
    QPlainTextEdit* notesEditor() const { return m_notesPanel->editor(); }
    WritingStatsBar* statsBar() const { return m_stats; }
    WritingStatsBar* footerStatsBar() const { return m_footerStats; }
    QLabel* saveStatusLabel() const { return m_saveStatusLabel; }
    QLabel* importStatusLabel() const { return m_importStatusLabel; }
    // The line shown while text is on its way (a file read for the text, a large paste), and
    // its button that stops it.
    QWidget* incomingTextRow() const { return m_importReadingRow; }
    QLabel* incomingTextLabel() const { return m_importReadingLabel; }
    QToolButton* importCancelButton() const { return m_importCancelButton; }
    QLabel* readingModeLabel() const { return m_readingLabel; }
    // The area that scrolls the pane's column (while reading, and while editing on a low pane).
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The pane's background, in its coordinates.
    void paintBackground(QPainter& painter) const;
    // What the pane and the editor's frame show behind the editor's text, onto `area` of its
    // viewport.
    void paintBehindEditor(QPainter& painter, const QRect& area) const;
    void buildHeader();
    void buildTextPanel();
    void buildToolbars();
    void connectSession();
    // Closing and quitting (the context's commitEditing()) let the editor's long change and the
    // keys held behind it in first; so does anything else that reads or changes the poem's text
    // (the context's commitTextEditing()), but the pane's own views and edit session.
    void registerWithContext();
    void poemDidChange();
    void refreshMetadata();
    void refreshTextViews();
    // The badges and m_textLines for the poem's text as it is now.
    void refreshStats();
    void countStatsAside();
    void showStats(const WritingStats& stats);
    void refreshAfterOwnEdit();
    void applyModes();
    // The pane's own texts in the language chosen now (from the constructor and on a language
    // change); its parts set theirs in their own retranslate().
    void retranslate();
    // A language change: every text of the pane in the new language, in place; the poem, the
    // modes, the text with its caret, selection, scroll position and undo history, and the
    // keyboard focus stay.
    void languageChanged();
    // Stops the text on its way: the file being read for it, or the paste (the reading line's
    // button, Escape).
    void cancelIncomingText();
    void showReadingLine();
    void relayout();
    int editorMinimumHeight() const;
    void followCaret();
    void showFindBarWithText();
    void fitColumnToPane();
    void leaveReadingView();
    // The reading layout's column: its width (narrower by the scroll bar when it scrolls), and
    // its place with the reading view measured at the width it then has.
    int readingColumnWidth(const PoemDetailLayout::Sizes& sizes, bool scrolls) const;
    void placeReadingColumn(const PoemDetailLayout::Sizes& sizes);
    void showReadingView();
    void showSaveStatus();
    void backToList();
    void finishWriting();
    void startWriting();
    void focusEditor();
    void focusReaderIfFocusInside();
    RichPoemTextView::Bindings editorBindings(bool writable);

    Inputs m_inputs;
    PoemEditSession* m_session = nullptr;
    QPointer<ManagedObjectContext> m_registeredContext;
    // The pane's text views are reading the poem's stored text.
    bool m_readingOwnText = false;
    QString m_textHighlight;

    bool m_isEditing = false;
    bool m_isFocusMode = false;
    std::optional<QString> m_importStatus;
    // The status line says the store refused a picture, which the context saves again: it goes
    // once the poem is written.
    bool m_stampRefused = false;
    bool m_statusWaitsForWrite = false;
    // The poem whose file was being read when another poem was chosen: shown again, it says so.
    QPointer<Poem> m_readCancelledFor;
    bool m_isWriterToolbarHidden = false;
    bool m_isWriterNotesVisible = true;
    bool m_onScreen = false;
    // The reading view grows on the next turn of the event loop (a step of its layout).
    bool m_readerGrowthPending = false;
    // The reading layout's column scrolls (as it last did).
    bool m_readingScrolls = true;
    // The non-blank lines of the poem's text, as its counts last showed them.
    int m_textLines = 0;
    // The poem whose counts the badges show (or show as not yet counted).
    QPointer<Poem> m_countedPoem;
    // Counts asked for so far: a count made aside is shown only while it is the one asked last.
    quint64 m_statsAsked = 0;
    // A count runs aside; the long text asked for since waits for it (null: none).
    bool m_statsCounting = false;
    QString m_statsWaiting;
    // The poem's rich text as stored, for the text views' loads: a click on a card loads both
    // views, each turn of the pencil one of them; the store is read once until the poem changes.
    StoredRichText* m_storedRichText = new StoredRichText(this);
    PoemDetailLayout::Toolbar m_toolbar = PoemDetailLayout::Toolbar::none;
    int m_writerStripWidth = 64;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    DetailHeaderBar* m_header = nullptr;
    PoemMetaPanel* m_meta = nullptr;

    QWidget* m_textPanel = nullptr;
    QWidget* m_headingRow = nullptr;
    QLabel* m_poemHeading = nullptr;
    QLabel* m_readingLabel = nullptr;
    QLabel* m_importStatusLabel = nullptr;
    QWidget* m_importReadingRow = nullptr;
    QLabel* m_importReadingLabel = nullptr;
    QToolButton* m_importCancelButton = nullptr;
    QWidget* m_toolbarSlot = nullptr;
    QWidget* m_findBarSlot = nullptr;
    FormattingToolbar* m_fullToolbar = nullptr;
    FormattingToolbar* m_compactToolbar = nullptr;
    FormattingToolbar* m_minimalToolbar = nullptr;
    WritingStatsBar* m_stats = nullptr;
    QWidget* m_editorRow = nullptr;
    RoundedPanel* m_editorFrame = nullptr;
    RichPoemTextView* m_editor = nullptr;
    PoemNotesPanel* m_notesPanel = nullptr;
    QWidget* m_footer = nullptr;
    WritingStatsBar* m_footerStats = nullptr;
    QLabel* m_saveStatusLabel = nullptr;
    RoundedPanel* m_readerFrame = nullptr;
    RichPoemTextView* m_reader = nullptr;
    QWidget* m_bottomSpace = nullptr;

    // Made in buildToolbars, with its bars, once the slot they stand in exists.
    std::unique_ptr<PoemFindReplace> m_findReplace;
    PoemToolActions m_tools;
    PoemExportActions m_exportActions;
    PoemPrintActions m_printActions;
    PoemTextImportAction m_importAction;
};
