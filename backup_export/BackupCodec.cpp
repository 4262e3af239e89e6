#include "backup_export/BackupCodec.h"

#include "platform/Error.h"
#include "platform/JsonPullReader.h"
#include "platform/JsonReader.h"
#include "platform/JsonStreamWriter.h"

#include <QFile>
#include <QFileInfo>

using BackupExporter::Backup;
using BackupExporter::PoemBackup;
using Kind = JsonPullReader::Kind;

namespace BackupCodec {

namespace {

// ---- Writing ----

void writeDate(JsonStreamWriter& out, QLatin1StringView key, const std::optional<QDateTime>& date)
{
    if (!date)
        return;
    out.key(key);
    out.value(JsonWriter::dateString(*date));
}

void writeText(JsonStreamWriter& out, QLatin1StringView key, const std::optional<QString>& text)
{
    if (!text)
        return;
    out.key(key);
    out.value(*text);
}

// Members in the order JsonWriter sorts keys.
void writePoem(JsonStreamWriter& out, const PoemBackup& poem)
{
    out.beginObject();
    writeText(out, QLatin1StringView("category"), poem.category);
    writeDate(out, QLatin1StringView("createdAt"), poem.createdAt);
    writeDate(out, QLatin1StringView("date"), poem.date);
    writeDate(out, QLatin1StringView("deletedAt"), poem.deletedAt);
    writeText(out, QLatin1StringView("externalId"), poem.externalId);
    if (poem.id) {
        out.key(QLatin1StringView("id"));
        out.value(JsonWriter::uuidString(*poem.id));
    }
    out.key(QLatin1StringView("inPodcast"));
    out.value(poem.inPodcast);
    out.key(QLatin1StringView("isPublished"));
    out.value(poem.isPublished);
    out.key(QLatin1StringView("objectURI"));
    out.value(poem.objectURI);
    if (poem.richTextData) {
        out.key(QLatin1StringView("richTextData"));
        out.base64Value(*poem.richTextData);
    }
    writeText(out, QLatin1StringView("text"), poem.text);
    writeText(out, QLatin1StringView("title"), poem.title);
    writeText(out, QLatin1StringView("titleNormalized"), poem.titleNormalized);
    writeDate(out, QLatin1StringView("updatedAt"), poem.updatedAt);
    writeText(out, QLatin1StringView("writerNotes"), poem.writerNotes);
    out.endObject();
}

qsizetype estimatedSize(const Backup& backup)
{
    qsizetype size = 256;
    for (const PoemBackup& poem : backup.poems) {
        size += 700 + poem.objectURI.size();
        for (const std::optional<QString>* text :
             {&poem.title, &poem.titleNormalized, &poem.category, &poem.text, &poem.writerNotes, &poem.externalId}) {
            if (*text)
                size += (*text)->size() * 11 / 10;
        }
        if (poem.richTextData)
            size += poem.richTextData->size() * 138 / 100;
    }
    return size;
}

// ---- Reading ----

// Reads one backup poem or the root, naming the place of a fault in every message.
class Decoder {
public:
    explicit Decoder(QByteArrayView json)
        : m_reader(json)
    {
    }

