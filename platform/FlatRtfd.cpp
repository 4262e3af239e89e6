/*
 * Reads and writes a flat package made of an RTF text and its attachments: a "rtfd" tag, a zero
 * word and a directory, all in little-endian 32-bit words. read() checks the header, lets
 * readDirectory() bound every entry inside the buffer, then has dataOf() unpack each value,
 * keeping "TXT.rtf" as the text and the other plain files as attachments. toByteArray() writes the
 * same layout back, adding a "." records entry last.
 */
#include "platform/FlatRtfd.h"

#include <QtEndian>

namespace {

constexpr quint32 dataType = 1;
constexpr quint32 directoryType = 3;
// In a data value, this length word means that the real length and a padding count follow.
constexpr quint32 paddedDataFlag = 0x80000000u;
// These caps limit what a damaged header can make read() allocate.
constexpr quint32 maximumEntries = 100000;
constexpr quint32 maximumNameLength = 4096;
const char* const rtfName = "TXT.rtf";
const char* const recordsName = ".";

// "__@PreferredName@__" and its kind: notes about the package, not files of it.
bool isPackageNote(const QString& name)
{
    // For example, "__@PreferredName@__" matches, while a name that has only the prefix does not.
    return name.startsWith(QLatin1String("__@")) && name.endsWith(QLatin1String("@__"));
}

// Reads little-endian words from a bounded range; every read checks what remains.
class Reader {
public:
    Reader(const char* begin, qsizetype size)
        : m_position(begin)
        , m_end(begin + size)
    {
    }

    qsizetype remaining() const { return m_end - m_position; }
    const char* position() const { return m_position; }

    bool word(quint32& value)
    {
        // Each read first checks the range, so a short buffer gives false instead of reading past
        // its end.
        if (remaining() < 4)
            return false;
        value = qFromLittleEndian<quint32>(m_position);
        m_position += 4;
        return true;
    }

