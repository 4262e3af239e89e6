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

TemporaryDataHome::TemporaryDataHome()
{
    qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
}

void TemporaryDataHome::clearApplicationFolder() const
{
    QDir(m_dir.path() + QStringLiteral("/quillStead")).removeRecursively();
}

} // namespace TestFiles
