#pragma once

#include "app/RhymeProvider.h"
#include "editor/DetailHeaderBar.h"
#include "editor/FindReplaceBar.h"
#include "editor/FormattingToolbar.h"
#include "editor/PoemDetailPane.h"
#include "editor/PoemEditSession.h"
#include "editor/PoemExportActions.h"
#include "editor/PoemPrintActions.h"
#include "editor/PoemTextImportAction.h"
#include "editor/RichPoemTextView.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class QBoxLayout;
class QVBoxLayout;
class RoundedPanel;
class WritingStatsBar;

// The pane in which one poem is read and edited: header bar, metadata panel (title, date,
// category, the two flags) and the text panel with the reading view or the rich-text editor.
// Every edit goes to the pane's PoemEditSession, which writes it into the poem and saves it at
// once; the pane shows what the session reports. Two switches drive it: editing and writer
// mode; writer mode is reported to the window as a level. Its widgets are built and laid out
// in PoemDetailViewBuild.cpp, its tools (closing line, pictures, rhymes) in
// PoemDetailViewTools.cpp.
class PoemDetailView : public PoemDetailPane {
    Q_OBJECT

public:
    PoemDetailView(const Inputs& inputs, QWidget* parent = nullptr);
    ~PoemDetailView() override;

    static Factory factory();

    Poem* poem() const override;
    void showPoem(Poem* poem, bool startInWriterMode) override;
    void setTextHighlight(const QString& text) override;

    // View state.
    bool isEditing() const { return m_isEditing; }
    bool isFocusMode() const { return m_isFocusMode; }
    void setEditing(bool editing);
    void setFocusMode(bool on);
    QString saveStatus() const { return m_session->saveStatus(); }
    std::optional<QString> importStatus() const { return m_importStatus; }
    void setImportStatus(const std::optional<QString>& status);
    bool showFindReplace() const { return m_showFindReplace; }
    void setShowFindReplace(bool show);
    // Find and replace.
    QString findText() const { return m_findText; }
    QString replaceText() const { return m_replaceText; }
    std::optional<QString> findReplaceStatus() const { return m_findReplaceStatus; }
    void findNext() { find(false); }
    void findPrevious() { find(true); }
    void replaceCurrent();
    void replaceAll();
    // The toolbar's find action: opens the bar with no status, or closes it.
    void toggleFindReplace();
    FindReplaceBar* findReplaceBar() const;

    // The toolbars' tools.
    FormattingToolbar* formattingToolbar() const;
    QString standardPoemFooter() const;
    void openImageImportPanel();
    // Inserts the picture file into this pane's editor for `poem`, stamps and saves the poem
    // and reports in the status lines; false when nothing was inserted.
    bool insertPictureFile(Poem* poem, const QString& path);
    void openRhymeSearch(std::optional<RhymeProvider> provider);
    static std::optional<QString> promptForRhymeWord(QWidget* parent);
    static std::optional<QString> normalizedRhymeWord(const QString& text);

    // The writer's two switches: view state of this pane, stored nowhere (a new pane shows the
    // notes and the tools).
    bool isWriterToolbarHidden() const { return m_isWriterToolbarHidden; }
    void setWriterToolbarHidden(bool hidden);
    bool isWriterNotesVisible() const { return m_isWriterNotesVisible; }
    void setWriterNotesVisible(bool visible);
    static constexpr double panelCornerRadius = 8;
    // Toggles full screen of the active window; nothing without one.
    static void toggleFullScreen();

    // Saving, through the session.
    void setTitle(const QString& title) { m_session->setTitle(title); }
    QStringList availableCategories() const;
    static QStringList availableCategories(const std::optional<QString>& category, const QStringList& setting);

    // Export, print and print preview, text import.
    using ExportFormat = PoemExportActions::ExportFormat;
    void openExportPanel(ExportFormat format) { m_exportActions.openExportPanel(format); }
    void exportPoem(const QString& path, ExportFormat format) { m_exportActions.exportPoem(path, format); }
    void openPrintPreview() { m_printActions.openPrintPreview(); }
    void printPoem() { m_printActions.printPoem(); }
    const std::optional<PrintPreview>& printPreview() const { return m_printActions.printPreview(); }
    PrintPreviewView* printPreviewSheet() const { return m_printActions.previewSheet(); }
    void openSingleTextImportPanel() { m_importAction.openSingleTextImportPanel(); }
    void importText(const QString& path) { m_importAction.importText(path); }

    // Layout, from the pane's size.
    struct Layout {
        DetailHeaderBar::Kind header = DetailHeaderBar::Kind::full;
        bool compactMeta = false;
        int spacing = 14;
        int maxWidth = 1180;
        int paddingX = 24;
        int paddingTop = 18;
        int paddingBottom = 18;
    };
    static Layout layoutFor(int width, int height, bool writerMode);
    enum class Toolbar { none, minimal, compact, full };
    static Toolbar toolbarFor(double width, bool writerMode, bool toolsHidden);
    static double notesWidth(double width);
    static double readerMinHeight(bool writerMode, const QString& text);

