#include "platform/AtomicFile.h"

#include "platform/Error.h"

#include <QSaveFile>

namespace AtomicFile {

void write(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw quill::Error(QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: %2")
                               .arg(path, file.errorString()));
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw quill::Error(QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: %2")
                               .arg(path, reason));
    }
}

} // namespace AtomicFile
