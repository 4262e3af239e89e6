/*
 * Shared steps for the windows' panel actions. The start folder is the first remembered kind that
 * resolves, then Documents, then home. The completion hands its work to the window's thread and
 * does nothing once the window is gone.
 */
#include "widgets/FolderPanels.h"

#include "app/L10n.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>

namespace FolderPanels {

QString startFolder(std::initializer_list<AppPreferences::FolderKind> kinds)
{
    // The order of `kinds` is their priority: the first one that resolves wins.
    for (const AppPreferences::FolderKind kind : kinds) {
        if (std::optional<QString> folder = AppPreferences::resolvedFolder(kind))
            return *folder;
    }
    // Never the program's working folder, which a panel without a start folder would show.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty location or one that is not a folder falls through to the home folder.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

PanelService::PathCompletion afterPanel(QWidget* window, AppPreferences::FolderKind remembered, const QString& cancelKey,
                                        std::function<void(const QString&)> setStatus, std::function<void(const QString&)> action)
{
    // The window is held through a QPointer, so a panel that ends after the window is deleted only
    // returns.
    return [window = QPointer<QWidget>(window), remembered, cancelKey, setStatus, action](std::optional<QString> path) {
        if (!window)
            return;
        // Queued on the window, so the status text or the action runs in a later turn of the
        // window's event loop, never inside the panel's own callback.
        QMetaObject::invokeMethod(
            window.data(),
            [=] {
                // A missing path and an empty one both count as a cancel.
                if (!path || path->isEmpty()) {
                    setStatus(L10n::localized(cancelKey));
                    return;
                }
                // The folder that holds the chosen path is remembered before the action runs.
                AppPreferences::saveFolder(QFileInfo(*path).absolutePath(), remembered);
                action(*path);
            },
            Qt::QueuedConnection);
    };
}

} // namespace FolderPanels
