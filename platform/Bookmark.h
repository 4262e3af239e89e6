#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Remembered folders. A bookmark is the folder's canonical absolute path as UTF-8 bytes.
// Resolving checks that the folder still exists; a bookmark is never stale here, since a
// canonical path does not go out of date while it resolves. Access scopes always succeed
// (there is no sandbox), but callers keep them around each use.
namespace Bookmark {

struct Resolved {
    QString path;
    bool isStale = false;
};

// The bookmark bytes of a folder, or nothing when the path does not name an existing folder.
std::optional<QByteArray> create(const QString& folderPath);

// The folder a bookmark names, or nothing when it cannot be resolved (not a bookmark,
// or the folder is gone).
std::optional<Resolved> resolve(const QByteArray& bookmark);

bool startAccessingSecurityScopedResource(const QString& path);
void stopAccessingSecurityScopedResource(const QString& path);

} // namespace Bookmark
