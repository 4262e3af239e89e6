/*
 * Builds the library's main window: a toolbar holding the brand and a new-poem action, and a shell
 * of sidebar, list column and detail column, all driven by one owned LibraryController. The
 * backup, import-review, CSV and report action objects reach the controller only through the hook
 * lambdas given here. The window follows the controller's stateChanged and writerModeChanged to
 * hide or restore the side columns (animated when entering or leaving writer mode) and to move the
 * keyboard. On first show it fits itself to the screen's free area, loads the initial state, and
 * runs the daily backup after the first frame that shows cards.
 */
#include "library/ContentView.h"

#include "app/AppPreferences.h"
#include "app/AppTheme.h"
#include "app/L10n.h"
#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "app/PoemPredicates.h"
#include "app/RobotoFont.h"
#include "app/SortDescriptor.h"
#include "backup_export/BackupActions.h"
#include "import_review/CSVImportAction.h"
#include "import_review/ImportReviewActions.h"
#include "library/DetailColumn.h"
#include "library/LibraryController.h"
#include "library/LibraryListColumn.h"
#include "library/LibrarySidebar.h"
#include "library/TitlebarBrand.h"
#include "library/TrashView.h"
#include "library/WindowChromeStyler.h"
#include "library/WindowFrameOverlay.h"
#include "platform/PanelService.h"
#include "platform/ScreenFit.h"
#include "platform/SymbolIcons.h"
#include "reports/ReportActions.h"
#include "settings/SettingsCommands.h"
#include "settings/UpdateManager.h"
#include "widgets/FocusRing.h"
#include "widgets/FolderPanels.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWindow>

#include <algorithm>
#include <memory>

