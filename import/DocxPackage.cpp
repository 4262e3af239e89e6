#include "import/DocxPackage.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DocxParts {

namespace {

// Files up to this size are read whole by our own ZIP reader; larger ones (mostly their
// pictures) go to libzip, which reads only the entries asked for.
constexpr qint64 plainFileLimit = 16 * 1024 * 1024;

quint16 readLe16(const uchar* p)
{
    return quint16(p[0] | (p[1] << 8));
}

quint32 readLe32(const uchar* p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}


// An encrypted Word document is not a ZIP file but a compound file holding the streams
// "EncryptionInfo" and "EncryptedPackage".
bool isEncryptedCompoundFile(const QByteArray& bytes)
{
    static const QByteArray signature = QByteArray::fromHex("D0CF11E0A1B11AE1");
    if (!bytes.startsWith(signature))
        return false;
    static const QByteArray streamName = [] {
        const QString name = QStringLiteral("EncryptionInfo");
        return QByteArray(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
    }();
    return bytes.contains(streamName);
}

} // namespace

Package::Package(const QString& filePath)
{
    // Only regular files: a pipe or device named .docx would block or never end. Opened
    // without waiting, so that a FIFO is turned away by its type and not waited for.
    const int fd = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        struct stat info;
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= plainFileLimit) {
            m_data.resize(qsizetype(info.st_size));
            qsizetype filled = 0;
            while (filled < m_data.size()) {
                const ssize_t n = ::read(fd, m_data.data() + filled, size_t(m_data.size() - filled));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                filled += n;
            }
            // A file that changed size while it was read is left to libzip.
            char more;
            if (filled != m_data.size() || ::read(fd, &more, 1) != 0)
                m_data.clear();
        }
        ::close(fd);
        if (!m_data.isEmpty() && indexPlainPackage())
            return;
        m_data.clear();
    }
    openWithLibzip(filePath);
}

void Package::openWithLibzip(const QString& filePath)
{
    if (!QFileInfo(filePath).isFile())
        throw Error(unreadableMessage());
    int code = 0;
    m_zip = zip_open(QFile::encodeName(filePath).constData(), ZIP_RDONLY, &code);
    m_packageSize = quint64(QFileInfo(filePath).size());
    if (!m_zip) {
        if (code == ZIP_ER_NOENT || code == ZIP_ER_OPEN || code == ZIP_ER_READ)
            throw Error(unreadableMessage());
        QFile file(filePath);
        QByteArray head;
        if (file.open(QIODevice::ReadOnly))
            head = file.read(16 * 1024 * 1024);
        throwNotZip(head);
    }
}

Package::Package(const QByteArray& bytes)
    : m_data(bytes)
{
    if (indexPlainPackage())
        return;
    m_entries.clear();
    m_packageSize = quint64(m_data.size());
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(m_data.constData(), zip_uint64_t(m_data.size()), 0, &error);
    if (source)
        m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!m_zip) {
        if (source)
            zip_source_free(source);
        throwNotZip(m_data);
    }
}

Package::~Package()
{
    if (m_zip)
        zip_discard(m_zip);
}