    Backup decode()
    {
        if (m_reader.peek() != Kind::Object)
            m_reader.fail(QStringLiteral("Die Datei enthält kein JSON-Objekt."));
        Backup backup;
        bool hasApp = false, hasExportedAt = false, hasPoemCount = false, hasPoems = false, hasSchemaVersion = false;
        m_reader.beginObject();
        while (m_reader.nextMember()) {
            const QByteArrayView key = m_reader.key();
            if (key == "app") {
                backup.app = requiredString(key);
                hasApp = true;
            } else if (key == "exportedAt") {
                backup.exportedAt = requiredDate(key);
                hasExportedAt = true;
            } else if (key == "poemCount") {
                backup.poemCount = requiredInteger(key);
                hasPoemCount = true;
            } else if (key == "schemaVersion") {
                backup.schemaVersion = requiredInteger(key);
                hasSchemaVersion = true;
            } else if (key == "poems") {
                expectRequired(key, Kind::Array);
                backup.poems.clear();
                m_reader.beginArray();
                while (m_reader.nextElement()) {
                    m_poemNumber = backup.poems.size() + 1;
                    backup.poems.append(decodePoem());
                    m_poemNumber = 0;
                }
                hasPoems = true;
            } else {
                m_reader.skipValue();
            }
        }
        requirePresent(hasApp, "app");
        requirePresent(hasExportedAt, "exportedAt");
        requirePresent(hasPoemCount, "poemCount");
        requirePresent(hasPoems, "poems");
        requirePresent(hasSchemaVersion, "schemaVersion");
        m_reader.finish();
        return backup;
    }

private:
    PoemBackup decodePoem()
    {
        if (m_reader.peek() != Kind::Object)
            m_reader.fail(QStringLiteral("Gedicht %1 ist kein JSON-Objekt, sondern %2.")
                              .arg(m_poemNumber)
                              .arg(JsonPullReader::kindName(m_reader.peek())));
        PoemBackup poem;
        bool hasObjectURI = false, hasInPodcast = false, hasIsPublished = false;
        m_reader.beginObject();
        while (m_reader.nextMember()) {
            const QByteArrayView key = m_reader.key();
            if (key == "objectURI") {
                poem.objectURI = requiredString(key);
                hasObjectURI = true;
            } else if (key == "inPodcast") {
                poem.inPodcast = requiredBoolean(key);
                hasInPodcast = true;
            } else if (key == "isPublished") {
                poem.isPublished = requiredBoolean(key);
                hasIsPublished = true;
            } else if (key == "id") {
                poem.id = optionalUuid(key);
            } else if (key == "title") {
                poem.title = optionalString(key);
            } else if (key == "titleNormalized") {
                poem.titleNormalized = optionalString(key);
            } else if (key == "category") {
                poem.category = optionalString(key);
            } else if (key == "date") {
                poem.date = optionalDate(key);
            } else if (key == "text") {
                poem.text = optionalString(key);
            } else if (key == "richTextData") {
                poem.richTextData = optionalBytes(key);
            } else if (key == "writerNotes") {
                poem.writerNotes = optionalString(key);
            } else if (key == "externalId") {
                poem.externalId = optionalString(key);
            } else if (key == "createdAt") {
                poem.createdAt = optionalDate(key);
            } else if (key == "updatedAt") {
                poem.updatedAt = optionalDate(key);
            } else if (key == "deletedAt") {
                poem.deletedAt = optionalDate(key);
            } else {
                m_reader.skipValue();
            }
        }
        requirePresent(hasObjectURI, "objectURI");
        requirePresent(hasInPodcast, "inPodcast");
        requirePresent(hasIsPublished, "isPublished");
        return poem;
    }

    // "„title“ in Gedicht 3" or "„app“".
    QString member(QByteArrayView key) const
    {
        const QString name = QStringLiteral("„%1“").arg(QString::fromUtf8(key));
        return m_poemNumber > 0 ? QStringLiteral("%1 in Gedicht %2").arg(name).arg(m_poemNumber) : name;
    }

    void requirePresent(bool present, const char* key) const
    {
        if (present)
            return;
        if (m_poemNumber > 0)
            m_reader.fail(QStringLiteral("Der Schlüssel „%1“ fehlt in Gedicht %2.").arg(QLatin1StringView(key)).arg(m_poemNumber));
        m_reader.fail(QStringLiteral("Der Schlüssel „%1“ fehlt.").arg(QLatin1StringView(key)));
    }

    void expect(QByteArrayView key, Kind kind)
    {
        const Kind found = m_reader.peek();
        if (found != kind)
            m_reader.fail(QStringLiteral("%1 muss %2 sein, ist aber %3.")
                              .arg(member(key), JsonPullReader::kindName(kind), JsonPullReader::kindName(found)));
    }

    void expectRequired(QByteArrayView key, Kind kind)
    {
        if (m_reader.peek() == Kind::Null)
            m_reader.fail(QStringLiteral("%1 darf nicht null sein.").arg(member(key)));
        expect(key, kind);
    }

