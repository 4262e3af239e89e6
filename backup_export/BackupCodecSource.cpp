#include "backup_export/BackupCodecSource.h"

#include "platform/Error.h"
#include "platform/JsonPullReader.h"
#include "platform/JsonReader.h"

#include <QFileInfo>

#include <algorithm>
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
        throw quill::Error(QStringLiteral("Die Datei „%1“ wurde nicht gefunden.").arg(fileName(path)));
    if (!file.open(QIODevice::ReadOnly))
        throw quill::Error(QStringLiteral("Die Datei „%1“ ist nicht lesbar (%2).").arg(fileName(path), file.errorString()));
    struct stat status {};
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

void BackupCodecSource::releaseTouched() const
{
    const long page = ::sysconf(_SC_PAGESIZE);
    const qsizetype first = m_touchedBegin / page * page;
    if (m_touchedEnd > first)
        ::madvise(const_cast<char*>(m_bytes.data()) + first, size_t(m_touchedEnd - first), MADV_DONTNEED);
    m_touchedBegin = m_touchedEnd = 0;
}

void BackupCodecSource::fail(qsizetype poemNumber, const QString& detail) const
{
    throw quill::Error(QStringLiteral("„richTextData“ in Gedicht %1 %2").arg(poemNumber).arg(detail));
}

QByteArray BackupCodecSource::decodeBase64(qsizetype offset, qsizetype length, qsizetype poemNumber) const
{
    // A page beyond the end of a truncated file cannot be read through the mapping (the
    // process would be stopped), so the file's state is checked before every access.
    struct stat status {};
    if (::fstat(m_file.handle(), &status) != 0 || status.st_size != m_size
        || status.st_mtim.tv_sec != m_modified.tv_sec || status.st_mtim.tv_nsec != m_modified.tv_nsec
        || offset < 0 || length < 0 || offset + length > m_size) {
        fail(poemNumber, QStringLiteral("kann nicht gelesen werden: Die Datei „%1“ wurde seit dem Lesen verändert.")
                             .arg(fileName(path())));
    }
    // The string as written, without its quotes; "\\/" (as most writers put a slash) is
    // resolved here into a buffer kept for the next string, any other escape by the reader.
    std::optional<QByteArray> bytes;
    const QByteArrayView token = m_bytes.sliced(offset, length);
    const QByteArrayView content = token.size() >= 2 ? token.sliced(1, token.size() - 2) : QByteArrayView();
    if (!content.contains('\\')) {
        bytes = JsonReader::parseBase64(content);
    } else {
        m_scratch.resize(content.size());
        char* out = m_scratch.data();
        bool simple = true;
        // Runs between backslashes are copied whole.
        const char* p = content.data();
        const char* const end = p + content.size();
        while (p < end) {
            const auto* backslash = static_cast<const char*>(std::memchr(p, '\\', size_t(end - p)));
            const char* runEnd = backslash ? backslash : end;
            std::memcpy(out, p, size_t(runEnd - p));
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
            bytes = JsonReader::parseBase64(QByteArrayView(m_scratch.constData(), out - m_scratch.constData()));
        } else {
            try {
                JsonPullReader string(token);
                bytes = JsonReader::parseBase64(string.readStringUtf8());
            } catch (const quill::Error&) {
                bytes.reset();
            }
        }
    }
    // The decoded bytes are all that is needed; the file's pages go back to the system, in
    // large strides: handing them back string by string costs a system call and a TLB flush
    // each, more than the decoding itself.
    if (m_touchedEnd <= m_touchedBegin) {
        m_touchedBegin = offset;
        m_touchedEnd = offset + length;
    } else {
        m_touchedBegin = std::min(m_touchedBegin, offset);
        m_touchedEnd = std::max(m_touchedEnd, offset + length);
    }
    if (m_touchedEnd - m_touchedBegin >= kReleaseStride)
        releaseTouched();
    if (!bytes)
        fail(poemNumber, QStringLiteral("ist kein gültiges Base64."));
    return *std::move(bytes);
}
