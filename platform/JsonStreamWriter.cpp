#include "platform/JsonStreamWriter.h"

#include <QIODevice>

JsonStreamWriter::JsonStreamWriter(JsonWriter::Style style)
    : m_pretty(style == JsonWriter::Style::Pretty)
{
}

void JsonStreamWriter::indent()
{
    if (m_pretty)
        m_out.append(QByteArray(qsizetype(m_empty.size()) * 2, ' '));
}

// Separator and indentation before a member's name or an array element.
void JsonStreamWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_empty.empty())
        return;
    if (!m_empty.back())
        m_out.append(m_pretty ? ",\n" : ",");
    m_empty.back() = false;
    indent();
}

void JsonStreamWriter::open(char bracket)
{
    beforeValue();
    m_out.append(bracket);
    if (m_pretty)
        m_out.append('\n');
    m_empty.push_back(true);
}

void JsonStreamWriter::close(char bracket)
{
    m_empty.pop_back();
    if (m_pretty) {
        m_out.append('\n');
        indent();
    }
    m_out.append(bracket);
}

void JsonStreamWriter::beginObject()
{
    open('{');
}

void JsonStreamWriter::endObject()
{
    close('}');
}

void JsonStreamWriter::beginArray()
{
    open('[');
}

void JsonStreamWriter::endArray()
{
    close(']');
}

void JsonStreamWriter::key(QLatin1StringView name)
{
    beforeValue();
    JsonWriter::appendUtf8String(m_out, QByteArrayView(name.data(), name.size()));
    m_out.append(m_pretty ? " : " : ":");
    m_afterKey = true;
}

void JsonStreamWriter::value(QStringView text)
{
    beforeValue();
    JsonWriter::appendString(m_out, text);
}

void JsonStreamWriter::utf8Value(QByteArrayView utf8)
{
    beforeValue();
    JsonWriter::appendUtf8String(m_out, utf8);
}

void JsonStreamWriter::base64Value(QByteArrayView bytes)
{
    beforeValue();
    JsonWriter::appendBase64String(m_out, bytes);
}

void JsonStreamWriter::value(bool flag)
{
    beforeValue();
    m_out.append(flag ? "true" : "false");
}

void JsonStreamWriter::value(qint64 number)
{
    beforeValue();
    m_out.append(QByteArray::number(number));
}

void JsonStreamWriter::nullValue()
{
    beforeValue();
    m_out.append("null");
}

void JsonStreamWriter::dateValue(const QDateTime& date)
{
    value(JsonWriter::dateString(date));
}

void JsonStreamWriter::uuidValue(const QUuid& uuid)
{
    value(JsonWriter::uuidString(uuid));
}

void JsonStreamWriter::optionalMember(QLatin1StringView name, const std::optional<QString>& text)
{
    if (!text)
        return;
    key(name);
    value(*text);
}

void JsonStreamWriter::optionalMember(QLatin1StringView name, const std::optional<QDateTime>& date)
{
    if (!date)
        return;
    key(name);
    dateValue(*date);
}

void JsonStreamWriter::optionalMember(QLatin1StringView name, const std::optional<QUuid>& uuid)
{
    if (!uuid)
        return;
    key(name);
    uuidValue(*uuid);
}

void JsonStreamWriter::optionalMember(QLatin1StringView name, const std::optional<QByteArray>& bytes)
{
    if (!bytes)
        return;
    key(name);
    base64Value(*bytes);
}

bool JsonStreamWriter::drainTo(QIODevice& device)
{
    const bool written = device.write(m_out) == m_out.size();
    m_out.resize(0);
    return written;
}