ContentView::ContentView(ManagedObjectContext& context, QWidget* parent)
    : QMainWindow(parent)
    , m_controller(std::make_unique<LibraryController>(context))
{
    // The hooks capture this raw pointer; the window's unique_ptr keeps the controller alive while
    // they can run.
    LibraryController* controller = m_controller.get();
    m_backupActions = std::make_unique<BackupActions>(
        this, context,
        BackupActions::Hooks{
            .fetchAllPoems = [controller](bool includeDeleted) { return controller->fetchAllPoems(includeDeleted); },
            .setScanStatus = [controller](const QString& status) { controller->setScanStatus(status); },
            .setLastBackupURL = [controller](const std::optional<QString>& path) { controller->setLastBackupURL(path); },
            .restoreDidFinish = [controller] { controller->restoreDidFinish(); },
            .scanStatusRevision = [controller] { return controller->scanStatusRevision(); },
            .textImportReading =
                [this] {
                    // The hook can run before buildShell has made the detail column, or while no
                    // pane is open; either way it yields an empty string.
                    PoemDetailPane* pane = m_detailColumn ? m_detailColumn->pane() : nullptr;
                    return pane ? pane->textImportReading() : QString();
                },
        });
    connect(controller, &LibraryController::textImportEnded, this,
            [this](const QString& status) { m_backupActions->textImportEnded(status); });
    m_importActions = std::make_unique<ImportReviewActions>(
        this, context,
        ImportReviewActions::Hooks{
            .fetchAllPoems = [controller](bool includeDeleted) { return controller->fetchAllPoems(includeDeleted); },
            .setScanStatus = [controller](const QString& status) { controller->setScanStatus(status); },
            .setScanningFolder = [controller](bool scanning) { controller->setScanningFolder(scanning); },
            .setShowImportReview = [controller](bool shown) { controller->setShowImportReview(shown); },
            .refreshImportUndoFlag = [controller] { controller->refreshImportUndoFlag(); },
            .refreshImportReportFlag = [controller] { controller->refreshImportReportFlag(); },
            .reloadRows = [controller] { controller->reloadRows(); },
        });
    m_csvImportAction = std::make_unique<CSVImportAction>(
        context,
        CSVImportAction::Hooks{
            .setScanStatus = [controller](const QString& status) { controller->setScanStatus(status); },
            .reloadRows = [controller] { controller->reloadRows(); },
        });
    // The reports fetch themselves, so that a failed fetch reaches the status line as an
    // error rather than as an empty archive.
    m_reportActions = std::make_unique<ReportActions>(
        this,
        ReportActions::Hooks{
            .fetchPoemsOutsideTrash =
                [&context] {
                    // Fetches only poems in the archive (the inArchive predicate), sorted on
                    // updatedAt, straight from the context rather than through the controller.
                    FetchRequest request = Poem::fetchRequest();
                    request.predicate = PoemPredicates::inArchive();
                    request.sortDescriptors = {SortDescriptor(QStringLiteral("updatedAt"), false)};
                    return context.fetch(request);
                },
            .setScanStatus = [controller](const QString& status) { controller->setScanStatus(status); },
        });

    setWindowTitle(QStringLiteral("quillStead"));
    resize(defaultSize);
    buildToolBar();
    // retranslate sets the new-poem action's text, so it must come after buildToolBar.
    retranslate(); // the locale too: the columns made next take it from the start on
    // The animation only runs from 0 to 1 over 180 ms; applyWriterModeLayout connects fresh
    // handlers to it for each change.
    m_writerModeAnimation = new QVariantAnimation(this);
    m_writerModeAnimation->setDuration(180);
    m_writerModeAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    m_writerModeAnimation->setStartValue(0.0);
    m_writerModeAnimation->setEndValue(1.0);
    // The shell takes the unfitted minimum size here; fitToScreen narrows it once the screen is
    // known.
    buildShell();
    m_settingsCommands = std::make_unique<SettingsCommands>(context, UpdateManager::shared());
    m_settingsCommands->installMenus(menuBar());
    menuBar()->setStyleSheet(QStringLiteral("QMenuBar { background: %1; color: %2; padding: 2px 6px; }"
                                            "QMenuBar::item { padding: 3px 8px; background: transparent; }"
                                            "QMenuBar::item:selected { background: rgba(179, 144, 67, 36); border-radius: 4px; }")
                                 .arg(AppTheme::libraryBlack().name(), AppTheme::libraryText().name()));
    // Poems saved through the settings commands reload the list's rows.
    m_settingsCommands->setOnPoemsSaved([controller] { controller->reloadRows(); });
    connect(&L10n::languageNotifier(), &L10n::LanguageNotifier::languageChanged, this, &ContentView::languageChanged);
    // The overlay covers the whole window above every other child; resizeEvent keeps its geometry
    // and stacking in step.
    m_frameOverlay = new WindowFrameOverlay(this);
    m_frameOverlay->setGeometry(rect());
    m_frameOverlay->raise();
    WindowChromeStyler::configure(this, false);
    // Each switch of writer mode relayouts with animation, and leaving writer mode also returns
    // the keyboard to the poem.
    connect(controller, &LibraryController::writerModeChanged, this, [this](bool active) {
        applyWriterModeLayout(true);
        if (!active)
            keyboardToThePoem();
    });
    // Both slots run on every controller state change, the input hold first.
    connect(controller, &LibraryController::stateChanged, this, &ContentView::holdInputWhileImportingCSV);
    connect(controller, &LibraryController::stateChanged, this, &ContentView::followSelectionOnNarrowScreen);
}

void ContentView::holdInputWhileImportingCSV()
{
    const bool hold = m_csvImportAction->isImporting();
    // Acts only when the importing state flips, so repeated state changes neither disable the
    // window again nor overwrite the saved focus.
    if (hold == m_inputHeld)
        return;
    m_inputHeld = hold;
    // The window's own focus child: the file panel that chose the file may still hold the
    // application's focus as it goes.
    if (hold)
        m_focusBeforeHold = focusWidget();
    // Disabling the whole window blocks input to every column for the length of the CSV import.
    setEnabled(!hold);
    // Focus goes back only when the saved widget still exists and can take it again.
    if (!hold && m_focusBeforeHold && m_focusBeforeHold->isEnabled() && m_focusBeforeHold->isVisible())
        m_focusBeforeHold->setFocus(Qt::OtherFocusReason);
}

ContentView::~ContentView()
{
    // The columns and the trash window call the controller until they are gone.
    delete m_trashView.data();
    // takeCentralWidget hands the shell over so QMainWindow no longer owns it, and deleting it
    // here removes the columns before the members are destroyed.
    delete takeCentralWidget();
}

