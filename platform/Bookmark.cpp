/*
 * Turns a folder path into its canonical path's UTF-8 bytes and back, checking both ways that an
 * existing folder is named; the access scope functions do nothing.
 */
#include "platform/Bookmark.h"

#include <QFileInfo>

namespace Bookmark {

std::optional<QByteArray> create(const QString& folderPath)
{
    if (folderPath.isEmpty())
        return std::nullopt;
    const QFileInfo info(folderPath);
    if (!info.exists() || !info.isDir())
        return std::nullopt;
    // The canonical form resolves symbolic links and "..", and is empty when the path cannot be
    // resolved.
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    return canonical.toUtf8();
}

std::optional<Resolved> resolve(const QByteArray& bookmark)
{
    if (bookmark.isEmpty())
        return std::nullopt;
    const QString path = QString::fromUtf8(bookmark);
    // Bytes that are not valid UTF-8 do not survive the round trip and are rejected, as is any
    // relative path.
    if (!path.startsWith(QLatin1Char('/')) || path.toUtf8() != bookmark)
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir())
        return std::nullopt;
    // Never stale: the path is the bookmark itself.
    return Resolved{path, false};
}

bool startAccessingSecurityScopedResource(const QString&)
{
    return true;
}

void stopAccessingSecurityScopedResource(const QString&)
{
}

} // namespace Bookmark
