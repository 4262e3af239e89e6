#include "platform/AtomicFile.h"

#include "platform/AtomicFileSink.h"
#include "platform/Error.h"
#include "platform/FileErrorText.h"
#include "platform/PlatformText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    throw quill::Error(
        PlatformText::localized(QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: %2")).arg(path, reason));
}

// The reason of a failed step of QSaveFile: the system's error number when the step left
// one, else Qt's text.
QString reasonOf(int errorNumber, const QSaveFile& file)
{
    return errorNumber != 0 ? FileErrorText::describe(errorNumber) : file.errorString();
}

// Writes through `sink` what `produce` gives and puts it on the disk; the reason when that
// failed. Exceptions from `produce` pass.
std::optional<QString> writeAndSync(int descriptor, AtomicFileSink& sink, const std::function<bool(QIODevice& file)>& produce,
                                    const std::function<QString()>& otherReason)
{
    if (!produce(sink))
        return sink.errorNumber() != 0 ? sink.errorString() : otherReason();
    // Blocks that a file system allocates only when the data reach the disk report a full
    // disk here.
    if (::fsync(descriptor) != 0 && errno != EINVAL && errno != ENOTSUP)
        return FileErrorText::describe(errno);
    // The file holds exactly what was written, or it does not replace the old one.
    struct stat status { };
    if (::fstat(descriptor, &status) != 0 || qint64(status.st_size) != sink.writtenSize())
        return FileErrorText::describe(EIO);
    return std::nullopt;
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
    // (QSaveFile ignores the outcome of its own sync.)
    AtomicFileSink sink(file.handle());
    std::optional<QString> failure;
    try {
        failure = writeAndSync(file.handle(), sink, produce, [&file] { return file.errorString(); });
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (failure) {
        file.cancelWriting();
        fail(path, *failure);
    }
    errno = 0;
    if (!file.commit())
        fail(path, reasonOf(errno, file));
}

void write(const QString& path, const std::function<bool(QIODevice& file)>& produce, const QString& temporaryPrefix)
{
    QByteArray temporary = QFile::encodeName(QFileInfo(path).dir().filePath(temporaryPrefix)) + "XXXXXX";
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        fail(path, FileErrorText::describe(errno));
    const auto discard = [&] {
        ::close(descriptor);
        ::unlink(temporary.constData());
    };
    struct stat replaced { };
    if (::stat(QFile::encodeName(path).constData(), &replaced) == 0)
        ::fchmod(descriptor, replaced.st_mode & 07777);

    AtomicFileSink sink(descriptor);
    std::optional<QString> failure;
    try {
        failure = writeAndSync(descriptor, sink, produce, [] { return FileErrorText::describe(EIO); });
    } catch (...) {
        discard();
        throw;
    }
    if (failure) {
        discard();
        fail(path, *failure);
    }
    if (::close(descriptor) != 0) {
        const int errorNumber = errno;
        ::unlink(temporary.constData());
        fail(path, FileErrorText::describe(errorNumber));
    }
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int errorNumber = errno;
        ::unlink(temporary.constData());
        fail(path, FileErrorText::describe(errorNumber));
    }
}

} // namespace AtomicFile