ToolActions ContentView::toolActions()
{
    // The lambdas capture raw pointers to the action objects that the window owns through
    // unique_ptrs.
    BackupActions* backup = m_backupActions.get();
    ImportReviewActions* imports = m_importActions.get();
    ReportActions* reports = m_reportActions.get();
    return ToolActions{
        .importCSV = [this] { openCSVPanel(); },
        .scanFolder = [imports](bool imagesOnly) { imports->openFolderScanPanel(imagesOnly); },
        .openImportReport = [imports] { imports->openImportReport(); },
        .createBackup = [backup] { backup->openBackupSavePanel(); },
        .createReaderPackage = [backup] { backup->openReaderPackageSavePanel(); },
        .restoreBackup = [backup] { backup->openBackupRestorePanel(); },
        .undoLastImport = [imports] { imports->undoLastTextImport(); },
        .checkDuplicates = [reports] { reports->runDuplicateCheck(); },
        .showStatistics = [reports] { reports->showStatistics(); },
        .showTrash = [this] { setShowTrash(true); },
    };
}

void ContentView::buildToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("mainToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    // Blocks the context menu that QMainWindow offers on toolbars, so the user cannot hide this
    // one.
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->setStyleSheet(QStringLiteral("QToolBar { background: transparent; border: none; padding: 6px 10px; }"
                                            "QToolButton { color: %1; border: none; padding: 3px 6px; }"
                                            "QToolButton:hover { background: rgba(179, 144, 67, 36); border-radius: 6px; }")
                                 .arg(AppTheme::accent().name()));
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    // An expanding spacer on each side of the brand keeps it centred in the space before the
    // new-poem action.
    auto* leading = new QWidget(m_toolBar);
    leading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolBar->addWidget(leading);
    auto* brand = new TitlebarBrand(m_toolBar);
    m_brandAction = brand;
    m_toolBar->addWidget(brand);
    auto* trailing = new QWidget(m_toolBar);
    trailing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolBar->addWidget(trailing);

    m_newPoemAction = m_toolBar->addAction(SymbolIcons::tintedIcon(QStringLiteral("plus"), AppTheme::accent(), 18), QString(),
                                           this, [this] { m_controller->addPoem(); });
    m_newPoemAction->setObjectName(QStringLiteral("newPoemAction"));
    // Ctrl+N belongs to the window, not to the toolbar item: it makes a new poem also in writer
    // mode, where the item is hidden.
    auto* newPoemKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    newPoemKey->setObjectName(QStringLiteral("newPoemShortcut"));
    newPoemKey->setContext(Qt::WindowShortcut);
    connect(newPoemKey, &QShortcut::activated, this, [this] { m_controller->addPoem(); });
    // widgetForAction returns the button the toolbar created for the action; the cast skips the
    // styling if it is not a QToolButton.
    if (auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(m_newPoemAction))) {
        button->setObjectName(QStringLiteral("newPoemButton"));
        button->setFocusPolicy(Qt::TabFocus); // reached by Tab; a click leaves the focus where it is
        button->setFont(RobotoFont::font(13, QFont::Medium));
    }
}

void ContentView::buildShell()
{
    auto* shell = new QWidget(this);
    shell->setObjectName(QStringLiteral("libraryShell"));
    shell->setMinimumSize(m_shellMinimum);
    QPalette p = shell->palette();
    p.setColor(QPalette::Window, AppTheme::libraryBlack());
    shell->setPalette(p);
    shell->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(shell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The sidebar receives the tool actions as callbacks, so its menu items run the action objects
    // created in the constructor.
    m_sidebar = new LibrarySidebar(*m_controller, toolActions(), shell);
    // The sidebar has a fixed width and the list column stays between its minimum and maximum, so
    // the detail column (stretch 1) takes all remaining width.
    m_sidebar->setFixedWidth(sidebarWidth);
    layout->addWidget(m_sidebar);
    m_listColumn = new LibraryListColumn(*m_controller, shell);
    m_listColumn->setMinimumWidth(LibraryListColumn::minimumColumnWidth);
    m_listColumn->setMaximumWidth(LibraryListColumn::maximumColumnWidth);
    connect(m_listColumn, &LibraryListColumn::editSelectedPoemRequested, this, [this] {
        // Without an open pane, the list's edit request does nothing.
        if (PoemDetailPane* pane = m_detailColumn->pane())
            pane->editText();
    });
    layout->addWidget(m_listColumn);

    m_detailColumn = new DetailColumn(*m_controller, shell);
    m_detailColumn->setPaneFactory(PoemDetailPane::factory());
    m_controller->setOpensNewPoemsInWriterMode(true); // the editor's pane has the writer mode
    // m_shellRoom may still be unset here; fitToScreen recomputes this minimum once the screen is
    // known.
    m_detailColumn->setMinimumWidth(detailMinimumWidth(m_controller->isWriterModeActive()));
    m_detailColumn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(m_detailColumn, 1);

    setCentralWidget(shell);
}

void ContentView::retranslate()
{
    setLocale(L10n::locale());
    const QString newPoem = L10n::localized(QStringLiteral("Neues Gedicht"));
    m_newPoemAction->setText(newPoem);
    m_newPoemAction->setToolTip(newPoem);
}

// The widgets stay as they are and take their new texts: the search typed, the list's place,
// the open poem with its modes and undo history, and the keyboard stay where they were. The
// poem pane and the menus take theirs themselves.
void ContentView::languageChanged()
{
    retranslate();
    m_sidebar->retranslate();
    m_listColumn->retranslate();
    m_detailColumn->retranslate();
    m_controller->reloadRows(); // the cards' texts ("unbekannt", "Noch kein Gedichttext hinterlegt.")
}

void ContentView::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Fitting and startup run only on the first show; later show events only pass through to
    // QMainWindow.
    if (!m_appeared) {
        m_appeared = true;
        fitToScreen();
        runStartupSequence();
        WindowChromeStyler(m_controller->isWriterModeActive()).schedule(this);
    }
}

