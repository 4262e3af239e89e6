#include "platform/JsonWriter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace JsonWriter {

namespace {

void appendNumber(QByteArray& out, double d)
{
    // JSON has no form for infinities and NaN; Qt's reader turns them into null too.
    if (!std::isfinite(d)) {
        out.append("null");
        return;
    }
    if (d == std::trunc(d) && std::fabs(d) < 1e15) {
        out.append(QByteArray::number(static_cast<qint64>(d)));
        return;
    }
    out.append(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
}

void appendIndent(QByteArray& out, int level)
{
    out.append(QByteArray(level * 2, ' '));
}

void appendValue(QByteArray& out, const QJsonValue& value, bool pretty, int level)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out.append("null");
        return;
    case QJsonValue::Bool:
        out.append(value.toBool() ? "true" : "false");
        return;
    case QJsonValue::Double:
        appendNumber(out, value.toDouble());
        return;
    case QJsonValue::String:
        appendString(out, value.toString());
        return;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        out.append('[');
        if (pretty)
            out.append('\n');
        bool first = true;
        for (const QJsonValue& element : array) {
            if (!first)
                out.append(pretty ? ",\n" : ",");
            first = false;
            if (pretty)
                appendIndent(out, level + 1);
            appendValue(out, element, pretty, level + 1);
        }
        if (pretty) {
            out.append('\n');
            appendIndent(out, level);
        }
        out.append(']');
        return;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QStringList keys = object.keys();
        std::sort(keys.begin(), keys.end(), keyLessThan);
        out.append('{');
        if (pretty)
            out.append('\n');
        bool first = true;
        for (const QString& key : keys) {
            if (!first)
                out.append(pretty ? ",\n" : ",");
            first = false;
            if (pretty)
                appendIndent(out, level + 1);
            appendString(out, key);
            out.append(pretty ? " : " : ":");
            appendValue(out, object.value(key), pretty, level + 1);
        }
        if (pretty) {
            out.append('\n');
            appendIndent(out, level);
        }
        out.append('}');
        return;
    }
    }
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

namespace {

// How an ASCII character is written inside a string: 0 as it is, else the letter after the
// backslash ('u' for the \u00xx form).
struct EscapeTable {
    char escape[128] = {};
    constexpr EscapeTable()
    {
        for (int c = 0; c < 0x20; ++c)
            escape[c] = 'u';
        escape[int('"')] = '"';
        escape[int('\\')] = '\\';
        escape[int('/')] = '/';
        escape[int('\n')] = 'n';
        escape[int('\r')] = 'r';
        escape[int('\t')] = 't';
        escape[int('\b')] = 'b';
        escape[int('\f')] = 'f';
    }
};
constexpr EscapeTable escapeTable;

// Writes the escape of an ASCII character that needs one; returns the position after it.
char* putEscape(char* o, unsigned char c)
{
    static const char hex[] = "0123456789abcdef";
    const char letter = escapeTable.escape[c];
    *o++ = '\\';
    if (letter != 'u') {
        *o++ = letter;
        return o;
    }
    *o++ = 'u';
    *o++ = '0';
    *o++ = '0';
    *o++ = hex[c >> 4];
    *o++ = hex[c & 0xF];
    return o;
}

} // namespace

void appendUtf8String(QByteArray& out, QByteArrayView utf8)
{
    out.append('"');
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    while (p < end) {
        // Copy the run of bytes that stand for themselves in one go.
        const char* run = p;
        while (p < end) {
            const auto c = static_cast<unsigned char>(*p);
            if (c < 0x80 && escapeTable.escape[c])
                break;
            ++p;
        }
        if (p > run)
            out.append(run, p - run);
        if (p == end)
            break;
        char escape[6];
        out.append(escape, putEscape(escape, static_cast<unsigned char>(*p++)) - escape);
    }
    out.append('"');
}

