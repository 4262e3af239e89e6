/*
 * Passes addresses to QDesktopServices and asks the file manager over the session D-Bus to select
 * files. When that fails, it opens the folder of the first file instead. One shared instance
 * serves the program, and setShared() can replace it.
 */
#include "platform/Workspace.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFileInfo>

bool Workspace::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

void Workspace::activateFileViewerSelecting(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    QStringList uris;
    for (const QString& path : paths)
        uris.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString());
    QDBusInterface fileManager(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                               QStringLiteral("org.freedesktop.FileManager1"), QDBusConnection::sessionBus());
    if (fileManager.isValid()) {
        // ShowItems takes the list of URIs and a startup id, which is left empty here.
        const QDBusMessage reply = fileManager.call(QStringLiteral("ShowItems"), uris, QString());
        if (reply.type() != QDBusMessage::ErrorMessage)
            return;
    }
    // This is reached when the service is missing or answers with an error. Only the first file's
    // folder is opened.
    openUrl(QUrl::fromLocalFile(QFileInfo(paths.first()).absolutePath()));
}

namespace {

std::unique_ptr<Workspace>& instance()
{
    static std::unique_ptr<Workspace> workspace = std::make_unique<Workspace>();
    return workspace;
}

} // namespace

Workspace& Workspace::shared()
{
    return *instance();
}

void Workspace::setShared(std::unique_ptr<Workspace> workspace)
{
    // Passing null restores a default Workspace, so shared() never dereferences an empty pointer.
    instance() = workspace ? std::move(workspace) : std::make_unique<Workspace>();
}
