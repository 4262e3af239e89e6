/*
 * Resolves a path by walking up to the longest part that exists, canonicalising that part, and
 * putting the missing tail back after it. isInside compares this result with the folder's
 * canonical path plus a trailing slash.
 */
#include "platform/ResolvedPath.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Links are followed at most this deep, as the system does (ELOOP).
constexpr int maximumLinkDepth = 40;

QString joined(const QString& folder, const QString& rest)
{
    if (rest.isEmpty())
        return folder;
    return folder.endsWith(QLatin1Char('/')) ? folder + rest : folder + QLatin1Char('/') + rest;
}

// Example: for /a/link/gone.txt, where only /a/link exists and it links to /b, the result is the
// canonical /b with rest gone.txt, giving /b/gone.txt.
QString resolve(const QString& path, int depth)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString current = clean;
    QString rest;
    while (true) {
        const QFileInfo info(current);
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            return joined(canonical, rest);
        // A link whose target is missing: where it points decides where the path lies.
        if (info.isSymLink() && depth < maximumLinkDepth)
            return joined(resolve(info.symLinkTarget(), depth + 1), rest);
        const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
        // Reaching the root or a path with no slash means nothing exists, so the cleaned absolute
        // path comes back unresolved.
        if (slash < 0 || current == QLatin1String("/"))
            return clean;
        // Moves the last component of current to the front of rest. At slash 0 the parent is the
        // root itself.
        rest = joined(current.mid(slash + 1), rest);
        current = slash == 0 ? QStringLiteral("/") : current.left(slash);
    }
}

} // namespace

namespace ResolvedPath {

QString resolve(const QString& path)
{
    if (path.isEmpty())
        return QString();
    return ::resolve(path, 0);
}

bool isInside(const QString& path, const QString& folder)
{
    const QString base = QFileInfo(folder).canonicalFilePath();
    if (base.isEmpty())
        return false;
    const QString resolved = resolve(path);
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    // The size check keeps the folder itself, which resolves to base or to exactly the prefix,
    // from counting as inside.
    return resolved.startsWith(prefix) && resolved.size() > prefix.size();
}

} // namespace ResolvedPath