    // What a person sees, for tests.
    DetailHeaderBar* headerBar() const { return m_header; }
    QLineEdit* titleField() const { return m_titleField; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QDateEdit* dateEdit() const { return m_dateEdit; }
    QLabel* dateLabel() const { return m_dateLabel; }
    QComboBox* categoryMenu() const { return m_categoryMenu; }
    QLabel* categoryLabel() const { return m_categoryLabel; }
    QCheckBox* publishedBox() const { return m_published; }
    QCheckBox* podcastBox() const { return m_podcast; }
    RichPoemTextView* editor() const { return m_editor; }
    RichPoemTextView* reader() const { return m_reader; }
    QPlainTextEdit* notesEditor() const { return m_notes; }
    QWidget* notesPanel() const;
    WritingStatsBar* statsBar() const { return m_stats; }
    WritingStatsBar* footerStatsBar() const { return m_footerStats; }
    QLabel* saveStatusLabel() const { return m_saveStatusLabel; }
    QLabel* importStatusLabel() const { return m_importStatusLabel; }
    // The line shown while a file is read for the text, and its button that stops the read.
    QWidget* importReadingRow() const { return m_importReadingRow; }
    QLabel* importReadingLabel() const { return m_importReadingLabel; }
    QToolButton* importCancelButton() const { return m_importCancelButton; }
    bool isReadingImport() const { return m_importAction.isReading(); }
    QLabel* readingModeLabel() const { return m_readingLabel; }
    QWidget* metaPanel() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildHeader();
    void buildMetaPanel();
    void buildTextPanel();
    void connectSession();
    void poemDidChange();
    void refreshMetadata();
    void showTitle(const QString& title);
    void refreshCategories();
    void refreshNotes();
    void refreshTextViews();
    void refreshStats();
    void refreshFlags();
    void refreshAfterOwnEdit();
    void applyModes();
    void find(bool backwards);
    void refreshFindBars();
    void buildToolbars();
    // A language change: every text of the pane in the new language, in place; the poem, the
    // modes, the text with its caret, selection, scroll position and undo history, and the
    // keyboard focus stay.
    void retranslate();
    // Stops the file being read for the text (the reading line's button, Escape).
    void cancelImportReading();
    void relayout();
    void showSaveStatus();
    void notesEdited();
    void backToList();
    void finishWriting();
    void startWriting();
    void focusEditor();
    void focusReaderIfFocusInside();
    RichPoemTextView::Bindings editorBindings(bool writable);
    // The palette of the controls that stand on the dark card or pane.
    static QPalette libraryControlPalette(QPalette p);

    Inputs m_inputs;
    PoemEditSession* m_session = nullptr;
    QString m_textHighlight;

    bool m_isEditing = false;
    bool m_isFocusMode = false;
    std::optional<QString> m_importStatus;
    bool m_showFindReplace = false;
    QString m_findText;
    QString m_replaceText;
    std::optional<QString> m_findReplaceStatus;
    bool m_isWriterToolbarHidden = false;
    bool m_isWriterNotesVisible = true;
    bool m_onScreen = false;
    // The notes editor is being filled from the poem (no edit of the person's).
    bool m_loadingNotes = false;
    // The reading view grows on the next turn of the event loop (a step of its layout).
    bool m_readerGrowthPending = false;
    Toolbar m_toolbar = Toolbar::none;
    int m_writerStripWidth = 64;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    DetailHeaderBar* m_header = nullptr;

    RoundedPanel* m_meta = nullptr;
    QVBoxLayout* m_metaLayout = nullptr;
    QBoxLayout* m_dateCategoryRow = nullptr;
    QLineEdit* m_titleField = nullptr;
    QLabel* m_titleLabel = nullptr;
    QDateEdit* m_dateEdit = nullptr;
    QLabel* m_dateLabel = nullptr;
    QComboBox* m_categoryMenu = nullptr;
    QLabel* m_categoryLabel = nullptr;
    QCheckBox* m_published = nullptr;
    QCheckBox* m_podcast = nullptr;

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
    FindReplaceBar* m_fullFindBar = nullptr;
    FindReplaceBar* m_compactFindBar = nullptr;
    FormattingToolbar* m_fullToolbar = nullptr;
    FormattingToolbar* m_compactToolbar = nullptr;
    FormattingToolbar* m_minimalToolbar = nullptr;
    WritingStatsBar* m_stats = nullptr;
    QWidget* m_editorRow = nullptr;
    RoundedPanel* m_editorFrame = nullptr;
    RichPoemTextView* m_editor = nullptr;
    RoundedPanel* m_notesPanel = nullptr;
    QLabel* m_notesHeading = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QWidget* m_footer = nullptr;
    WritingStatsBar* m_footerStats = nullptr;
    QLabel* m_saveStatusLabel = nullptr;
    RoundedPanel* m_readerFrame = nullptr;
    RichPoemTextView* m_reader = nullptr;
    QWidget* m_bottomSpace = nullptr;

    PoemExportActions m_exportActions;
    PoemPrintActions m_printActions;
    PoemTextImportAction m_importAction;
};
