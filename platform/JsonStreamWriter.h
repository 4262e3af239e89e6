#pragma once

#include "platform/JsonWriter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QLatin1StringView>
#include <QStringView>
#include <QUuid>

#include <optional>

#include <vector>

class QIODevice;

// Writes one JSON document piece by piece, byte for byte in the form of JsonWriter::write(),
// without building a QJsonValue first: for large files (backups with pictures) whose values
// exist elsewhere already. The caller emits the members of each object in the order
// JsonWriter::keyLessThan() gives, which is the order write() would sort them into.
class JsonStreamWriter {
public:
    explicit JsonStreamWriter(JsonWriter::Style style = JsonWriter::Style::Pretty);

    // Room for about this many bytes, to spare reallocations.
    void reserve(qsizetype bytes) { m_out.reserve(bytes); }

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // The next member's name (ASCII); its value follows with one of the calls below.
    void key(QLatin1StringView name);

    void value(QStringView text);
    // Bytes as a string of standard base64 with "=" padding.
    void base64Value(QByteArrayView bytes);
    void value(bool flag);
    void value(qint64 number);
    void nullValue();
    // The value forms of JsonWriter: dates in UTC with whole seconds, UUIDs in upper case.
    void dateValue(const QDateTime& date);
    void uuidValue(const QUuid& uuid);

    // A member that is written only when its value is present (absent values are left out,
    // never written as null).
    void optionalMember(QLatin1StringView name, const std::optional<QString>& text);
    void optionalMember(QLatin1StringView name, const std::optional<QDateTime>& date);
    void optionalMember(QLatin1StringView name, const std::optional<QUuid>& uuid);
    void optionalMember(QLatin1StringView name, const std::optional<QByteArray>& bytes);

    const QByteArray& bytes() const { return m_out; }
    QByteArray takeBytes() { return std::move(m_out); }
    // Moves what was written so far into a device (a file being written piece by piece),
    // keeping the buffer for what follows. False when the device refused the bytes.
    bool drainTo(QIODevice& device);

private:
    void beforeValue();
    void indent();
    void open(char bracket);
    void close(char bracket);

    QByteArray m_out;
    bool m_pretty;
    bool m_afterKey = false;
    // One entry per open container: whether nothing was written into it yet.
    std::vector<bool> m_empty;
};
