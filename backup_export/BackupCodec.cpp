#include "backup_export/BackupCodec.h"

#include "platform/Error.h"
#include "backup_export/StrictJsonDecoder.h"
#include "platform/JsonStreamWriter.h"

#include <QFile>
#include <QFileInfo>

using BackupExporter::Backup;
using BackupExporter::PoemBackup;

namespace BackupCodec {

namespace {

// ---- Writing ----

// Members in the order JsonWriter sorts keys.
void writePoem(JsonStreamWriter& out, const PoemBackup& poem)
{
    out.beginObject();
    out.optionalMember(QLatin1StringView("category"), poem.category);
    out.optionalMember(QLatin1StringView("createdAt"), poem.createdAt);
    out.optionalMember(QLatin1StringView("date"), poem.date);
    out.optionalMember(QLatin1StringView("deletedAt"), poem.deletedAt);
    out.optionalMember(QLatin1StringView("externalId"), poem.externalId);
    out.optionalMember(QLatin1StringView("id"), poem.id);
    out.key(QLatin1StringView("inPodcast"));
    out.value(poem.inPodcast);
    out.key(QLatin1StringView("isPublished"));
    out.value(poem.isPublished);
    out.key(QLatin1StringView("objectURI"));
    out.value(poem.objectURI);
    out.optionalMember(QLatin1StringView("richTextData"), poem.richTextData);
    out.optionalMember(QLatin1StringView("text"), poem.text);
    out.optionalMember(QLatin1StringView("title"), poem.title);
    out.optionalMember(QLatin1StringView("titleNormalized"), poem.titleNormalized);
    out.optionalMember(QLatin1StringView("updatedAt"), poem.updatedAt);
    out.optionalMember(QLatin1StringView("writerNotes"), poem.writerNotes);
    out.endObject();
}

// Writes the document; `poemWritten` is asked after every poem whether to go on.
template <typename PoemWritten>
bool encodeInto(JsonStreamWriter& out, const Backup& backup, PoemWritten poemWritten)
{
    out.beginObject();
    out.key(QLatin1StringView("app"));
    out.value(backup.app);
    out.key(QLatin1StringView("exportedAt"));
    out.dateValue(backup.exportedAt);
    out.key(QLatin1StringView("poemCount"));
    out.value(backup.poemCount);
    out.key(QLatin1StringView("poems"));
    out.beginArray();
    for (const PoemBackup& poem : backup.poems) {
        writePoem(out, poem);
        if (!poemWritten())
            return false;
    }
    out.endArray();
    out.key(QLatin1StringView("schemaVersion"));
    out.value(backup.schemaVersion);
    out.endObject();
    return true;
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

PoemBackup decodePoem(StrictJsonDecoder& in)
{
    PoemBackup poem;
    bool hasObjectURI = false, hasInPodcast = false, hasIsPublished = false;
    in.beginRecordObject();
    JsonPullReader& reader = in.reader();
    while (reader.nextMember()) {
        const QByteArrayView key = reader.key();
        if (key == "objectURI") {
            poem.objectURI = in.requiredString();
            hasObjectURI = true;
        } else if (key == "inPodcast") {
            poem.inPodcast = in.requiredBoolean();
            hasInPodcast = true;
        } else if (key == "isPublished") {
            poem.isPublished = in.requiredBoolean();
            hasIsPublished = true;
        } else if (key == "id") {
            poem.id = in.optionalUuid();
        } else if (key == "title") {
            poem.title = in.optionalString();
        } else if (key == "titleNormalized") {
            poem.titleNormalized = in.optionalString();
        } else if (key == "category") {
            poem.category = in.optionalString();
        } else if (key == "date") {
            poem.date = in.optionalDate();
        } else if (key == "text") {
            poem.text = in.optionalString();
        } else if (key == "richTextData") {
            poem.richTextData = in.optionalBytes();
        } else if (key == "writerNotes") {
            poem.writerNotes = in.optionalString();
        } else if (key == "externalId") {
            poem.externalId = in.optionalString();
        } else if (key == "createdAt") {
            poem.createdAt = in.optionalDate();
        } else if (key == "updatedAt") {
            poem.updatedAt = in.optionalDate();
        } else if (key == "deletedAt") {
            poem.deletedAt = in.optionalDate();
        } else {
            reader.skipValue();
        }
    }
    in.requirePresent(hasObjectURI, "objectURI");
    in.requirePresent(hasInPodcast, "inPodcast");
    in.requirePresent(hasIsPublished, "isPublished");
    return poem;
}

} // namespace

QByteArray encode(const Backup& backup)
{
    JsonStreamWriter out;
    out.reserve(estimatedSize(backup));
    encodeInto(out, backup, [] { return true; });
    return out.takeBytes();
}

bool write(const Backup& backup, QIODevice& device)
{
    constexpr qsizetype chunk = 1 << 20;
    JsonStreamWriter out;
    out.reserve(2 * chunk);
    return encodeInto(out, backup, [&] { return out.bytes().size() < chunk || out.drainTo(device); }) && out.drainTo(device);
}

Backup decode(QByteArrayView json)
{
    StrictJsonDecoder in(json);
    JsonPullReader& reader = in.reader();
    Backup backup;
    bool hasApp = false, hasExportedAt = false, hasPoemCount = false, hasPoems = false, hasSchemaVersion = false;
    in.beginRecordObject();
    while (reader.nextMember()) {
        const QByteArrayView key = reader.key();
        if (key == "app") {
            backup.app = in.requiredString();
            hasApp = true;
        } else if (key == "exportedAt") {
            backup.exportedAt = in.requiredDate();
            hasExportedAt = true;
        } else if (key == "poemCount") {
            backup.poemCount = in.requiredInteger();
            hasPoemCount = true;
        } else if (key == "schemaVersion") {
            backup.schemaVersion = in.requiredInteger();
            hasSchemaVersion = true;
        } else if (key == "poems") {
            in.beginRequiredArray();
            backup.poems.clear();
            while (reader.nextElement()) {
                in.setRecord(QStringLiteral("Gedicht %1").arg(backup.poems.size() + 1));
                backup.poems.append(decodePoem(in));
                in.setRecord(QString());
            }
            hasPoems = true;
        } else {
            reader.skipValue();
        }
    }
    in.requirePresent(hasApp, "app");
    in.requirePresent(hasExportedAt, "exportedAt");
    in.requirePresent(hasPoemCount, "poemCount");
    in.requirePresent(hasPoems, "poems");
    in.requirePresent(hasSchemaVersion, "schemaVersion");
    reader.finish();
    return backup;
}

Backup readFile(const QString& path)
{
    QFile file(path);
    if (!QFileInfo::exists(path))
        throw quill::Error(QStringLiteral("Die Datei „%1“ wurde nicht gefunden.").arg(QFileInfo(path).fileName()));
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
