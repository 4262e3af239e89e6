/*
 * Builds the program's folder path from the generic data location; path() and ensure() use
 * whatever location Qt returns, while filePath() and create() go through checkedPath(), which
 * throws when that location is empty.
 */
#include "platform/ApplicationFolder.h"

#include "platform/Error.h"
#include "platform/PlatformText.h"

#include <QDir>
#include <QStandardPaths>

namespace ApplicationFolder {

QString path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quillStead");
}

QString ensure()
{
    const QString p = path();
    // mkpath's result is ignored here; it also reports success when the folder already exists.
    QDir().mkpath(p);
    return p;
}

namespace {

QString checkedPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        throw quill::Error(PlatformText::localized(QStringLiteral("Es gibt keinen Ordner für Programmdaten.")));
    return base + QStringLiteral("/quillStead");
}

} // namespace

QString filePath(const QString& fileName)
{
    return checkedPath() + u'/' + fileName;
}

void create()
{
    const QString p = checkedPath();
    // mkpath returns true for a folder that already exists, so only a failed creation throws.
    if (!QDir().mkpath(p))
        throw quill::Error(PlatformText::localized(QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden.")).arg(p));
}

} // namespace ApplicationFolder
