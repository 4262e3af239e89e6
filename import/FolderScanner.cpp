#include "import/FolderScanner.h"

#include "platform/Bookmark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace FolderScanner {

namespace {

// The text after the last "." of the name, lower-cased; empty without a dot.
QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

bool liesInside(const QByteArray& path, const QByteArray& base)
{
    return path == base || (path.startsWith(base) && path.size() > base.size() && path[base.size()] == '/')
        || (base == "/" && path.startsWith('/'));
}

// The path with every symbolic link resolved; empty when it leads nowhere.
QByteArray resolved(const QByteArray& path)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.constData(), nullptr), &std::free);
    return real ? QByteArray(real.get()) : QByteArray();
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using OpenDir = std::unique_ptr<DIR, DirCloser>;

struct Level {
    OpenDir dir;
    QByteArray path; // native, without a trailing "/"
};

struct Found {
    QString path;
    QByteArray real; // the item itself, links resolved
    bool link;
};

} // namespace

QStringList collectFiles(const QString& folder, const QSet<QString>& extensions)
{
    const bool accessing = Bookmark::startAccessingSecurityScopedResource(folder);

    QString base = QFileInfo(folder).canonicalFilePath();
    if (base.isEmpty())
        base = QDir::cleanPath(QDir(folder).absolutePath());
    const QByteArray nativeBase = QFile::encodeName(base);

    // The walk goes by the names' bytes: a name that is no valid UTF-8 is listed too (its
    // path then names no file, and reading it fails like that of any unreadable file),
    // where Qt's own iterators pass over it in silence. Depth first: a folder's contents
    // follow the folder itself. Hidden items are not listed, symbolic links never entered.
    std::vector<Found> found;
    std::vector<Level> stack;
    if (OpenDir dir{::opendir(nativeBase.constData())})
        stack.push_back(Level{std::move(dir), nativeBase == "/" ? QByteArray() : nativeBase});
    while (!stack.empty()) {
        Level& level = stack.back();
        errno = 0;
        const dirent* entry = ::readdir(level.dir.get());
        if (!entry) {
            stack.pop_back();
            continue;
        }
        const QByteArray name(entry->d_name);
        if (name.isEmpty() || name.startsWith('.'))
            continue;
        const QByteArray path = level.path + '/' + name;
        struct stat status { };
        if (::lstat(path.constData(), &status) != 0)
            continue;
        const bool link = S_ISLNK(status.st_mode);
        QByteArray real = path;
        bool isDir = S_ISDIR(status.st_mode);
        if (link) {
            // Outside input must not lead the import outside the chosen folder.
            real = resolved(path);
            if (real.isEmpty() || !liesInside(real, nativeBase) || ::stat(real.constData(), &status) != 0)
                continue;
        }
        // Files and folders only: a FIFO, socket or device is nothing to read.
        if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
            continue;
        if (link)
            isDir = false; // never entered
        const QString shownPath = QFile::decodeName(path);
        if (extensions.contains(extensionOf(QFile::decodeName(name))))
            found.push_back(Found{shownPath, real, link});
        if (isDir) {
            if (OpenDir dir{::opendir(path.constData())})
                stack.push_back(Level{std::move(dir), path});
        }
    }

    // One entry per real item: a link to something listed on its own, or to what another
    // link already gave, adds nothing (its text would be imported twice).
    QSet<QByteArray> listed;
    for (const Found& item : found) {
        if (!item.link)
            listed.insert(item.real);
    }
    QStringList result;
    result.reserve(qsizetype(found.size()));
    for (const Found& item : found) {
        if (item.link) {
            if (listed.contains(item.real))
                continue;
            listed.insert(item.real);
        }
        result.append(item.path);
    }

    if (accessing)
        Bookmark::stopAccessingSecurityScopedResource(folder);
    return result;
}

} // namespace FolderScanner