// The central directory of m_data, when the package is one our reader takes: one end
// record, right at the end of the file (after its comment), the directory right before
// it, every entry a plain one (stored or deflated, not encrypted, no ZIP64 values, a
// non-empty ASCII name, well-formed extra fields). False leaves the package to libzip.
bool Package::indexPlainPackage()
{
    const auto* data = reinterpret_cast<const uchar*>(m_data.constData());
    const qsizetype size = m_data.size();
    constexpr qsizetype endRecordSize = 22;
    constexpr qsizetype entryHeaderSize = 46;
    if (size < endRecordSize)
        return false;

    // libzip weighs every end record signature in the file's last 64 KB: only a file
    // with exactly one is plain.
    qsizetype end = -1;
    for (const uchar* p = data + qMax<qsizetype>(0, size - (0xFFFF + endRecordSize + 1024)); p + 4 <= data + size; ++p) {
        p = static_cast<const uchar*>(std::memchr(p, 'P', size_t(data + size - p)));
        if (!p)
            break;
        if (p + 4 <= data + size && std::memcmp(p, "PK\x05\x06", 4) == 0) {
            if (end >= 0)
                return false;
            end = p - data;
        }
    }
    if (end < 0 || size - end < endRecordSize)
        return false;
    const uchar* e = data + end;
    if (end + endRecordSize + readLe16(e + 20) != size)
        return false;
    if (readLe16(e + 4) != 0 || readLe16(e + 6) != 0)
        return false; // several disks
    const quint16 count = readLe16(e + 10);
    const quint32 directorySize = readLe32(e + 12);
    const quint32 directoryOffset = readLe32(e + 16);
    if (readLe16(e + 8) != count || count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)
        return false;
    if (qint64(directoryOffset) + directorySize != end)
        return false;
    if (end >= 20 && std::memcmp(data + end - 20, "PK\x06\x07", 4) == 0)
        return false; // a ZIP64 locator, or what libzip would take for one

    m_entries.clear();
    m_entries.reserve(count);
    qsizetype pos = directoryOffset;
    for (int i = 0; i < count; ++i) {
        if (end - pos < entryHeaderSize)
            return false;
        const uchar* h = data + pos;
        if (std::memcmp(h, "PK\x01\x02", 4) != 0)
            return false;
        const quint16 flags = readLe16(h + 8);
        const quint16 method = readLe16(h + 10);
        const quint16 nameLength = readLe16(h + 28);
        const quint16 extraLength = readLe16(h + 30);
        const quint16 commentLength = readLe16(h + 32);
        if ((flags & 0x41) != 0 || (method != 0 && method != 8) || readLe16(h + 34) != 0)
            return false; // encrypted, another method, another disk
        Entry entry;
        entry.crc = readLe32(h + 16);
        entry.compressedSize = readLe32(h + 20);
        entry.size = readLe32(h + 24);
        entry.headerOffset = readLe32(h + 42);
        entry.deflated = method == 8;
        if (entry.compressedSize == 0xFFFFFFFF || entry.size == 0xFFFFFFFF || entry.headerOffset == 0xFFFFFFFF)
            return false;
        const qsizetype variable = qsizetype(nameLength) + extraLength + commentLength;
        if (end - pos - entryHeaderSize < variable || nameLength == 0)
            return false;
        const uchar* name = h + entryHeaderSize;
        for (const uchar* c = name; c < name + nameLength; ++c) {
            if (*c == 0 || *c >= 0x80)
                return false;
        }
        for (const uchar* c = name + nameLength + extraLength; c < name + variable; ++c) {
            if (*c >= 0x80)
                return false;
        }
        // Extra fields: whole (id, length, data) records; none that changes the entry's
        // name or sizes (ZIP64, Unicode path and comment, AES).
        for (const uchar *f = name + nameLength, *fieldsEnd = f + extraLength; f < fieldsEnd;) {
            if (fieldsEnd - f < 4)
                return false;
            const quint16 id = readLe16(f);
            const quint16 length = readLe16(f + 2);
            if (fieldsEnd - f - 4 < length || id == 0x0001 || id == 0x7075 || id == 0x6375 || id == 0x9901)
                return false;
            f += 4 + length;
        }
        entry.name = QByteArray(reinterpret_cast<const char*>(name), nameLength);
        m_entries.push_back(std::move(entry));
        pos += entryHeaderSize + variable;
    }
    return pos == end;
}

bool Package::contains(const QString& name) const
{
    return locate(name) >= 0;
}

std::optional<QByteArray> Package::read(const QString& name)
{
    const qint64 index = locate(name);
    if (index < 0)
        return std::nullopt;
    if (!m_zip)
        return readPlainEntry(m_entries[size_t(index)]);
    return readWithLibzip(index);
}

namespace {

// The cap of an entry: computed from the compressed size (which bounds what is read), and
// checked against the bytes that inflating actually produces.
qint64 entryLimit(quint64 compressed)
{
    if (compressed < quint64(DocxReader::maxEntrySize / DocxReader::maxCompressionRatio))
        return qMax<qint64>(DocxReader::ratioFreeSize, qint64(compressed) * DocxReader::maxCompressionRatio);
    return DocxReader::maxEntrySize;
}

} // namespace

