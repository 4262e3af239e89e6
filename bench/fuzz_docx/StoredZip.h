#pragma once

// A valid ZIP package of stored (uncompressed) entries, for the DOCX fuzz targets: mutated
// parts packed here reach the XML readers instead of stopping at the container's checksums.

#include <QByteArray>
#include <QList>
#include <QPair>

#include <zlib.h>

namespace FuzzDocx {

inline void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

inline void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

inline QByteArray storedZip(const QList<QPair<QByteArray, QByteArray>>& entries)
{
    QByteArray out, directory;
    for (const auto& [name, data] : entries) {
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put32(out, crc);
        put32(out, quint32(data.size()));
        put32(out, quint32(data.size()));
        put16(out, quint16(name.size()));
        put16(out, 0);
        out += name;
        out += data;

        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, crc);
        put32(directory, quint32(data.size()));
        put32(directory, quint32(data.size()));
        put16(directory, quint16(name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += name;
    }
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

// The parts of a package in one input, separated by this marker.
inline constexpr char partSeparator[] = "\xff\xfe\xfd";

// Splits `rest` into at most `count` parts at the separator (the last takes the remainder);
// fewer when the input ends before: the parts after are absent.
inline QList<QByteArray> splitParts(const QByteArray& rest, int count)
{
    QList<QByteArray> parts;
    qsizetype from = 0;
    for (int i = 0; i < count && from <= rest.size(); ++i) {
        qsizetype to = i == count - 1 ? -1 : rest.indexOf(partSeparator, from);
        if (to < 0)
            to = rest.size();
        parts.append(rest.mid(from, to - from));
        from = to + 3;
    }
    return parts;
}

} // namespace FuzzDocx
