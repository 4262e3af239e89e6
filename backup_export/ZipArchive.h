#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <utility>

// Appends one unsigned little-endian integer to a byte buffer.
void appendUInt16(QByteArray& buffer, std::uint16_t value);
void appendUInt32(QByteArray& buffer, std::uint32_t value);

// A ZIP archive assembled in memory: every entry stored uncompressed, names in UTF-8
// (flag bit 11), no time stamps, no extra fields, no comments, one disk, 32-bit fields
// (no ZIP64). Folders are implied by the paths; duplicate paths are written as they come.
struct ZipArchive {
    struct Entry {
        QString path; // relative, "/" separated, no leading "/"
        QByteArray data;
    };

    QList<Entry> entries; // order of the archive and of its central directory

    // The complete archive. Throws quill::Error when an entry count, a name length, a size
    // or an offset does not fit its field; nothing is ever written truncated.
    QByteArray data() const;
};
