/*
 * Builds JSON text step by step in the byte array m_out, either compact or indented by two spaces
 * per level, and hands it to a device in pieces through drainTo(). The stack m_empty holds one
 * flag per open container telling whether it still lacks a member or element, and m_afterKey marks
 * that a key was just written; beforeValue() uses both to place commas, line breaks and
 * indentation. Calls must nest: each begin call needs its end call, and in an object every value
 * follows key(). Dates with four-digit years and UUIDs are formatted here into fixed buffers;
 * other dates, strings and base64 go through JsonWriter.
 */
#include "platform/JsonStreamWriter.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>

namespace {

// The civil date of a day counted from 1970-01-01 (proleptic Gregorian).
void civilFromDays(qint64 days, qint64& year, int& month, int& day)
{
    // Shifts the count so that it starts at 0000-03-01, so each 400-year era of 146097 days begins
    // in March and ends with its leap day. Day 0 becomes 719468, which is day 135080 of era 4, era
    // year 369, day of year 306 and month index 10, giving 1 January of 369 + 1600 + 1 = 1970.
    days += 719468;
    // Subtracting 146096 before dividing rounds negative day counts down to the earlier era.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthIndex = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    // Month indexes 0 to 9 are March to December, and 10 and 11 are January and February, which
    // belong to the following civil year.
    month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// Writes value as exactly `digits` decimal digits, zero-padded, filling from the right end; higher
// digits are dropped.
char* putDigits(char* o, qint64 value, int digits)
{
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        o[i] = char('0' + value % 10);
    return o + digits;
}

// Division rounded toward minus infinity. floorDivide(-1500, 1000) is -2, not -1, so an instant
// 1.5 s before 1970 falls on 23:59:58 of 1969-12-31.
qint64 floorDivide(qint64 a, qint64 b)
{
    return a / b - (a % b < 0 ? 1 : 0);
}

} // namespace

JsonStreamWriter::JsonStreamWriter(JsonWriter::Style style)
    : m_pretty(style == JsonWriter::Style::Pretty)
{
}

void JsonStreamWriter::indent()
{
    // Two spaces per open container, counted after open() or close() has adjusted the stack.
    if (m_pretty)
        m_out.append(QByteArray(qsizetype(m_empty.size()) * 2, ' '));
}

// Separator and indentation before a member's name or an array element.
void JsonStreamWriter::beforeValue()
{
    // A value right after key() belongs to that key and gets no comma or indentation.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // The root value needs no separator.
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
    // Pops first, so the closing bracket is indented at the level of its opener.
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
    // The digits of JsonWriter::dateString() written straight from the instant; years of
    // other than four digits (and invalid dates) take the general way.
    if (date.isValid()) {
        // floorDivide() keeps instants before 1970 on the right second and day.
        const qint64 seconds = floorDivide(date.toMSecsSinceEpoch(), 1000);
        const qint64 secondOfDay = seconds - floorDivide(seconds, 86400) * 86400;
        qint64 year = 0;
        int month = 0, day = 0;
        civilFromDays(floorDivide(seconds, 86400), year, month, day);
        // Only four-digit years fit the 22-byte buffer: the quote, 19 characters of date and time,
        // 'Z' and the closing quote.
        if (year >= 1000 && year <= 9999) {
            beforeValue();
            char text[22];
            char* o = text;
            *o++ = '"';
            o = putDigits(o, year, 4);
            *o++ = '-';
            o = putDigits(o, month, 2);
            *o++ = '-';
            o = putDigits(o, day, 2);
            *o++ = 'T';
            o = putDigits(o, secondOfDay / 3600, 2);
            *o++ = ':';
            o = putDigits(o, secondOfDay / 60 % 60, 2);
            *o++ = ':';
            o = putDigits(o, secondOfDay % 60, 2);
            *o++ = 'Z';
            *o++ = '"';
            m_out.append(text, o - text);
            return;
        }
    }
    value(JsonWriter::dateString(date));
}

void JsonStreamWriter::uuidValue(const QUuid& uuid)
{
    // JsonWriter::uuidString(): 8-4-4-4-12 upper-case hexadecimal digits.
    static const char hex[] = "0123456789ABCDEF";
    uchar bytes[16];
    // QUuid keeps its first three fields as integers. Writing them big-endian puts their bytes in
    // textual order, which data4 already has.
    qToBigEndian(uuid.data1, bytes);
    qToBigEndian(uuid.data2, bytes + 4);
    qToBigEndian(uuid.data3, bytes + 6);
    std::memcpy(bytes + 8, uuid.data4, 8);
    // 38 bytes: two quotes, 32 digits and four dashes.
    char text[38];
    char* o = text;
    *o++ = '"';
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *o++ = '-';
        *o++ = hex[bytes[i] >> 4];
        *o++ = hex[bytes[i] & 0xF];
    }
    *o++ = '"';
    beforeValue();
    m_out.append(text, o - text);
}

void JsonStreamWriter::optionalMember(QLatin1StringView name, const std::optional<QString>& text)
{
    // An absent value writes no key at all, so the member is missing rather than null.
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
    // The buffer is emptied even after a short or failed write; the result tells whether every
    // byte went out.
    const bool written = device.write(m_out) == m_out.size();
    m_out.resize(0);
    return written;
}
