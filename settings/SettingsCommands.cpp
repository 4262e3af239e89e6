/*
 * Owns the application-wide actions (about, update check, settings, feedback, quit), places them
 * in an app menu and a help menu, and opens the settings window when asked. Texts follow the
 * language signal through retranslate(), and the update action's enabled state follows
 * UpdateManager::changed. The menus exist only after installMenus(), which also records the window
 * that quit closes. The settings window is made on the first showSettings() and reused while
 * m_settingsWindow still points to it.
 */
#include "settings/SettingsCommands.h"

#include "app/L10n.h"
#include "settings/AboutQuillSteadWindowController.h"
#include "settings/FeedbackComposer.h"
#include "settings/FontCatalog.h"
#include "settings/SettingsView.h"
#include "settings/UpdateManager.h"
#include "widgets/WindowShortcuts.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

SettingsCommands::SettingsCommands(ManagedObjectContext& context, UpdateManager& updateManager, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_updateManager(updateManager)
    , m_about(new QAction(this))
    , m_checkForUpdates(new QAction(this))
    , m_settings(new QAction(this))
    , m_feedback(new QAction(this))
    , m_quit(new QAction(this))
{
    // NoRole stops Qt from moving these actions to another menu by matching their texts.
    m_about->setMenuRole(QAction::NoRole);
    m_checkForUpdates->setMenuRole(QAction::NoRole);
    m_settings->setMenuRole(QAction::NoRole);
    m_settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // The shortcut works in any window of the application, not only in the window that holds the
    // menu bar.
    m_settings->setShortcutContext(Qt::ApplicationShortcut);
    m_quit->setMenuRole(QAction::NoRole);
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_about, &QAction::triggered, this, [] { AboutQuillSteadWindowController::shared().show(); });
    connect(m_checkForUpdates, &QAction::triggered, this, [this] { m_updateManager.checkForUpdates(); });
    connect(m_settings, &QAction::triggered, this, &SettingsCommands::showSettings);
    connect(m_feedback, &QAction::triggered, this, [] { FeedbackComposer::open(); });
    // Quit closes the menu bar's window. Before installMenus() has run, m_menuWindow is unset and
    // the action does nothing.
    connect(m_quit, &QAction::triggered, this, [this] {
        if (m_menuWindow)
            m_menuWindow->close();
    });
    connect(&m_updateManager, &UpdateManager::changed, this, &SettingsCommands::syncUpdateAction);
    connect(&L10n::languageNotifier(), &L10n::LanguageNotifier::languageChanged, this, &SettingsCommands::retranslate);
    // At construction no menu exists yet, so retranslate() sets only the action texts.
    // syncUpdateAction() sets the starting enabled state.
    retranslate();
    syncUpdateAction();
}

SettingsCommands::~SettingsCommands()
{
    delete m_settingsWindow;
}

void SettingsCommands::retranslate()
{
    m_about->setText(L10n::localized(QStringLiteral("Über quillStead")));
    m_checkForUpdates->setText(L10n::localized(QStringLiteral("Nach Updates suchen…")));
    m_settings->setText(L10n::localized(QStringLiteral("Einstellungen…")));
    m_feedback->setText(L10n::localized(QStringLiteral("Feedback senden…")));
    m_quit->setText(L10n::localized(QStringLiteral("Beenden")));
    if (m_appMenu)
        m_appMenu->setTitle(QStringLiteral("quillStead"));
    if (m_helpMenu)
        m_helpMenu->setTitle(L10n::localized(QStringLiteral("Hilfe")));
}

void SettingsCommands::syncUpdateAction()
{
    m_checkForUpdates->setEnabled(m_updateManager.canCheckForUpdates());
}

void SettingsCommands::installMenus(QMenuBar* menuBar)
{
    // The app menu's title is the same in every language, and retranslate() sets that same text
    // again.
    m_appMenu = menuBar->addMenu(QStringLiteral("quillStead"));
    m_appMenu->addAction(m_about);
    m_appMenu->addAction(m_checkForUpdates);
    m_appMenu->addSeparator();
    m_appMenu->addAction(m_settings);
    m_appMenu->addSeparator();
    m_appMenu->addAction(m_quit);
    m_menuWindow = menuBar->window();
    // The help menu starts without a title. The retranslate() call at the end of this method gives
    // it the localised one.
    m_helpMenu = menuBar->addMenu(QString());
    m_helpMenu->addAction(m_feedback);
    retranslate();
}

void SettingsCommands::showSettings()
{
    if (!m_settingsWindow) {
        // The font list is read each time a window is made, so a newly made window offers fonts
        // installed since the last one.
        auto* view = new SettingsView(m_context, FontCatalog::availableFontNames(), m_updateManager);
        // Closing the window deletes it.
        view->setAttribute(Qt::WA_DeleteOnClose);
        // The Window flag keeps the view a top-level window of its own.
        view->setWindowFlag(Qt::Window);
        WindowShortcuts::closeOnKeys(view);
        // m_onPoemsSaved is read when poems are saved, not when the window is made, so a callback
        // set later still applies. An empty callback is skipped.
        view->setOnPoemsSaved([this] {
            if (m_onPoemsSaved)
                m_onPoemsSaved();
        });
        m_settingsWindow = view;
    }
    // Raising and activating the window brings an existing, perhaps hidden or covered, window to
    // the front with the keyboard focus.
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}
