#include "platform/ApplicationFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace ApplicationFolder {

QString path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/quillStead");
}

QString ensure()
{
    const QString p = path();
    QDir().mkpath(p);
    return p;
}

QString temporaryPath()
{
    return QDir::tempPath();
}

} // namespace ApplicationFolder
