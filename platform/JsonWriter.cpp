#include "platform/JsonWriter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cmath>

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

void appendUtf8String(QByteArray& out, QByteArrayView utf8)
{
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    while (p < end) {
        // Copy the run of bytes that stand for themselves in one go.
        const char* run = p;
        while (p < end) {
            const auto c = static_cast<unsigned char>(*p);
            if (c < 0x20 || c == '"' || c == '\\' || c == '/')
                break;
            ++p;
        }
        if (p > run)
            out.append(run, p - run);
        if (p == end)
            break;
        const auto c = static_cast<unsigned char>(*p++);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '/': out.append("\\/"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        default: {
            const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            out.append(escape, sizeof escape);
        }
        }
    }
    out.append('"');
}

void appendBase64String(QByteArray& out, QByteArrayView bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype groups = bytes.size() / 3;
    const qsizetype rest = bytes.size() % 3;
    // Every "/" of the alphabet is written escaped, as appendString() would write it.
    const qsizetype start = out.size();
    out.resize(start + 2 + (groups + (rest ? 1 : 0)) * 8);
    char* o = out.data() + start;
    *o++ = '"';
    auto put = [&o](unsigned v) {
        const char c = alphabet[v & 0x3F];
        if (c == '/')
            *o++ = '\\';
        *o++ = c;
    };
    for (qsizetype g = 0; g < groups; ++g, p += 3) {
        const quint32 v = (quint32(p[0]) << 16) | (quint32(p[1]) << 8) | quint32(p[2]);
        put(v >> 18);
        put(v >> 12);
        put(v >> 6);
        put(v);
    }
    if (rest) {
        const quint32 v = (quint32(p[0]) << 16) | (rest == 2 ? quint32(p[1]) << 8 : 0);
        put(v >> 18);
        put(v >> 12);
        if (rest == 2)
            put(v >> 6);
        else
            *o++ = '=';
        *o++ = '=';
    }
    *o++ = '"';
    out.resize(o - out.data());
}

void appendString(QByteArray& out, QStringView text)
{
    appendUtf8String(out, text.toUtf8());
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