// Reads an entry as libzip does: the data start from the local header's name and extra
// lengths; stored data must be there in full and as long as stated; deflated data is
// inflated until its stream ends or its bytes run out (bytes missing from the file are
// damage); the checksum is compared at the end; past the cap the entry is too large.
QByteArray Package::readPlainEntry(const Entry& entry) const
{
    const auto* data = reinterpret_cast<const uchar*>(m_data.constData());
    const qint64 size = m_data.size();
    if (qint64(entry.headerOffset) + 30 > size)
        throw Error(damagedMessage());
    const qint64 start = qint64(entry.headerOffset) + 30 + readLe16(data + entry.headerOffset + 26)
        + readLe16(data + entry.headerOffset + 28);
    const qint64 available = qBound<qint64>(0, size - start, entry.compressedSize);
    const bool truncated = available < qint64(entry.compressedSize);
    // The bytes there are, not the size the entry states: an overstated size must not lift the cap.
    const qint64 limit = entryLimit(quint64(available));

    QByteArray out;
    if (!entry.deflated) {
        if (available > limit)
            throw Error(tooLargeMessage());
        if (truncated)
            throw Error(damagedMessage());
        out = QByteArray(reinterpret_cast<const char*>(data + start), qsizetype(available));
    } else {
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            throw Error(damagedMessage());
        struct Ender {
            z_stream* stream;
            ~Ender() { inflateEnd(stream); }
        } ender{&stream};
        stream.next_in = const_cast<Bytef*>(data + start);
        stream.avail_in = uInt(available);

        // Straight into the result, sized as stated (within the cap), grown only when the
        // entry holds more than it states.
        out.resize(qsizetype(qMin<qint64>(entry.size, limit)));
        qint64 filled = 0;
        for (;;) {
            if (filled == out.size()) {
                if (filled >= limit) {
                    // The cap is reached: one more byte means the entry is too large.
                    Bytef probe;
                    stream.next_out = &probe;
                    stream.avail_out = 1;
                    const int result = inflate(&stream, Z_SYNC_FLUSH);
                    if (stream.avail_out == 0)
                        throw Error(tooLargeMessage());
                    if (result == Z_STREAM_END || (result == Z_BUF_ERROR && stream.avail_in == 0 && !truncated))
                        break;
                    throw Error(damagedMessage());
                }
                out.resize(qsizetype(qMin<qint64>(limit, qMax<qint64>(filled * 2, 64 * 1024))));
            }
            stream.next_out = reinterpret_cast<Bytef*>(out.data() + filled);
            stream.avail_out = uInt(out.size() - filled);
            const int result = inflate(&stream, Z_SYNC_FLUSH);
            filled = out.size() - qsizetype(stream.avail_out);
            if (result == Z_STREAM_END)
                break;
            if (result == Z_OK)
                continue;
            if (result == Z_BUF_ERROR && stream.avail_in == 0) {
                // All bytes taken and the stream not ended: damage only where the file
                // lacks bytes the entry should have.
                if (truncated)
                    throw Error(damagedMessage());
                break;
            }
            throw Error(damagedMessage());
        }
        out.truncate(qsizetype(filled));
    }
    if (quint32(crc32_z(0, reinterpret_cast<const Bytef*>(out.constData()), size_t(out.size()))) != entry.crc)
        throw Error(damagedMessage());
    if (!entry.deflated && out.size() != qsizetype(entry.size))
        throw Error(damagedMessage());
    return out;
}

