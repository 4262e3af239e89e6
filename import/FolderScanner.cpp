#include "import/FolderScanner.h"

#include "platform/Bookmark.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace FolderScanner {

namespace {

// The text after the last "." of the name, lower-cased; empty without a dot.
QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

bool liesInside(const QString& path, const QString& base)
{
    return path == base || (path.startsWith(base) && path.size() > base.size() && path[base.size()] == u'/')
        || (base == u"/" && path.startsWith(u'/'));
}

} // namespace

QStringList collectFiles(const QString& folder, const QSet<QString>& extensions)
{
    const bool accessing = Bookmark::startAccessingSecurityScopedResource(folder);

    QString base = QFileInfo(folder).canonicalFilePath();
    if (base.isEmpty())
        base = QDir::cleanPath(QDir(folder).absolutePath());

    QStringList result;
    // Depth first: a folder's contents follow the folder itself. Hidden items are not listed
    // (no QDir::Hidden) and symbolic links are never entered.
    const QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot;
    std::vector<std::unique_ptr<QDirIterator>> stack;
    stack.push_back(std::make_unique<QDirIterator>(base, filters));
    while (!stack.empty()) {
        QDirIterator& it = *stack.back();
        if (!it.hasNext()) {
            stack.pop_back();
            continue;
        }
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink()) {
            // Outside input must not lead the import outside the chosen folder.
            const QString target = info.canonicalFilePath();
            if (target.isEmpty() || !liesInside(target, base))
                continue;
        }
        if (extensions.contains(extensionOf(info.fileName())))
            result.append(info.filePath());
        if (info.isDir() && !info.isSymLink())
            stack.push_back(std::make_unique<QDirIterator>(info.filePath(), filters));
    }

    if (accessing)
        Bookmark::stopAccessingSecurityScopedResource(folder);
    return result;
}

} // namespace FolderScanner