QSize ContentView::initialSize(const QRect& availableGeometry, const QMargins& frameMargins)
{
    // Subtracts the frame on each axis, then caps each dimension of defaultSize separately: a
    // 1280x800 area with 31 of vertical frame leaves 769 of height.
    const QSize room =
        availableGeometry.size() - QSize(frameMargins.left() + frameMargins.right(), frameMargins.top() + frameMargins.bottom());
    return defaultSize.boundedTo(room);
}

int ContentView::detailMinimumWidth(bool writer) const
{
    // In writer mode the detail column may ask for up to its writer minimum, but never more than
    // the shell's width.
    if (writer)
        return std::min(writerDetailColumnMinimumWidth, m_shellRoom.width());
    const int beside = sidebarWidth + LibraryListColumn::minimumColumnWidth;
    // Otherwise it gets what the sidebar and the list minimum leave, between 0 and its own
    // minimum; with a room of 1000 and 520 taken beside it, that is 480 or the detail minimum,
    // whichever is smaller.
    return std::clamp(m_shellRoom.width() - beside, 0, detailColumnMinimumWidth);
}

// Runs before the window is first mapped, once the screen it opens on is known. Where the free
// area of the screen is smaller than the shell's minimum, the screen wins: the columns get
// shorter (each scrolls its own content) and the detail column narrower.
void ContentView::fitToScreen()
{
    // Without a screen there is no free area to fit to, and the window keeps its default size and
    // minimums.
    if (!screen())
        return;
    const QSize room = ScreenFit::room(this);
    // Activating the layout first makes minimumSizeHint reflect the menu bar and toolbar as they
    // are now.
    layout()->activate();
    // The chrome height is the window's minimum height minus the shell's minimum height, clamped
    // so it cannot go negative.
    const int chromeHeight = std::max(0, minimumSizeHint().height() - centralWidget()->minimumSize().height());
    m_shellRoom = QSize(room.width(), std::max(0, room.height() - chromeHeight));
    // Each axis of the shell minimum is capped by the room separately, so only the axis that does
    // not fit shrinks.
    m_shellMinimum = QSize(shellMinimumWidth, shellMinimumHeight).boundedTo(m_shellRoom);
    centralWidget()->setMinimumSize(m_shellMinimum);
    m_detailColumn->setMinimumWidth(detailMinimumWidth(m_controller->isWriterModeActive()));
    // The second activation makes minimumSizeHint include the new shell minimum before it limits
    // the resize.
    layout()->activate();
    resize(initialSize(screen()->availableGeometry(), ScreenFit::frameOf(this)).expandedTo(minimumSizeHint()));
    // A window nobody has placed is placed by the window manager, inside the free area.
    if (testAttribute(Qt::WA_Moved))
        ScreenFit::moveInside(this);
}

void ContentView::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The check covers resize events that arrive while no overlay exists.
    if (m_frameOverlay) {
        m_frameOverlay->setGeometry(rect());
        m_frameOverlay->raise();
    }
}

bool ContentView::paneTakesTheWidth() const
{
    const int columns = sidebarWidth + LibraryListColumn::minimumColumnWidth + detailColumnMinimumWidth;
    // The pane claims the whole width only while a poem is selected and the room is narrower than
    // the three column minimums together.
    return m_shellRoom.width() < columns && m_controller->selectedPoemObjectID().has_value();
}