std::optional<QByteArray> Package::readWithLibzip(qint64 index)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0)
        throw Error(damagedMessage());
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        throw Error(encryptedMessage());

    // An entry never has more compressed bytes than the package: a larger stated size must not
    // lift the cap.
    const qint64 limit = (stat.valid & ZIP_STAT_COMP_SIZE) ? entryLimit(qMin<quint64>(stat.comp_size, m_packageSize))
                                                           : DocxReader::maxEntrySize;

    zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(m_zip));
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
            throw Error(encryptedMessage());
        throw Error(damagedMessage());
    }
    struct Closer {
        zip_file_t* file;
        ~Closer() { zip_fclose(file); }
    } closer{file};

    // Inflated straight into the result: sized by the entry's stated size (within the
    // cap; one byte more, so that the end shows without growing), grown only when the
    // entry holds more than it states.
    QByteArray out;
    const qint64 stated = (stat.valid & ZIP_STAT_SIZE) ? qint64(qMin<quint64>(stat.size, quint64(limit))) : 0;
    out.resize(qsizetype(stated > 0 ? stated + 1 : 64 * 1024));
    qint64 filled = 0;
    for (;;) {
        if (filled == out.size()) {
            if (filled >= limit) {
                // The cap is reached: one more byte means the entry is too large.
                char probe;
                const zip_int64_t n = zip_fread(file, &probe, 1);
                if (n < 0)
                    throw Error(damagedMessage());
                if (n > 0)
                    throw Error(tooLargeMessage());
                break;
            }
            out.resize(qsizetype(qMin<qint64>(limit, filled * 2)));
        }
        const zip_int64_t n = zip_fread(file, out.data() + filled, zip_uint64_t(out.size() - filled));
        if (n < 0)
            throw Error(damagedMessage());
        if (n == 0)
            break;
        filled += n;
    }
    out.truncate(qsizetype(filled));
    return out;
}

// zip_name_locate with ZIP_FL_NOCASE: the first entry whose name equals `name` up to ASCII
// case, names compared as C strings.
qint64 Package::locate(const QString& name) const
{
    if (name.isEmpty())
        return -1;
    QByteArray wanted = name.toUtf8();
    if (m_zip)
        return zip_name_locate(m_zip, wanted.constData(), ZIP_FL_NOCASE);
    if (const qsizetype nul = wanted.indexOf('\0'); nul >= 0)
        wanted.truncate(nul);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].name.compare(wanted, Qt::CaseInsensitive) == 0)
            return qint64(i);
    }
    return -1;
}

void Package::throwNotZip(const QByteArray& head)
{
    if (isEncryptedCompoundFile(head))
        throw Error(encryptedMessage());
    throw Error(notDocxMessage());
}

QHash<QString, Relationship> readRelationships(const QByteArray& bytes)
{
    QHash<QString, Relationship> out;
    XmlScanner xml(bytes);
    xml.enterRoot();
    while (xml.readNextStartElement()) {
        if (xml.name() == "Relationship") {
            Relationship r;
            r.type = toString(plainAttribute(xml, "Type"));
            r.target = toString(plainAttribute(xml, "Target"));
            r.external = toString(plainAttribute(xml, "TargetMode")).compare(u"External", Qt::CaseInsensitive) == 0;
            out.insert(toString(plainAttribute(xml, "Id")), r);
        }
        xml.skipCurrentElement();
    }
    return out;
}

QString resolvePartName(const QString& sourceFolder, const QString& target)
{
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    QStringList segments;
    if (!decoded.startsWith(u'/'))
        segments = sourceFolder.split(u'/', Qt::SkipEmptyParts);
    for (const QString& segment : decoded.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u".")
            continue;
        if (segment == u"..") {
            if (segments.isEmpty())
                return {};
            segments.removeLast();
            continue;
        }
        segments.append(segment);
    }
    return segments.join(u'/');
}

QString folderOf(const QString& partName)
{
    const qsizetype slash = partName.lastIndexOf(u'/');
    return slash < 0 ? QString() : partName.left(slash);
}

QString relationshipsPartOf(const QString& partName)
{
    const qsizetype slash = partName.lastIndexOf(u'/');
    return partName.left(slash + 1) + QStringLiteral("_rels/") + partName.mid(slash + 1) + QStringLiteral(".rels");
}

std::optional<QString> targetOfType(const QHash<QString, Relationship>& rels, QStringView typeSuffix,
                                    const QString& sourceFolder)
{
    for (const Relationship& r : rels) {
        if (!r.external && r.type.endsWith(typeSuffix))
            return resolvePartName(sourceFolder, r.target);
    }
    return std::nullopt;
}


QString typeIdentifier(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("public.png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QStringLiteral("public.jpeg");
    if (bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4)))
        return QStringLiteral("public.tiff");
    return {};
}

} // namespace DocxParts