    QString requiredString(QByteArrayView key)
    {
        expectRequired(key, Kind::String);
        return m_reader.readString();
    }

    bool requiredBoolean(QByteArrayView key)
    {
        expectRequired(key, Kind::Boolean);
        return m_reader.readBoolean();
    }

    qint64 requiredInteger(QByteArrayView key)
    {
        expectRequired(key, Kind::Number);
        const QByteArrayView token = m_reader.readNumber();
        const std::optional<qint64> value = JsonPullReader::wholeNumber(token);
        if (!value)
            m_reader.fail(QStringLiteral("%1 muss eine ganze Zahl sein: %2.").arg(member(key), QString::fromLatin1(token)));
        return *value;
    }

    QDateTime requiredDate(QByteArrayView key)
    {
        expectRequired(key, Kind::String);
        return date(key);
    }

    // Optional members: missing or null is absent.
    bool isNull() { return m_reader.skipNull(); }

    std::optional<QString> optionalString(QByteArrayView key)
    {
        if (isNull())
            return std::nullopt;
        expect(key, Kind::String);
        return m_reader.readString();
    }

    std::optional<QDateTime> optionalDate(QByteArrayView key)
    {
        if (isNull())
            return std::nullopt;
        expect(key, Kind::String);
        return date(key);
    }

    std::optional<QUuid> optionalUuid(QByteArrayView key)
    {
        if (isNull())
            return std::nullopt;
        expect(key, Kind::String);
        const QString text = m_reader.readString();
        const std::optional<QUuid> uuid = JsonReader::parseUuid(text);
        if (!uuid)
            m_reader.fail(QStringLiteral("%1 ist keine gültige UUID: „%2“.").arg(member(key), text));
        return uuid;
    }

    std::optional<QByteArray> optionalBytes(QByteArrayView key)
    {
        if (isNull())
            return std::nullopt;
        expect(key, Kind::String);
        std::optional<QByteArray> bytes = JsonReader::parseBase64(m_reader.readStringUtf8());
        if (!bytes)
            m_reader.fail(QStringLiteral("%1 ist kein gültiges Base64.").arg(member(key)));
        return bytes;
    }

    QDateTime date(QByteArrayView key)
    {
        const QString text = m_reader.readString();
        const std::optional<QDateTime> date = JsonReader::parseDate(text);
        if (!date)
            m_reader.fail(QStringLiteral("%1 ist kein Datum der Form 2024-05-17T14:03:22Z: „%2“.").arg(member(key), text));
        return *date;
    }

    JsonPullReader m_reader;
    int m_poemNumber = 0;
};

} // namespace

QByteArray encode(const Backup& backup)
{
    JsonStreamWriter out;
    out.reserve(estimatedSize(backup));
    out.beginObject();
    out.key(QLatin1StringView("app"));
    out.value(backup.app);
    out.key(QLatin1StringView("exportedAt"));
    out.value(JsonWriter::dateString(backup.exportedAt));
    out.key(QLatin1StringView("poemCount"));
    out.value(backup.poemCount);
    out.key(QLatin1StringView("poems"));
    out.beginArray();
    for (const PoemBackup& poem : backup.poems)
        writePoem(out, poem);
    out.endArray();
    out.key(QLatin1StringView("schemaVersion"));
    out.value(backup.schemaVersion);
    out.endObject();
    return out.takeBytes();
}

Backup decode(QByteArrayView json)
{
    return Decoder(json).decode();
}

Backup readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw quill::Error(QStringLiteral("Die Datei „%1“ ist nicht lesbar (%2).")
                               .arg(QFileInfo(path).fileName(), file.errorString()));
    const qint64 size = file.size();
    if (size > 0) {
        if (const uchar* mapped = file.map(0, size))
            return decode(QByteArrayView(reinterpret_cast<const char*>(mapped), size));
    }
    // Not mappable (an empty file, a pipe): read it.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw quill::Error(QStringLiteral("Die Datei „%1“ ist nicht lesbar (%2).")
                               .arg(QFileInfo(path).fileName(), file.errorString()));
    return decode(bytes);
}

} // namespace BackupCodec
