/*
 * File helpers that turn failure into empty bytes or false. applicationFolder is derived from
 * XDG_DATA_HOME as the process environment holds it.
 */
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TestFiles {

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString applicationFolder()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/quillStead");
}

} // namespace TestFiles
