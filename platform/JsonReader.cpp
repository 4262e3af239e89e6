/*
 * Wraps Qt's JSON parser in typed accessors, each of which returns the wanted value or throws
 * quill::Error through fail(), which puts the document name given to the constructor in front of
 * the detail. A caller parses a file or buffer into a QJsonValue, narrows it with object() or
 * array(), then reads members with the required or optional getters. The required getters build on
 * required(), and optionalBytes() builds on optionalString(). The static parse functions check the
 * UUID, date and base64 forms without a document and give an empty optional on a mismatch, which
 * the member getters turn into errors.
 */
#include "platform/JsonReader.h"

#include "platform/Error.h"
#include "platform/PlatformText.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTimeZone>

#include <array>

JsonReader::JsonReader(QString document)
    : m_document(std::move(document))
{
}

void JsonReader::fail(const QString& detail) const
{
    throw quill::Error(PlatformText::localized(QStringLiteral("%1 konnte nicht gelesen werden: %2")).arg(m_document, detail));
}

QJsonValue JsonReader::parseFile(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(PlatformText::localized(QStringLiteral("Die Datei „%1“ ist nicht lesbar (%2).")).arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got, so a read error shows only through error() afterwards.
    if (file.error() != QFileDevice::NoError)
        fail(PlatformText::localized(QStringLiteral("Die Datei „%1“ ist nicht lesbar (%2).")).arg(path, file.errorString()));
    return parse(bytes);
}

QJsonValue JsonReader::parse(const QByteArray& bytes) const
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Qt's error offset is a position in the bytes; it is reported as is, not as a line and
    // column.
    if (error.error != QJsonParseError::NoError)
        fail(PlatformText::localized(QStringLiteral("Kein gültiges JSON (Fehler an Position %1).")).arg(error.offset));
    if (document.isArray())
        return document.array();
    return document.object();
}

QJsonObject JsonReader::object(const QJsonValue& value, const QString& what) const
{
    if (!value.isObject())
        fail(PlatformText::localized(QStringLiteral("%1 ist kein JSON-Objekt.")).arg(what));
    return value.toObject();
}

QJsonArray JsonReader::array(const QJsonValue& value, const QString& what) const
{
    if (!value.isArray())
        fail(PlatformText::localized(QStringLiteral("%1 ist keine JSON-Liste.")).arg(what));
    return value.toArray();
}

QJsonValue JsonReader::required(const QJsonObject& object, const QString& key) const
{
    const auto it = object.constFind(key);
    // Only absence fails here. A present null is returned as it is and left to the typed getters
    // to reject.
    if (it == object.constEnd())
        fail(PlatformText::localized(QStringLiteral("Der Schlüssel „%1“ fehlt.")).arg(key));
    return it.value();
}

QString JsonReader::string(const QJsonObject& object, const QString& key) const
{
    const QJsonValue value = required(object, key);
    if (!value.isString())
        fail(PlatformText::localized(QStringLiteral("Der Wert von „%1“ ist kein Text.")).arg(key));
    return value.toString();
}

QUuid JsonReader::uuid(const QJsonObject& object, const QString& key) const
{
    const QString text = string(object, key);
    const std::optional<QUuid> uuid = parseUuid(text);
    if (!uuid)
        fail(PlatformText::localized(QStringLiteral("Der Wert von „%1“ ist keine UUID: „%2“.")).arg(key, text));
    return *uuid;
}

QDateTime JsonReader::date(const QJsonObject& object, const QString& key) const
{
    const QString text = string(object, key);
    const std::optional<QDateTime> date = parseDate(text);
    if (!date)
        fail(PlatformText::localized(QStringLiteral("Der Wert von „%1“ ist kein Datum der Form 2024-05-17T14:03:22Z: „%2“."))
                 .arg(key, text));
    return *date;
}

QJsonArray JsonReader::array(const QJsonObject& object, const QString& key) const
{
    const QJsonValue value = required(object, key);
    if (!value.isArray())
        fail(PlatformText::localized(QStringLiteral("Der Wert von „%1“ ist keine Liste.")).arg(key));
    return value.toArray();
}

std::optional<QString> JsonReader::optionalString(const QJsonObject& object, const QString& key) const
{
    const QJsonValue value = object.value(key);
    // A missing key gives an undefined value. It and null both mean absent, while any other type
    // than a string fails.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        fail(PlatformText::localized(QStringLiteral("Der Wert von „%1“ ist kein Text.")).arg(key));
    return value.toString();
}