bool ContentView::listColumnsCollapsed() const
{
    return m_controller->isWriterModeActive() || paneTakesTheWidth();
}

// A poem chosen or put away on a narrow screen: the columns beside the pane go or come back,
// and the keyboard, when it was in a column that went, goes to the pane.
void ContentView::followSelectionOnNarrowScreen()
{
    // Writer mode has its own animated layout, and nothing changes when the sidebar's visibility
    // already matches the collapsed state.
    if (m_controller->isWriterModeActive() || m_sidebar->isHidden() == listColumnsCollapsed())
        return;
    QWidget* focused = QApplication::focusWidget();
    // Records whether the keyboard was in a side column before that column is hidden.
    const bool focusInColumns = focused && (m_sidebar->isAncestorOf(focused) || m_listColumn->isAncestorOf(focused));
    // On a narrow screen the columns jump rather than animate.
    applyWriterModeLayout(false);
    if (focusInColumns && listColumnsCollapsed()) {
        // The pane comes on the next turn (the column takes the selection then).
        QTimer::singleShot(0, this, [this] {
            if (PoemDetailPane* pane = m_detailColumn->pane())
                pane->takeKeyboard();
        });
    } else if (!listColumnsCollapsed() && (!focused || focused->window() == this)) {
        // Back from the pane (its keyboard went with it): to the list.
        m_listColumn->listView()->setFocus(Qt::OtherFocusReason);
    }
}

// Out of writer mode the keyboard stays on the poem with its ring: where it held none (the read
// text shows no ring, and a widget of writer mode has gone), it goes to the poem's card, or
// where the list makes way for the pane, to the pane.
void ContentView::keyboardToThePoem()
{
    QWidget* focused = QApplication::focusWidget();
    // Focus held in another window is left alone.
    if (focused && focused->window() != this)
        return;
    // A visible widget that already shows the focus ring keeps the keyboard.
    if (focused && focused->isVisible() && FocusRing::markedWidget(focused))
        return;
    // A hidden list means the pane fills the width, so the pane takes the keyboard.
    if (m_listColumn->isHidden()) {
        if (PoemDetailPane* pane = m_detailColumn->pane())
            pane->takeKeyboard();
        return;
    }
    QListView* list = m_listColumn->listView();
    list->setFocus(Qt::OtherFocusReason);
    // Brings the current card into view once the list has the focus.
    if (list->currentIndex().isValid())
        list->scrollTo(list->currentIndex());
}

void ContentView::applyWriterModeLayout(bool animated)
{
    const bool writer = m_controller->isWriterModeActive();
    const bool collapsed = listColumnsCollapsed();
    m_detailColumn->setMinimumWidth(detailMinimumWidth(writer));
    m_newPoemAction->setVisible(!writer);
    m_brandAction->setVisible(!writer);
    WindowChromeStyler(writer).schedule(this);

    m_writerModeAnimation->stop();
    // Stopping the animation and dropping every handler connected to this window means an older
    // finish, with its outdated collapsed value, cannot run after a quick second switch.
    m_writerModeAnimation->disconnect(this);
    // finish restores the normal width limits and sets the final visibility; it runs at once or
    // when the animation ends.
    const auto finish = [this, collapsed] {
        m_sidebar->setFixedWidth(sidebarWidth);
        m_listColumn->setMinimumWidth(LibraryListColumn::minimumColumnWidth);
        m_listColumn->setMaximumWidth(LibraryListColumn::maximumColumnWidth);
        m_sidebar->setVisible(!collapsed);
        m_listColumn->setVisible(!collapsed);
    };
    // A hidden window, or a non-animated call, jumps straight to the end state.
    if (!animated || !isVisible()) {
        finish();
        return;
    }
    // A hidden column starts from width 0, so a column coming back grows from nothing.
    const int sidebarFrom = m_sidebar->isVisible() ? m_sidebar->width() : 0;
    const int listFrom = m_listColumn->isVisible() ? m_listColumn->width() : 0;
    const int sidebarTo = collapsed ? 0 : sidebarWidth;
    // A returning list grows to its ideal width rather than its maximum, and finish then lifts the
    // limit back to the maximum.
    const int listTo = collapsed ? 0 : LibraryListColumn::idealColumnWidth;
    m_sidebar->setVisible(true);
    m_listColumn->setVisible(true);
    // Both columns stay visible during the animation, and the list's minimum is dropped so its
    // maximum can shrink to 0; finish puts the minimum back.
    m_listColumn->setMinimumWidth(0);
    connect(m_writerModeAnimation, &QVariantAnimation::valueChanged, this, [=, this](const QVariant& value) {
        const double t = value.toDouble();
        // t already carries the InOutQuad easing; a sidebar animating from 0 towards a target of
        // 200 is 100 wide at t 0.5.
        m_sidebar->setFixedWidth(int(sidebarFrom + (sidebarTo - sidebarFrom) * t));
        m_listColumn->setMaximumWidth(int(listFrom + (listTo - listFrom) * t));
    });
    connect(m_writerModeAnimation, &QVariantAnimation::finished, this, finish);
    m_writerModeAnimation->start();
}

