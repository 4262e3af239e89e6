/*
 * Wraps JsonPullReader so that each member read checks the kind of the next value before consuming
 * it, and reports faults through fail. fail hands the message to the reader's fail and never
 * returns. The record set by setRecord is added to every message, and member() names the key the
 * reader read last. Required readers reject null before checking the kind, so a null gets its own
 * message. Optional readers consume a null and return absent. date and uuid are shared by both
 * paths and are only called once the value is known to be a string.
 */
#include "backup_export/StrictJsonDecoder.h"

#include "app/L10n.h"
#include "platform/JsonReader.h"

using Kind = JsonPullReader::Kind;

StrictJsonDecoder::StrictJsonDecoder(QByteArrayView json)
    : m_reader(json)
{
}

QString StrictJsonDecoder::member() const
{
    // The quote marks pass through localisation too; the key is the one the reader read last.
    const QString name = L10n::localized(QStringLiteral("„%1“")).arg(QString::fromUtf8(m_reader.key()));
    return m_record.isEmpty() ? name : QStringLiteral("%1 in %2").arg(name, m_record);
}

void StrictJsonDecoder::beginRecordObject()
{
    const Kind found = m_reader.peek();
    if (found != Kind::Object) {
        // fail does not return, so the message naming the record is only reached when a record is
        // set.
        if (m_record.isEmpty())
            fail(L10n::localized(QStringLiteral("Die Datei enthält kein JSON-Objekt.")));
        fail(L10n::localized(QStringLiteral("%1 ist kein JSON-Objekt, sondern %2."))
                 .arg(m_record, JsonPullReader::kindName(found)));
    }
    m_reader.beginObject();
}

void StrictJsonDecoder::requirePresent(bool present, const char* key)
{
    if (present)
        return;
    // Same split as in beginRecordObject: the root gets a message without "in …".
    if (m_record.isEmpty())
        fail(L10n::localized(QStringLiteral("Der Schlüssel „%1“ fehlt.")).arg(QLatin1StringView(key)));
    fail(L10n::localized(QStringLiteral("Der Schlüssel „%1“ fehlt in %2.")).arg(QLatin1StringView(key), m_record));
}

void StrictJsonDecoder::expect(Kind kind)
{
    const Kind found = m_reader.peek();
    if (found != kind)
        fail(L10n::localized(QStringLiteral("%1 muss %2 sein, ist aber %3."))
                 .arg(member(), JsonPullReader::kindName(kind), JsonPullReader::kindName(found)));
}

void StrictJsonDecoder::expectRequired(Kind kind)
{
    // Null is checked first so that it fails with "darf nicht null sein" instead of the general
    // kind mismatch.
    if (m_reader.peek() == Kind::Null)
        fail(L10n::localized(QStringLiteral("%1 darf nicht null sein.")).arg(member()));
    expect(kind);
}

QString StrictJsonDecoder::requiredString()
{
    expectRequired(Kind::String);
    return m_reader.readString();
}

bool StrictJsonDecoder::requiredBoolean()
{
    expectRequired(Kind::Boolean);
    return m_reader.readBoolean();
}

qint64 StrictJsonDecoder::requiredInteger()
{
    expectRequired(Kind::Number);
    const QByteArrayView token = m_reader.readNumber();
    // A number token that wholeNumber cannot turn into a qint64 fails, and the raw token is quoted
    // in the message.
    const std::optional<qint64> value = JsonPullReader::wholeNumber(token);
    if (!value)
        fail(L10n::localized(QStringLiteral("%1 muss eine ganze Zahl sein: %2.")).arg(member(), QString::fromLatin1(token)));
    return *value;
}

QDateTime StrictJsonDecoder::requiredDate()
{
    expectRequired(Kind::String);
    return date();
}

QUuid StrictJsonDecoder::requiredUuid()
{
    expectRequired(Kind::String);
    return uuid();
}

void StrictJsonDecoder::beginRequiredArray()
{
    expectRequired(Kind::Array);
    m_reader.beginArray();
}

std::optional<QString> StrictJsonDecoder::optionalString()
{
    // skipNull consumes the null, so an absent result leaves the reader past the value.
    if (m_reader.skipNull())
        return std::nullopt;
    expect(Kind::String);
    return m_reader.readString();
}

std::optional<QDateTime> StrictJsonDecoder::optionalDate()
{
    if (m_reader.skipNull())
        return std::nullopt;
    expect(Kind::String);
    return date();
}

std::optional<QUuid> StrictJsonDecoder::optionalUuid()
{
    if (m_reader.skipNull())
        return std::nullopt;
    expect(Kind::String);
    return uuid();
}

std::optional<QByteArray> StrictJsonDecoder::optionalBytes()
{
    if (m_reader.skipNull())
        return std::nullopt;
    expect(Kind::String);
    // The string is read as UTF-8 bytes and decoded; when parseBase64 gives nothing, the member
    // fails instead of being read as absent.
    std::optional<QByteArray> bytes = JsonReader::parseBase64(m_reader.readStringUtf8());
    if (!bytes)
        fail(L10n::localized(QStringLiteral("%1 ist kein gültiges Base64.")).arg(member()));
    return bytes;
}

std::optional<StrictJsonDecoder::Token> StrictJsonDecoder::optionalBase64Token()
{
    if (m_reader.skipNull())
        return std::nullopt;
    expect(Kind::String); // the reader now stands on the opening quote
    // The position is taken before the string is read, so offset and length cover the token from
    // its opening quote to just after its closing one.
    const qsizetype start = m_reader.position();
    if (!JsonReader::isBase64(m_reader.readStringUtf8()))
        fail(L10n::localized(QStringLiteral("%1 ist kein gültiges Base64.")).arg(member()));
    return Token{start, m_reader.position() - start};
}

bool StrictJsonDecoder::beginOptionalArray()
{
    // On false nothing was begun, so the caller must not end an array.
    if (m_reader.skipNull())
        return false;
    expect(Kind::Array);
    m_reader.beginArray();
    return true;
}

QDateTime StrictJsonDecoder::date()
{
    const QString text = m_reader.readString();
    const std::optional<QDateTime> date = JsonReader::parseDate(text);
    if (!date)
        fail(L10n::localized(QStringLiteral("%1 ist kein Datum der Form 2024-05-17T14:03:22Z: „%2“.")).arg(member(), text));
    return *date;
}

QUuid StrictJsonDecoder::uuid()
{
    const QString text = m_reader.readString();
    const std::optional<QUuid> uuid = JsonReader::parseUuid(text);
    if (!uuid)
        fail(L10n::localized(QStringLiteral("%1 ist keine gültige UUID: „%2“.")).arg(member(), text));
    return *uuid;
}
