#pragma once

#include "editor/PoemDetailPane.h"
#include "library/ToolActions.h"
#include "platform/ScreenFit.h"

#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <QRect>

#include <memory>

class BackupActions;
class CSVImportAction;
class ImportReviewActions;
class ReportActions;
class DetailColumn;
class LibraryController;
class LibraryListColumn;
class LibrarySidebar;
class ManagedObjectContext;
class QAction;
class QToolBar;
class QVariantAnimation;
class SettingsCommands;
class TrashView;
class WindowFrameOverlay;

// The library window: the toolbar and the three columns (sidebar, list, detail) around one
// LibraryController, which holds the list state and the poem actions. The window composes the
// widgets, wires the tool tiles to their actions and lays itself out for writer mode; the
// actions that need a window (panels, sheets, the trash) start here.
class ContentView : public QMainWindow {
    Q_OBJECT

public:
    explicit ContentView(ManagedObjectContext& context, QWidget* parent = nullptr);
    ~ContentView() override;

    LibraryController& controller() const { return *m_controller; }
    BackupActions& backupActions() const { return *m_backupActions; }
    ImportReviewActions& importReviewActions() const { return *m_importActions; }
    CSVImportAction& csvImportAction() const { return *m_csvImportAction; }
    ReportActions& reportActions() const { return *m_reportActions; }
    // The menu commands of the settings and info windows, in the window's menu bar.
    SettingsCommands& settingsCommands() const { return *m_settingsCommands; }

    // How the detail column makes the pane of the selected poem, and whether that pane has a
    // writer mode (a new poem then opens in it). The plain read-only pane has none.
    void setDetailPaneFactory(PoemDetailPane::Factory factory, bool supportsWriterMode);

    // What the tool tiles do; the tiles not built yet call the controller's empty slots.
    ToolActions toolActions();

    // CSV import: the panel, then the import of the chosen file (the folder that holds it is
    // remembered).
    void openCSVPanel();

    // Opens (true) or closes the trash window.
    void setShowTrash(bool shown);
    bool showTrash() const { return m_showTrash; }
    TrashView* trashView() const;

    // Runs once when the window first comes on screen: the first load, then, after the first
    // frame, the daily safety backup.
    void runStartupSequence();

    // The size the window opens at: the default size where the free area of its screen (without
    // panels and docks) holds it with the window's frame, else as much of it as fits.
    static constexpr QSize defaultSize{1320, 820};
    static QSize initialSize(const QRect& availableGeometry, const QMargins& frameMargins);

    // Layout of the shell in the current mode (the target of a running animation).
    static constexpr int shellMinimumWidth = 860;
    static constexpr int shellMinimumHeight = 580;
    static constexpr int sidebarWidth = 176;
    static constexpr int detailColumnMinimumWidth = 420;
    static constexpr int writerDetailColumnMinimumWidth = 760;

    QToolBar* mainToolBar() const { return m_toolBar; }
    LibrarySidebar* sidebar() const { return m_sidebar; }
    LibraryListColumn* listColumn() const { return m_listColumn; }
    DetailColumn* detailColumn() const { return m_detailColumn; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildToolBar();
    void buildShell();
    void fitToScreen();
    void applyWriterModeLayout(bool animated);
    // On a screen too narrow for the three columns, a poem shown takes the window's width: the
    // sidebar and the list make way while it is shown ("Liste" brings them back).
    bool paneTakesTheWidth() const;
    bool listColumnsCollapsed() const;
    void followSelectionOnNarrowScreen();
    void keyboardToThePoem();
    // While a CSV import waits for its safety backup the window takes no input (what is typed
    // then would be in neither the backup nor, once the import overwrote it, the archive);
    // afterwards the keyboard goes back where it was.
    void holdInputWhileImportingCSV();
    // The detail column's minimum width, narrowed where the screen has no room for it.
    int detailMinimumWidth(bool writer) const;
    // Sets the window's own texts (the toolbar's) and its locale in the language chosen now,
    // from the constructor and on a language change.
    void retranslate();
    // A language change: the window and its columns take their new texts.
    void languageChanged();

    std::unique_ptr<LibraryController> m_controller;
    std::unique_ptr<BackupActions> m_backupActions;
    std::unique_ptr<ImportReviewActions> m_importActions;
    std::unique_ptr<CSVImportAction> m_csvImportAction;
    std::unique_ptr<ReportActions> m_reportActions;
    std::unique_ptr<SettingsCommands> m_settingsCommands;
    bool m_showTrash = false;
    bool m_appeared = false;
    bool m_inputHeld = false;
    QPointer<QWidget> m_focusBeforeHold;
    // The shell's minimum and the room the screen leaves it below the menu and tool bars.
    QSize m_shellMinimum{shellMinimumWidth, shellMinimumHeight};
    QSize m_shellRoom{ScreenFit::unbounded, ScreenFit::unbounded};

    QToolBar* m_toolBar = nullptr;
    QAction* m_newPoemAction = nullptr;
    QWidget* m_brandAction = nullptr;
    LibrarySidebar* m_sidebar = nullptr;
    LibraryListColumn* m_listColumn = nullptr;
    DetailColumn* m_detailColumn = nullptr;
    QPointer<TrashView> m_trashView;
    WindowFrameOverlay* m_frameOverlay = nullptr;
    QVariantAnimation* m_writerModeAnimation = nullptr;
};