std::optional<QByteArray> JsonReader::optionalBytes(const QJsonObject& object, const QString& key) const
{
    const std::optional<QString> text = optionalString(object, key);
    if (!text)
        return std::nullopt;
    std::optional<QByteArray> bytes = parseBase64(*text);
    if (!bytes)
        fail(PlatformText::localized(QStringLiteral("Der Wert von „%1“ ist kein gültiges Base64.")).arg(key));
    return bytes;
}

std::optional<QUuid> JsonReader::parseUuid(const QString& text)
{
    if (text.size() != 36)
        return std::nullopt;
    // The shape is checked character by character before conversion: dashes at 8, 13, 18 and 23,
    // and hexadecimal digits of either case everywhere else.
    for (qsizetype i = 0; i < 36; ++i) {
        const QChar c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return std::nullopt;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(text);
}

std::optional<QDateTime> JsonReader::parseDate(const QString& text)
{
    // The expression fixes only the digit counts. Calendar and clock validity are left to QDate
    // and QTime, so 2023-02-30 or 24:00:00 gives nothing.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(Z|([+-])(\\d{2}):(\\d{2}))$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    // Capture 7 is the whole zone, 8 its sign, and 9 and 10 its hours and minutes.
    if (m.captured(7) != u"Z") {
        const int hours = m.captured(9).toInt();
        const int minutes = m.captured(10).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (m.captured(8) == u"-" ? -1 : 1);
    }
    // The clock time is taken as UTC and the offset is subtracted: "2024-05-17T16:03:22+02:00" has
    // an offset of 7200 seconds and becomes 14:03:22 UTC.
    return QDateTime(day, time, Qt::UTC).addSecs(-offsetSeconds);
}

std::optional<QByteArray> JsonReader::parseBase64(const QString& text)
{
    // Only ASCII characters pass, so toLatin1() turns each character into exactly one byte.
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return std::nullopt;
    }
    return parseBase64(QByteArrayView(text.toLatin1()));
}

namespace {

// The value of each base64 character, -1 for every other byte.
const std::array<signed char, 256>& base64Table()
{
    // Built once, on first use. Bytes outside the 64-character alphabet, '=' included, stay -1.
    static const auto table = [] {
        std::array<signed char, 256> t;
        t.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
        return t;
    }();
    return table;
}

} // namespace

bool JsonReader::isBase64(QByteArrayView text)
{
    const auto& table = base64Table();
    const qsizetype size = text.size();
    // The same length and padding rules as parseBase64(). ORing the table values turns negative as
    // soon as one significant byte is outside the alphabet, because -1 sets the sign bit.
    if (size % 4 != 0)
        return false;
    qsizetype padding = 0;
    if (size > 0 && text[size - 1] == '=')
        padding = size > 1 && text[size - 2] == '=' ? 2 : 1;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype significant = size - padding;
    int bad = 0;
    for (qsizetype i = 0; i < significant; ++i)
        bad |= table[p[i]];
    return bad >= 0;
}

std::optional<QByteArray> JsonReader::parseBase64(QByteArrayView text)
{
    const auto& table = base64Table();
    const qsizetype size = text.size();
    if (size % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    if (size > 0 && text[size - 1] == '=')
        padding = size > 1 && text[size - 2] == '=' ? 2 : 1;
    // The output size follows from length and padding alone: "TWE=" has size 4 and padding 1, so 2
    // bytes, and empty text gives an empty array.
    QByteArray out(size / 4 * 3 - padding, Qt::Uninitialized);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    // A padded last group is decoded separately after the loop.
    const qsizetype fullGroups = padding ? size / 4 - 1 : size / 4;
    for (qsizetype g = 0; g < fullGroups; ++g, p += 4) {
        const int a = table[p[0]], b = table[p[1]], c = table[p[2]], d = table[p[3]];
        if ((a | b | c | d) < 0)
            return std::nullopt;
        // Four 6-bit values make 24 bits, which are split into three bytes from the top.
        const quint32 v = (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c) << 6) | quint32(d);
        *o++ = static_cast<unsigned char>(v >> 16);
        *o++ = static_cast<unsigned char>(v >> 8);
        *o++ = static_cast<unsigned char>(v);
    }
    if (padding) {
        const int a = table[p[0]], b = table[p[1]];
        // With two '=' only the first two characters carry bits, with one '=' three do. For
        // "TWE=", the values 19, 22 and 4 give v = 0x4D6100, which yields "M" and "a".
        const int c = padding == 1 ? table[p[2]] : 0;
        if ((a | b | c) < 0)
            return std::nullopt;
        const quint32 v = (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c) << 6);
        *o++ = static_cast<unsigned char>(v >> 16);
        if (padding == 1)
            *o++ = static_cast<unsigned char>(v >> 8);
    }
    return out;
}
