#include "platform/AtomicFile.h"

#include "platform/AtomicFileSink.h"
#include "platform/Error.h"
#include "platform/FileErrorText.h"
#include "platform/PlatformText.h"

#include <QSaveFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    throw quill::Error(PlatformText::localized(QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: %2")).arg(path, reason));
}

// The reason of a failed step of QSaveFile: the system's error number when the step left
// one, else Qt's text.
QString reasonOf(int errorNumber, const QSaveFile& file)
{
    return errorNumber != 0 ? FileErrorText::describe(errorNumber) : file.errorString();
}

} // namespace

void write(const QString& path, const QByteArray& bytes)
{
    write(path, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); });
}

void write(const QString& path, const std::function<bool(QIODevice& file)>& produce)
{
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        fail(path, reasonOf(errno, file));

    // The bytes go to the temporary file's descriptor through a sink that keeps the system's
    // reason of a failed write: QSaveFile's own buffer would report a full disk only when
    // committing, as "Unknown error".
    AtomicFileSink sink(file.handle());
    bool written = false;
    try {
        written = produce(sink);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!written) {
        const QString reason = sink.errorNumber() != 0 ? sink.errorString() : file.errorString();
        file.cancelWriting();
        fail(path, reason);
    }
    // Blocks that a file system allocates only when the data reach the disk report a full
    // disk here; QSaveFile ignores the outcome of its own sync.
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != ENOTSUP) {
        const int errorNumber = errno;
        file.cancelWriting();
        fail(path, FileErrorText::describe(errorNumber));
    }
    // The file holds exactly what was written, or it does not replace the old one.
    struct stat status {};
    if (::fstat(file.handle(), &status) != 0 || qint64(status.st_size) != sink.writtenSize()) {
        file.cancelWriting();
        fail(path, FileErrorText::describe(EIO));
    }
    errno = 0;
    if (!file.commit())
        fail(path, reasonOf(errno, file));
}

} // namespace AtomicFile
