/*
 * Turns a backup into its JSON document and back. Writing goes through encodeInto, which puts the
 * root members in sorted key order with the poems array between poemCount and schemaVersion,
 * writing each poem through writePoem. encode builds the whole document in memory, with a buffer
 * sized by estimatedSize; write drains the writer into the device once its buffer passes a
 * megabyte. Reading goes through decodeDocument and decodePoem over a StrictJsonDecoder: members
 * may come in any order, unknown ones are skipped, and required ones are tracked by flags and
 * checked once the object ends. readFile maps the file when it can, so rich texts stay as
 * positions in the mapping, and falls back to reading the whole file.
 */
#include "backup_export/BackupCodec.h"

#include "app/L10n.h"
#include "backup_export/BackupCodecSource.h"
#include "backup_export/StrictJsonDecoder.h"
#include "platform/Error.h"
#include "platform/JsonReader.h"
#include "platform/JsonStreamWriter.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

using BackupExporter::Backup;
using BackupExporter::PoemBackup;
using BackupExporter::RichTextData;

namespace BackupCodec {

namespace {

// ---- Writing ----

// Members in the order JsonWriter sorts keys.
void writePoem(JsonStreamWriter& out, const PoemBackup& poem)
{
    // inPodcast, isPublished and objectURI are written on every poem because decodePoem requires
    // them; the other members go through optionalMember.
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
    out.optionalMember(QLatin1StringView("richTextData"), poem.richTextData.bytes());
    out.optionalMember(QLatin1StringView("text"), poem.text);
    out.optionalMember(QLatin1StringView("title"), poem.title);
    out.optionalMember(QLatin1StringView("titleNormalized"), poem.titleNormalized);
    out.optionalMember(QLatin1StringView("updatedAt"), poem.updatedAt);
    out.optionalMember(QLatin1StringView("writerNotes"), poem.writerNotes);
    out.endObject();
}

// Writes the document with `count` poems, each made by `poemAt` just before it is written;
// `poemWritten` is asked after every poem whether to go on.
template <typename PoemAt, typename PoemWritten>
bool encodeInto(JsonStreamWriter& out, const Backup& header, qsizetype count, PoemAt poemAt, PoemWritten poemWritten)
{
    // Sorted, the root keys run app, exportedAt, poemCount, poems, schemaVersion, so the array is
    // written in the middle of the object and schemaVersion comes after the last poem.
    out.beginObject();
    out.key(QLatin1StringView("app"));
    out.value(header.app);
    out.key(QLatin1StringView("exportedAt"));
    out.dateValue(header.exportedAt);
    out.key(QLatin1StringView("poemCount"));
    out.value(header.poemCount);
    out.key(QLatin1StringView("poems"));
    out.beginArray();
    for (qsizetype i = 0; i < count; ++i) {
        // The poem is asked for only now, so the lazy write overload holds just one made poem at a
        // time.
        writePoem(out, poemAt(i));
        // Stopping leaves the array and the object open and returns false to the caller.
        if (!poemWritten())
            return false;
    }
    out.endArray();
    out.key(QLatin1StringView("schemaVersion"));
    out.value(header.schemaVersion);
    out.endObject();
    return true;
}

qsizetype estimatedSize(const Backup& backup)
{
    // 256 bytes cover the root; each poem adds 700 for its keys, dates and indentation, 10% on
    // each string for escapes, and 38% on inline rich text for base64 (4/3) plus margin. For
    // example, a poem with a 40-character objectURI and a 1000-character text adds 700 + 40 + 1100
    // = 1840.
    qsizetype size = 256;
    for (const PoemBackup& poem : backup.poems) {
        size += 700 + poem.objectURI.size();
        for (const std::optional<QString>* text :
             {&poem.title, &poem.titleNormalized, &poem.category, &poem.text, &poem.writerNotes, &poem.externalId}) {
            if (*text)
                size += (*text)->size() * 11 / 10;
        }
        // Rich text still held in a file is not counted.
        if (poem.richTextData && !poem.richTextData.isInFile())
            size += poem.richTextData.bytes()->size() * 138 / 100;
    }
    return size;
}

// ---- Reading ----

// A poem object; with a source, its rich text stays in the file as the place of its string
// (checked here, decoded when it is needed).
PoemBackup decodePoem(StrictJsonDecoder& in, const std::shared_ptr<const BackupCodecSource>& source, qsizetype number)
{
    PoemBackup poem;
    // Each flag is set when its member is read and checked after the loop, so a poem lacking one
    // throws through requirePresent.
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
            // Without a source the base64 is decoded now. With one, only the token's offset and
            // length are kept, with the poem number for a later error message; null reads as
            // absent.
            if (!source) {
                poem.richTextData = in.optionalBytes();
            } else if (const std::optional<StrictJsonDecoder::Token> token = in.optionalBase64Token()) {
                poem.richTextData = RichTextData(source, token->offset, token->length, number);
            } else {
                poem.richTextData = std::nullopt;
            }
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
            // Members outside the format are skipped, not rejected.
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
    // Reserving the estimate spares the buffer repeated regrowth while the poems are appended.
    out.reserve(estimatedSize(backup));
    encodeInto(
        out, backup, backup.poems.size(), [&](qsizetype i) -> const PoemBackup& { return backup.poems[i]; }, [] { return true; });
    return out.takeBytes();
}

namespace {

constexpr qsizetype kChunk = 1 << 20;

template <typename PoemAt>
bool writeInChunks(const Backup& header, qsizetype count, PoemAt poemAt, QIODevice& device)
{
    JsonStreamWriter out;
    // A drain happens once the buffer reaches kChunk, so it usually holds at most one chunk plus
    // the poem that crossed it.
    out.reserve(2 * kChunk);
    // After each poem the buffer is kept while under 1 MiB; otherwise it is drained, and a refused
    // drain stops the encoding. At 1.2 MiB after a poem, for example, it is drained. The final
    // drain writes whatever remains.
    return encodeInto(out, header, count, poemAt, [&] { return out.bytes().size() < kChunk || out.drainTo(device); })
        && out.drainTo(device);
}

// Decodes a document; with a source, `json` is its mapping and rich texts stay in it.
Backup decodeDocument(QByteArrayView json, const std::shared_ptr<const BackupCodecSource>& source, const PoemDecoded& poemDecoded)
{
    // Pages of the mapping that the reader has passed are handed back every so often.
    constexpr qsizetype releaseStep = 16 << 20;
    // The offset up to which pages were last handed back.
    qsizetype released = 0;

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
            // The stated count (written before the list) spares the list's regrowth; the
            // document's size bounds it, since a poem takes some fifty bytes at least.
            if (hasPoemCount && backup.poemCount > 0)
                backup.poems.reserve(qsizetype(std::min<qint64>(backup.poemCount, json.size() / 50)));
            // The translated name is fetched once; each poem's record then takes its 1-based
            // number, so an error names "Gedicht 3".
            const QString recordName = L10n::localized(QStringLiteral("Gedicht %1")); // looked up once
            while (reader.nextElement()) {
                const qsizetype number = backup.poems.size() + 1;
                in.setRecord(recordName.arg(number));
                PoemBackup poem = decodePoem(in, source, number);
                if (poemDecoded)
                    poemDecoded(poem);
                backup.poems.append(std::move(poem));
                // Cleared so errors after the array are not blamed on the last poem.
                in.setRecord(QString());
                // Once the reader is more than 16 MiB past the last release, the pages before its
                // position are handed back; at 17 MiB after a release at 0, for example,
                // everything before 17 MiB goes.
                if (source && reader.position() - released > releaseStep) {
                    released = reader.position();
                    source->releaseBefore(released);
                }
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
    // All pages are handed back after decoding; the source's decodeBase64 later reads rich texts
    // through pread, not through the mapping.
    if (source)
        source->releaseBefore(json.size());
    return backup;
}

} // namespace

bool write(const Backup& backup, QIODevice& device)
{
    return writeInChunks(
        backup, backup.poems.size(), [&](qsizetype i) -> const PoemBackup& { return backup.poems[i]; }, device);
}

bool write(const Backup& header, qsizetype count, const std::function<PoemBackup(qsizetype index)>& poemAt, QIODevice& device)
{
    return writeInChunks(header, count, poemAt, device);
}

Backup decode(QByteArrayView json)
{
    return decodeDocument(json, nullptr, {});
}

Backup readFile(const QString& path, const PoemDecoded& poemDecoded)
{
    // open throws when the file is missing or cannot be opened, and returns null for a file that
    // is not regular, is empty or cannot be mapped, which leads to the plain read below.
    if (const std::shared_ptr<const BackupCodecSource> source = BackupCodecSource::open(path))
        return decodeDocument(source->bytes(), source, poemDecoded);
    // Not mappable (an empty file, a pipe): read it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw quill::Error(L10n::localized(QStringLiteral("Die Datei „%1“ ist nicht lesbar (%2)."))
                               .arg(QFileInfo(path).fileName(), file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll alone does not report a failed read, so the device's error is checked.
    if (file.error() != QFileDevice::NoError)
        throw quill::Error(L10n::localized(QStringLiteral("Die Datei „%1“ ist nicht lesbar (%2)."))
                               .arg(QFileInfo(path).fileName(), file.errorString()));
    // Without a source, rich texts are decoded right away and kept as bytes.
    return decodeDocument(bytes, nullptr, poemDecoded);
}

} // namespace BackupCodec
