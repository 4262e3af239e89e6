/*
 * Builds a stored (uncompressed) ZIP archive in one buffer. Each entry's local header and data are
 * written first while its offset and CRC-32 are recorded. The central directory is then built from
 * those recorded values and appended, followed by the end record that points back to it. Every
 * count, name length, size and offset goes through checked16 or checked32, which throw
 * quill::Error via tooLarge instead of truncating. The fields both header kinds share come from
 * appendCommonFields, so the local and central headers stay identical.
 */
#include "backup_export/ZipArchive.h"

#include "backup_export/CRC32.h"
#include "platform/Error.h"

#include <limits>

void appendUInt16(QByteArray& buffer, std::uint16_t value)
{
    // Little-endian, low byte first: 0x1234 is written as 34 12.
    buffer.append(char(value & 0xFF));
    buffer.append(char((value >> 8) & 0xFF));
}

void appendUInt32(QByteArray& buffer, std::uint32_t value)
{
    // Four bytes from lowest to highest: 0x04034B50 is written as 50 4B 03 04.
    for (int shift = 0; shift < 32; shift += 8)
        buffer.append(char((value >> shift) & 0xFF));
}

namespace {

constexpr std::uint16_t versionNeeded = 20;
constexpr std::uint16_t utf8NameFlag = 0x0800;

[[noreturn]] void tooLarge()
{
    throw quill::Error(QStringLiteral("Die Datei ist für das ZIP-Format zu groß."));
}

std::uint16_t checked16(qint64 value)
{
    // Rejects negatives and anything above 65535.
    if (value < 0 || value > std::numeric_limits<std::uint16_t>::max())
        tooLarge();
    return std::uint16_t(value);
}

std::uint32_t checked32(qint64 value)
{
    if (value < 0 || value > qint64(std::numeric_limits<std::uint32_t>::max()))
        tooLarge();
    return std::uint32_t(value);
}

// The fields both headers share, from the version needed to the extra field length.
void appendCommonFields(const QByteArray& name, const QByteArray& data, std::uint32_t crc, QByteArray& out)
{
    appendUInt16(out, versionNeeded);
    appendUInt16(out, utf8NameFlag);
    appendUInt16(out, 0); // stored
    appendUInt16(out, 0); // time
    appendUInt16(out, 0); // date
    appendUInt32(out, crc);
    // The same value serves as compressed and uncompressed size because entries are stored.
    const std::uint32_t size = checked32(data.size());
    appendUInt32(out, size); // compressed
    appendUInt32(out, size); // uncompressed
    appendUInt16(out, checked16(name.size()));
    appendUInt16(out, 0); // extra field length
}

void appendLocalHeader(const QString& path, const QByteArray& data, std::uint32_t crc, QByteArray& out)
{
    const QByteArray name = path.toUtf8();
    appendUInt32(out, 0x04034B50);
    appendCommonFields(name, data, crc, out);
    out.append(name);
}

void appendCentralHeader(const QString& path, const QByteArray& data, std::uint32_t crc, std::uint32_t localHeaderOffset,
                         QByteArray& out)
{
    const QByteArray name = path.toUtf8();
    appendUInt32(out, 0x02014B50);
    appendUInt16(out, versionNeeded); // made by: MS-DOS attribute convention
    appendCommonFields(name, data, crc, out);
    appendUInt16(out, 0); // comment length
    appendUInt16(out, 0); // disk number start
    appendUInt16(out, 0); // internal attributes
    appendUInt32(out, 0); // external attributes
    appendUInt32(out, localHeaderOffset);
    out.append(name);
}

} // namespace

QByteArray ZipArchive::data() const
{
    // Checked before any byte is written, so more than 65535 entries fail at once.
    const std::uint16_t count = checked16(entries.size());
    qsizetype total = 22;
    for (const Entry& entry : entries)
        total += 30 + 46 + 2 * entry.path.size() * 3 + entry.data.size();
    QByteArray out;
    out.reserve(total);
    QByteArray centralDirectory;
    QList<std::uint32_t> offsets;
    QList<std::uint32_t> checksums;
    offsets.reserve(entries.size());
    checksums.reserve(entries.size());
    for (const Entry& entry : entries) {
        // Taken before the header is appended, so it points at the header's signature.
        offsets.append(checked32(out.size()));
        checksums.append(CRC32::checksum(entry.data));
        appendLocalHeader(entry.path, entry.data, checksums.last(), out);
        out.append(entry.data);
    }
    for (qsizetype i = 0; i < entries.size(); ++i)
        appendCentralHeader(entries[i].path, entries[i].data, checksums[i], offsets[i], centralDirectory);
    // The directory starts where the last entry's data ends.
    const std::uint32_t directoryOffset = checked32(out.size());
    const std::uint32_t directorySize = checked32(centralDirectory.size());
    out.append(centralDirectory);
    appendUInt32(out, 0x06054B50);
    appendUInt16(out, 0); // this disk
    appendUInt16(out, 0); // disk of the central directory
    // Entries on this disk and in total; with one disk both are the same.
    appendUInt16(out, count);
    appendUInt16(out, count);
    appendUInt32(out, directorySize);
    appendUInt32(out, directoryOffset);
    appendUInt16(out, 0); // comment length
    return out;
}
