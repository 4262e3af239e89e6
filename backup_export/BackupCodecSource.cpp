#include "backup_export/BackupCodecSource.h"

#include "app/L10n.h"
#include "platform/Error.h"
#include "platform/JsonPullReader.h"
#include "platform/JsonReader.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

std::shared_ptr<BackupCodecSource> BackupCodecSource::open(const QString& path)
{
    std::shared_ptr<BackupCodecSource> source(new BackupCodecSource);
    QFile& file = source->m_file;
    file.setFileName(path);
    if (!QFileInfo::exists(path))
        throw quill::Error(L10n::localized(QStringLiteral("Die Datei „%1“ wurde nicht gefunden.")).arg(fileName(path)));
    if (!file.open(QIODevice::ReadOnly))
        throw quill::Error(
            L10n::localized(QStringLiteral("Die Datei „%1“ ist nicht lesbar (%2).")).arg(fileName(path), file.errorString()));
    struct stat status { };
    if (::fstat(file.handle(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0)
        return nullptr;
    const uchar* mapped = file.map(0, status.st_size);
    if (!mapped)
        return nullptr;
    source->m_size = status.st_size;
    source->m_modified = status.st_mtim;
    source->m_bytes = QByteArrayView(reinterpret_cast<const char*>(mapped), status.st_size);
    return source;
}

BackupCodecSource::~BackupCodecSource() = default; // QFile unmaps and closes

void BackupCodecSource::releaseBefore(qsizetype offset) const
{
    // Only the pages not handed back yet: walking the whole prefix again each time costs more
    // than the reading itself on a large file.
    const long page = ::sysconf(_SC_PAGESIZE);
    const qsizetype end = offset / page * page;
    if (end > m_released) {
        ::madvise(const_cast<char*>(m_bytes.data()) + m_released, size_t(end - m_released), MADV_DONTNEED);
        m_released = end;
    }
}

void BackupCodecSource::fail(qsizetype poemNumber, const QString& detail) const
{
    throw quill::Error(L10n::localized(QStringLiteral("„richTextData“ in Gedicht %1 %2")).arg(poemNumber).arg(detail));
}

QByteArray BackupCodecSource::decodeBase64(qsizetype offset, qsizetype length, qsizetype poemNumber) const
{
    const auto changed = [] {
        return L10n::localized(QStringLiteral("kann nicht gelesen werden: Die Datei „%1“ wurde seit dem Lesen verändert."));
    };
    // The file must still be the one that was decoded.
    struct stat status { };
    if (::fstat(m_file.handle(), &status) != 0 || status.st_size != m_size || status.st_mtim.tv_sec != m_modified.tv_sec
        || status.st_mtim.tv_nsec != m_modified.tv_nsec || offset < 0 || length < 0 || offset + length > m_size) {
        fail(poemNumber, changed().arg(fileName(path())));
    }
    // The string is read with one system call rather than through the mapping, whose pages
    // the decoder has handed back: faulting them in again page by page costs more than the
    // copy. A file cut short meanwhile reads short instead of stopping the process.
    const auto readToken = [&](QByteArray& into) {
        into.resize(length);
        qsizetype done = 0;
        while (done < length) {
            const ssize_t n = ::pread(m_file.handle(), into.data() + done, size_t(length - done), off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                fail(poemNumber, changed().arg(fileName(path())));
            done += n;
        }
    };
    readToken(m_scratch);

    // The string's content without its quotes; "\\/" (as most writers put a slash) is
    // resolved here in place, any other escape by the reader.
    std::optional<QByteArray> bytes;
    char* const begin = m_scratch.data() + (length >= 2 ? 1 : 0);
    char* const end = m_scratch.data() + (length >= 2 ? length - 1 : 0);
    char* out = begin;
    const char* p = begin;
    bool simple = true;
    while (p < end) {
        // Runs between backslashes are moved whole.
        const auto* backslash = static_cast<const char*>(std::memchr(p, '\\', size_t(end - p)));
        const char* runEnd = backslash ? backslash : end;
        if (out != p)
            std::memmove(out, p, size_t(runEnd - p));
        out += runEnd - p;
        if (!backslash)
            break;
        if (backslash + 1 == end || backslash[1] != '/') {
            simple = false;
            break;
        }
        *out++ = '/';
        p = backslash + 2;
    }
    if (simple) {
        bytes = JsonReader::parseBase64(QByteArrayView(begin, out - begin));
    } else {
        QByteArray token;
        readToken(token);
        try {
            JsonPullReader string(token);
            bytes = JsonReader::parseBase64(string.readStringUtf8());
        } catch (const quill::Error&) {
            bytes.reset();
        }
    }
    if (!bytes)
        fail(poemNumber, L10n::localized(QStringLiteral("ist kein gültiges Base64.")));
    return *std::move(bytes);
}
