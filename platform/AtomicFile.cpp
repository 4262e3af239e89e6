#include "platform/AtomicFile.h"

#include "platform/Error.h"

#include <QSaveFile>

namespace AtomicFile {

void write(const QString& path, const QByteArray& bytes)
{
    write(path, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); });
}

void write(const QString& path, const std::function<bool(QIODevice& file)>& produce)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw quill::Error(QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: %2")
                               .arg(path, file.errorString()));
    }
    bool written = false;
    try {
        written = produce(file);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!written || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw quill::Error(QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: %2")
                               .arg(path, reason));
    }
}

} // namespace AtomicFile
