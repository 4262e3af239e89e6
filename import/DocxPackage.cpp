#include "import/DocxPackage.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <zip.h>

namespace DocxParts {

namespace {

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
    // Only regular files: a pipe or device named .docx would block or never end.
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

bool Package::contains(const QString& name) const
{
    return locate(name) >= 0;
}

std::optional<QByteArray> Package::read(const QString& name)
{
    const qint64 index = locate(name);
    if (index < 0)
        return std::nullopt;
    return readEntry(index);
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

std::optional<QByteArray> Package::readEntry(qint64 index)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0)
        throw Error(damagedMessage());
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        throw Error(encryptedMessage());

    // An entry never has more compressed bytes than the package: a larger stated size must not
    // lift the cap.
    const qint64 limit =
        (stat.valid & ZIP_STAT_COMP_SIZE) ? entryLimit(qMin<quint64>(stat.comp_size, m_packageSize)) : DocxReader::maxEntrySize;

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
    return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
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

std::optional<QString> targetOfType(const QHash<QString, Relationship>& rels, QStringView typeSuffix, const QString& sourceFolder)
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
