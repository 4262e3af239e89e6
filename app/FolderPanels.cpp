/*
 * Serves the folder pickers. startFolder returns the first remembered folder that still resolves.
 * afterPanel builds the completion that remembers the chosen path's folder and then runs the
 * action.
 */
#include "app/FolderPanels.h"

#include "app/L10n.h"

#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace FolderPanels {

QString startFolder(std::initializer_list<AppPreferences::FolderKind> kinds)
{
    for (const AppPreferences::FolderKind kind : kinds) {
        // Kinds are tried in the order given; if none resolves, the result is the empty text.
        if (std::optional<QString> folder = AppPreferences::resolvedFolder(kind))
            return *folder;
    }
    return QString();
}

PanelService::PathCompletion afterPanel(QWidget* window, AppPreferences::FolderKind remembered,
                                        const QString& cancelKey, std::function<void(const QString&)> setStatus,
                                        std::function<void(const QString&)> action)
{
    // Holds the window through a QPointer and does nothing once the window is gone. Otherwise it
    // posts the work to the window's thread.
    return [window = QPointer<QWidget>(window), remembered, cancelKey, setStatus, action](std::optional<QString> path) {
        if (!window)
            return;
        QMetaObject::invokeMethod(
            window.data(),
            [=] {
                if (!path || path->isEmpty()) {
                    setStatus(L10n::localized(cancelKey));
                    return;
                }
                // Remembers the folder holding the chosen path, because absolutePath() drops the
                // last component.
                AppPreferences::saveFolder(QFileInfo(*path).absolutePath(), remembered);
                action(*path);
            },
            Qt::QueuedConnection);
    };
}

} // namespace FolderPanels
