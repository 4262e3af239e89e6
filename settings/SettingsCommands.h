#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

#include "settings/SettingsView.h"

class ManagedObjectContext;
class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class UpdateManager;

// The menu commands of the settings and info windows: "Über quillStead", "Nach Updates
// suchen…" (enabled while the updater can check), "Einstellungen…" (Ctrl+,; Linux has no
// application menu that would hold it), "Beenden" (Ctrl+Q) and "Feedback senden…". Their texts are looked up anew when the
// language changes. The settings window exists at most once; each opening builds a fresh view.
// Window-free: the library window hands in its view context and a parent for panels.
class SettingsCommands : public QObject {
    Q_OBJECT

public:
    SettingsCommands(ManagedObjectContext& context, UpdateManager& updateManager, QObject* parent = nullptr);
    ~SettingsCommands() override;

    QAction* checkForUpdatesAction() const { return m_checkForUpdates; }
    QAction* settingsAction() const { return m_settings; }
    QAction* feedbackAction() const { return m_feedback; }
    // Closes the window that holds the menus, which takes the program's quit path: pending
    // changes are saved, or the program stays open with the error.
    QAction* quitAction() const { return m_quit; }

    // Adds the menus "quillStead" (About, updates, settings, quit) and "Hilfe" (feedback).
    void installMenus(QMenuBar* menuBar);

    // Called after the settings window saved a category change to the poems.
    void setOnPoemsSaved(std::function<void()> onPoemsSaved) { m_onPoemsSaved = std::move(onPoemsSaved); }

    // Opens the settings window, or brings the open one to the front.
    void showSettings();
    SettingsView* settingsWindow() const { return m_settingsWindow; }

private:
    void retranslate();
    void syncUpdateAction();

    ManagedObjectContext& m_context;
    UpdateManager& m_updateManager;
    QAction* m_about;
    QAction* m_checkForUpdates;
    QAction* m_settings;
    QAction* m_feedback;
    QAction* m_quit;
    QPointer<QWidget> m_menuWindow;
    QPointer<QMenu> m_appMenu;
    QPointer<QMenu> m_helpMenu;
    QPointer<SettingsView> m_settingsWindow;
    std::function<void()> m_onPoemsSaved;
};
