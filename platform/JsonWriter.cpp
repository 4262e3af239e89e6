#include "platform/JsonWriter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace JsonWriter {

namespace {

void appendString(QByteArray& out, const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out.append('"');
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '/': out.append("\\/"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        default:
            if (c < 0x20) {
                out.append("\\u00");
                out.append(hex[c >> 4]);
                out.append(hex[c & 0xF]);
            } else {
                out.append(ch);
            }
        }
    }
    out.append('"');
}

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