    bool skip(quint64 count)
    {
        // Compared as unsigned 64-bit, so a huge count fails instead of moving the position past
        // the end.
        if (count > quint64(remaining()))
            return false;
        m_position += count;
        return true;
    }

private:
    const char* m_position;
    const char* m_end;
};

struct Entry {
    QString name;
    // Points into the buffer passed to read(), so it is valid only while that buffer lives.
    const char* value = nullptr;
    quint32 size = 0;
};

// The file entries of a directory body (after its type word). Values are checked to lie
// inside the buffer; their content is read later.
bool readDirectory(Reader& reader, QList<Entry>& entries)
{
    quint32 count = 0;
    // Each entry needs at least its name length word and its size word, 8 bytes in all; for
    // example, a count of 1000 with 5000 bytes left is rejected before resize allocates anything.
    if (!reader.word(count) || count > maximumEntries || quint64(count) * 8 > quint64(reader.remaining()))
        return false;
    entries.resize(count);
    for (Entry& entry : entries) {
        quint32 length = 0;
        if (!reader.word(length) || length > maximumNameLength || length > quint64(reader.remaining()))
            return false;
        entry.name = QString::fromUtf8(reader.position(), length);
        // Cannot fail here: the length was already checked against remaining().
        reader.skip(length);
    }
    // Layout: all names first, then all sizes, then all values, each in the same entry order.
    for (Entry& entry : entries) {
        if (!reader.word(entry.size))
            return false;
    }
    for (Entry& entry : entries) {
        entry.value = reader.position();
        // A value must hold at least its 4-byte type word, which dataOf() then reads without a
        // check.
        if (entry.size < 4 || !reader.skip(entry.size))
            return false;
    }
    return true;
}

// The bytes of a data value; nothing for another value type or a broken value.
std::optional<QByteArray> dataOf(const Entry& entry, bool& unknownType)
{
    Reader reader(entry.value, entry.size);
    quint32 type = 0;
    // The size check in readDirectory() guarantees that this word is present.
    reader.word(type);
    // A sub-directory is skipped quietly; any type other than data or directory rejects the whole
    // package through unknownType.
    if (type == directoryType)
        return std::nullopt;
    if (type != dataType) {
        unknownType = true;
        return std::nullopt;
    }
    quint32 length = 0;
    if (!reader.word(length))
        return std::nullopt;
    if (length == paddedDataFlag) {
        quint32 padding = 0;
        // Padded layout: the flag, the real length, a padding count, the padding bytes, then the
        // data.
        if (!reader.word(length) || !reader.word(padding) || !reader.skip(padding))
            return std::nullopt;
    }
    // For example, a length of 20 with only 12 bytes left in the value gives nothing.
    if (length > quint64(reader.remaining()))
        return std::nullopt;
    return QByteArray(reader.position(), length);
}

void appendWord(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace

const QByteArray* FlatRtfd::attachment(const QString& name) const
{
    for (const File& file : attachments) {
        if (file.name == name)
            return &file.data;
    }
    return nullptr;
}

std::optional<FlatRtfd> FlatRtfd::read(const QByteArray& buffer)
{
    Reader reader(buffer.constData(), buffer.size());
    // Starts non-zero, so a failed read of this word cannot pass the zero check.
    quint32 zero = 1;
    quint32 type = 0;
    // The 4-byte tag, a word that must be 0, then the type word of the top directory.
    if (!buffer.startsWith("rtfd") || !reader.skip(4) || !reader.word(zero) || zero != 0 || !reader.word(type)
        || type != directoryType)
        return std::nullopt;
    QList<Entry> entries;
    if (!readDirectory(reader, entries))
        return std::nullopt;

    FlatRtfd package;
    bool hasRtf = false;
    for (const Entry& entry : entries) {
        bool unknownType = false;
        std::optional<QByteArray> data = dataOf(entry, unknownType);
        // One value of unknown type makes the whole buffer unreadable, not just that one entry.
        if (unknownType)
            return std::nullopt;
        if (!data)
            continue; // a sub-directory or a broken data value: not ours to show
        // A later "TXT.rtf" entry replaces an earlier one; the "." records entry and package notes
        // are dropped, since toByteArray() rebuilds the records and writes no notes.
        if (entry.name == QLatin1String(rtfName)) {
            package.rtf = std::move(*data);
            hasRtf = true;
        } else if (entry.name != QLatin1String(recordsName) && !isPackageNote(entry.name)) {
            package.attachments.append(File{entry.name, std::move(*data)});
        }
    }
    // A package without its text is refused, even when it has attachments.
    if (!hasRtf)
        return std::nullopt;
    return package;
}

QByteArray FlatRtfd::toByteArray(quint32 modificationTime) const
{
    // The text comes first, then the attachments in their order; the records entry is appended
    // after them.
    QList<QByteArray> names{QByteArray(rtfName)};
    QList<const QByteArray*> contents{&rtf};
    for (const File& file : attachments) {
        names.append(file.name.toUtf8());
        contents.append(&file.data);
    }

    // The "." entry: the file records, laid out like a directory body without type words.
    QByteArray records;
    appendWord(records, quint32(names.size()));
    for (const QByteArray& name : names) {
        appendWord(records, quint32(name.size()));
        records.append(name);
    }
    // Each file record is 16 bytes long: the four words written in the loop below.
    for (qsizetype i = 0; i < names.size(); ++i)
        appendWord(records, 16);
    for (qsizetype i = 0; i < names.size(); ++i) {
        appendWord(records, modificationTime);
        appendWord(records, 0666);
        appendWord(records, 0);
        appendWord(records, 0);
    }
    // The records list only the real files, so their own entry is added after they were built.
    names.append(QByteArray(recordsName));
    contents.append(&records);

    // Exact size: 16 header bytes, then for each entry 4 for the name length, the name, 4 for the
    // size and 8 for the value's type and length words; for example, a 100-byte RTF under
    // "TXT.rtf" adds 4 + 7 + 4 + 8 + 100 = 123.
    qsizetype total = 16;
    for (qsizetype i = 0; i < names.size(); ++i)
        total += 4 + names[i].size() + 4 + 8 + contents[i]->size();
    QByteArray out;
    out.reserve(total);
    out.append("rtfd", 4);
    appendWord(out, 0);
    appendWord(out, directoryType);
    appendWord(out, quint32(names.size()));
    for (const QByteArray& name : names) {
        appendWord(out, quint32(name.size()));
        out.append(name);
    }
    for (const QByteArray* content : contents)
        appendWord(out, quint32(8 + content->size()));
    for (const QByteArray* content : contents) {
        appendWord(out, dataType);
        // Written unpadded; read() accepts this form as well as the padded one.
        appendWord(out, quint32(content->size()));
        out.append(*content);
    }
    return out;
}