void ContentView::setDetailPaneFactory(PoemDetailPane::Factory factory, bool supportsWriterMode)
{
    // New poems open in writer mode only when the given pane supports it.
    m_controller->setOpensNewPoemsInWriterMode(supportsWriterMode);
    m_detailColumn->setPaneFactory(std::move(factory));
}

void ContentView::runStartupSequence()
{
    m_controller->loadInitialState();
    // The daily backup follows the first frame that shows the list's cards (or the first one,
    // when there is no card to show): it takes the poems then and writes them off the window's
    // thread, so the window never waits for it to be painted.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(m_frameOverlay, &WindowFrameOverlay::framePainted, this, [this, connection] {
        const QListView* list = m_listColumn->listView();
        // Counts as shown when there are no rows, when the list is hidden, or when a card lies at
        // the point just inside the list's spacing, meaning the first card has been laid out.
        const bool cardsShown = m_controller->rows().isEmpty() || !list->isVisible()
            || list->indexAt(QPoint(list->spacing() + 1, list->spacing() + 1)).isValid();
        if (!cardsShown)
            return;
        // Disconnecting ensures the daily backup is scheduled once per window.
        disconnect(*connection);
        // The zero-delay timer starts the backup only after the current paint has finished.
        QTimer::singleShot(0, this, [this] { m_backupActions->runDailyAutomaticBackupIfNeeded(); });
    });
}

void ContentView::openCSVPanel()
{
    PanelService::OpenPanel panel;
    panel.title = L10n::localized(QStringLiteral("CSV-Datei importieren"));
    panel.directory = FolderPanels::startFolder({AppPreferences::FolderKind::csv});
    panel.nameFilters = {L10n::localized(QStringLiteral("CSV-Dateien (*.csv)")),
                         L10n::localized(QStringLiteral("Textdateien (*.txt *.tsv *.text)")),
                         L10n::localized(QStringLiteral("Alle Dateien (*)"))};
    // The chosen path goes to the CSV import; status texts, including the cancellation message, go
    // to the controller's status line.
    PanelService::shared().runOpenPanel(this, panel,
                                        FolderPanels::afterPanel(
                                            this, AppPreferences::FolderKind::csv, QStringLiteral("CSV-Auswahl abgebrochen."),
                                            [this](const QString& status) { m_controller->setScanStatus(status); },
                                            [this](const QString& path) { m_csvImportAction->importCSV(path); }));
}

TrashView* ContentView::trashView() const
{
    return m_trashView;
}

void ContentView::setShowTrash(bool shown)
{
    // Repeated requests with the same state do nothing, so a second showTrash does not open
    // another dialog.
    if (shown == m_showTrash)
        return;
    m_showTrash = shown;
    if (shown) {
        m_trashView = new TrashView(
            m_controller->context(),
            [this] {
                // After a change made in the trash, the list rows and the trash count reload, and
                // listeners hear about it through stateChanged.
                m_controller->reloadRows();
                m_controller->refreshTrashCount();
                emit m_controller->stateChanged();
            },
            [this](const QString& text) { m_controller->setScanStatus(text); }, this);
        // The dialog deletes itself when closed and is window-modal, and open() returns without
        // waiting.
        m_trashView->setAttribute(Qt::WA_DeleteOnClose);
        m_trashView->setWindowModality(Qt::WindowModal);
        // Any way of closing the dialog resets the shown flag through this setter.
        connect(m_trashView, &QDialog::finished, this, [this] { setShowTrash(false); });
        m_trashView->open();
    } else if (m_trashView) {
        m_trashView->close();
    }
    // Listeners are told about every change of the shown flag, whether opening or closing.
    emit m_controller->stateChanged();
}