void appendString(QByteArray& out, QStringView text)
{
    // UTF-16 straight to escaped UTF-8: at most three bytes per code unit, six for an escape.
    const qsizetype start = out.size();
    out.resize(start + 2 + text.size() * 6);
    char* o = out.data() + start;
    *o++ = '"';
    const char16_t* p = text.utf16();
    const char16_t* end = p + text.size();
    while (p < end) {
        const char16_t c = *p++;
        if (c < 0x80) {
            if (escapeTable.escape[c])
                o = putEscape(o, static_cast<unsigned char>(c));
            else
                *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
            const char32_t code = QChar::surrogateToUcs4(c, *p++);
            *o++ = char(0xF0 | (code >> 18));
            *o++ = char(0x80 | ((code >> 12) & 0x3F));
            *o++ = char(0x80 | ((code >> 6) & 0x3F));
            *o++ = char(0x80 | (code & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            // A lone surrogate becomes "?", as QString::toUtf8() makes it.
            *o++ = '?';
        } else {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }
    *o++ = '"';
    out.resize(o - out.data());
}

void appendBase64String(QByteArray& out, QByteArrayView bytes)
{
    // Two characters per 12 bits from one table whose entries hold them as appendString()
    // writes them ("/" as "\/"): one pass, four bytes copied and two to four kept per entry.
    struct Pair {
        char text[4];
        quint32 length;
    };
    static const auto pairs = [] {
        const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::array<Pair, 4096> table{};
        for (int i = 0; i < 4096; ++i) {
            Pair& pair = table[size_t(i)];
            for (const char c : {alphabet[i >> 6], alphabet[i & 0x3F]}) {
                if (c == '/')
                    pair.text[pair.length++] = '\\';
                pair.text[pair.length++] = c;
            }
        }
        return table;
    }();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype groups = bytes.size() / 3;
    const qsizetype rest = bytes.size() % 3;
    // At most two bytes per character, and room for the last entry's four.
    const qsizetype start = out.size();
    out.resize(start + 2 + (groups + 1) * 8 + 4);
    char* o = out.data() + start;
    *o++ = '"';
    const auto put = [&o](quint32 twelveBits) {
        const Pair& pair = pairs[twelveBits];
        std::memcpy(o, pair.text, 4);
        o += pair.length;
    };
    for (qsizetype g = 0; g < groups; ++g, p += 3) {
        const quint32 v = (quint32(p[0]) << 16) | (quint32(p[1]) << 8) | quint32(p[2]);
        put(v >> 12);
        put(v & 0xFFF);
    }
    if (rest) {
        const quint32 v = (quint32(p[0]) << 16) | (rest == 2 ? quint32(p[1]) << 8 : 0);
        put(v >> 12);
        if (rest == 2) {
            // The third character alone: the second of the pair that starts with it.
            const Pair& pair = pairs[(v >> 6) & 0xFFF];
            const qsizetype first = pair.text[0] == '\\' ? 2 : 1;
            std::memcpy(o, pair.text + first, pair.length - first);
            o += pair.length - first;
        } else {
            *o++ = '=';
        }
        *o++ = '=';
    }
    *o++ = '"';
    out.resize(o - out.data());
}

bool keyLessThan(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Compare the digit runs by value: skip leading zeros, then longer is larger,
            // then digit by digit.
            qsizetype ai = i, bj = j;
            while (ai < a.size() && a[ai] == u'0')
                ++ai;
            while (bj < b.size() && b[bj] == u'0')
                ++bj;
            qsizetype aEnd = ai, bEnd = bj;
            while (aEnd < a.size() && isDigit(a[aEnd]))
                ++aEnd;
            while (bEnd < b.size() && isDigit(b[bEnd]))
                ++bEnd;
            if (aEnd - ai != bEnd - bj)
                return aEnd - ai < bEnd - bj;
            for (; ai < aEnd; ++ai, ++bj) {
                if (a[ai] != b[bj])
                    return a[ai] < b[bj];
            }
            // Equal values: fewer leading zeros first, so that the order stays total.
            const qsizetype aRun = aEnd - i, bRun = bEnd - j;
            if (aRun != bRun)
                return aRun < bRun;
            i = aEnd;
            j = bEnd;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

QByteArray write(const QJsonValue& value, Style style)
{
    QByteArray out;
    appendValue(out, value, style == Style::Pretty, 0);
    return out;
}

QString uuidString(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString dateString(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

} // namespace JsonWriter
