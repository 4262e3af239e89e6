/*
 * Writes a reader package as JSON with a streaming writer and reads it back with a strict pull
 * decoder. Encoding writes the members of every object in alphabetical key order. Decoding takes
 * members in whatever order they arrive, skips unknown keys and lets a repeated key overwrite the
 * earlier value. Only after an object ends does it check that each required key was seen. The
 * decoder's record name labels error messages; it is set for each category, poem and alignment and
 * reset when their arrays end.
 */
#include "backup_export/QuillReaderPackageCodec.h"

#include "backup_export/StrictJsonDecoder.h"
#include "platform/JsonStreamWriter.h"

using Alignment = QuillReaderPackage::ParagraphAlignment;
using ReaderPoem = QuillReaderPackage::ReaderPoem;

namespace QuillReaderPackageCodec {

namespace {

// Members in the order JsonWriter sorts keys.
void writePoem(JsonStreamWriter& out, const ReaderPoem& poem)
{
    out.beginObject();
    // Optional fields go through optionalMember, and their keys still sit in alphabetical position
    // among the required ones.
    out.optionalMember(QLatin1StringView("category"), poem.category);
    out.optionalMember(QLatin1StringView("createdAt"), poem.createdAt);
    out.optionalMember(QLatin1StringView("date"), poem.date);
    out.key(QLatin1StringView("excerpt"));
    out.value(poem.excerpt);
    out.key(QLatin1StringView("id"));
    out.uuidValue(poem.id);
    out.key(QLatin1StringView("inPodcast"));
    out.value(poem.inPodcast);
    out.key(QLatin1StringView("isPublished"));
    out.value(poem.isPublished);
    // The alignment list is written only when present. An empty list still writes an empty array,
    // which decodes back to an empty list rather than to none.
    if (poem.paragraphAlignments) {
        out.key(QLatin1StringView("paragraphAlignments"));
        out.beginArray();
        // Each run's members are also in alphabetical order: alignment, length, location.
        for (const Alignment& run : *poem.paragraphAlignments) {
            out.beginObject();
            out.key(QLatin1StringView("alignment"));
            out.value(QuillReaderPackage::rawValue(run.alignment));
            out.key(QLatin1StringView("length"));
            out.value(run.length);
            out.key(QLatin1StringView("location"));
            out.value(run.location);
            out.endObject();
        }
        out.endArray();
    }
    out.optionalMember(QLatin1StringView("richTextData"), poem.richTextData);
    out.key(QLatin1StringView("text"));
    out.value(poem.text);
    out.key(QLatin1StringView("title"));
    out.value(poem.title);
    out.key(QLatin1StringView("titleNormalized"));
    out.value(poem.titleNormalized);
    out.optionalMember(QLatin1StringView("updatedAt"), poem.updatedAt);
    out.endObject();
}

Alignment decodeAlignment(StrictJsonDecoder& in)
{
    Alignment run;
    // One flag per required key, set when the key is met and checked after the object ends.
    bool hasAlignment = false, hasLength = false, hasLocation = false;
    in.beginRecordObject();
    JsonPullReader& reader = in.reader();
    while (reader.nextMember()) {
        const QByteArrayView key = reader.key();
        if (key == "alignment") {
            const QString raw = in.requiredString();
            const std::optional<QuillReaderPackage::TextAlignment> alignment = QuillReaderPackage::alignmentFromRawValue(raw);
            // An unknown alignment string is reported with the member name and the string as read.
            if (!alignment)
                in.fail(QStringLiteral("%1 ist keine bekannte Ausrichtung: „%2“.").arg(in.member(), raw));
            run.alignment = *alignment;
            hasAlignment = true;
        } else if (key == "length") {
            // Location and length are taken as the integers given; no range or overlap check
            // happens here.
            run.length = in.requiredInteger();
            hasLength = true;
        } else if (key == "location") {
            run.location = in.requiredInteger();
            hasLocation = true;
        } else {
            // Unknown members are skipped whole, including any nested objects or arrays.
            reader.skipValue();
        }
    }
    in.requirePresent(hasAlignment, "alignment");
    in.requirePresent(hasLength, "length");
    in.requirePresent(hasLocation, "location");
    return run;
}

ReaderPoem decodePoem(StrictJsonDecoder& in)
{
    ReaderPoem poem;
    bool hasId = false, hasTitle = false, hasTitleNormalized = false, hasText = false, hasExcerpt = false, hasIsPublished = false,
         hasInPodcast = false;
    in.beginRecordObject();
    JsonPullReader& reader = in.reader();
    // The poem's record name, kept both to build the alignment record names and to restore after
    // them.
    const QString record = in.record();
    while (reader.nextMember()) {
        const QByteArrayView key = reader.key();
        if (key == "id") {
            poem.id = in.requiredUuid();
            hasId = true;
        } else if (key == "title") {
            poem.title = in.requiredString();
            hasTitle = true;
        } else if (key == "titleNormalized") {
            poem.titleNormalized = in.requiredString();
            hasTitleNormalized = true;
        } else if (key == "text") {
            poem.text = in.requiredString();
            hasText = true;
        } else if (key == "excerpt") {
            poem.excerpt = in.requiredString();
            hasExcerpt = true;
        } else if (key == "isPublished") {
            poem.isPublished = in.requiredBoolean();
            hasIsPublished = true;
        } else if (key == "inPodcast") {
            poem.inPodcast = in.requiredBoolean();
            hasInPodcast = true;
        } else if (key == "category") {
            // Category, dates and rich text are read through the optional readers and have no
            // presence flag, so a poem without them is still accepted.
            poem.category = in.optionalString();
        } else if (key == "date") {
            poem.date = in.optionalDate();
        } else if (key == "createdAt") {
            poem.createdAt = in.optionalDate();
        } else if (key == "updatedAt") {
            poem.updatedAt = in.optionalDate();
        } else if (key == "richTextData") {
            poem.richTextData = in.optionalBytes();
        } else if (key == "paragraphAlignments") {
            // Reset first, so a repeated key replaces the earlier list, and a value that does not
            // open an array leaves the poem with no list.
            poem.paragraphAlignments.reset();
            if (in.beginOptionalArray()) {
                QList<Alignment> runs;
                while (reader.nextElement()) {
                    // Runs are numbered from 1: the second run of the third poem is "Ausrichtung 2
                    // von Gedicht 3".
                    in.setRecord(QStringLiteral("Ausrichtung %1 von %2").arg(runs.size() + 1).arg(record));
                    runs.append(decodeAlignment(in));
                }
                // Restores the poem's record, so later errors in this poem name the poem again.
                in.setRecord(record);
                poem.paragraphAlignments = runs;
            }
        } else {
            reader.skipValue();
        }
    }
    // Missing required keys are checked in this fixed order, after all members have been read.
    in.requirePresent(hasId, "id");
    in.requirePresent(hasTitle, "title");
    in.requirePresent(hasTitleNormalized, "titleNormalized");
    in.requirePresent(hasText, "text");
    in.requirePresent(hasExcerpt, "excerpt");
    in.requirePresent(hasIsPublished, "isPublished");
    in.requirePresent(hasInPodcast, "inPodcast");
    return poem;
}

} // namespace

// Top-level keys are written in alphabetical order. poemCount is written as stored in the package,
// not counted from poems.
QByteArray encode(const QuillReaderPackage& package)
{
    JsonStreamWriter out;
    out.beginObject();
    out.key(QLatin1StringView("categories"));
    out.beginArray();
    for (const QString& category : package.categories)
        out.value(category);
    out.endArray();
    out.key(QLatin1StringView("exportedAt"));
    out.dateValue(package.exportedAt);
    out.key(QLatin1StringView("format"));
    out.value(package.format);
    out.key(QLatin1StringView("poemCount"));
    out.value(package.poemCount);
    out.key(QLatin1StringView("poems"));
    out.beginArray();
    for (const ReaderPoem& poem : package.poems)
        writePoem(out, poem);
    out.endArray();
    out.key(QLatin1StringView("schemaVersion"));
    out.value(package.schemaVersion);
    out.endObject();
    return out.takeBytes();
}

QuillReaderPackage decode(QByteArrayView json)
{
    StrictJsonDecoder in(json);
    JsonPullReader& reader = in.reader();
    QuillReaderPackage package;
    bool hasFormat = false, hasSchemaVersion = false, hasExportedAt = false, hasPoemCount = false, hasCategories = false,
         hasPoems = false;
    in.beginRecordObject();
    while (reader.nextMember()) {
        const QByteArrayView key = reader.key();
        if (key == "format") {
            package.format = in.requiredString();
            hasFormat = true;
        } else if (key == "schemaVersion") {
            package.schemaVersion = in.requiredInteger();
            hasSchemaVersion = true;
        } else if (key == "exportedAt") {
            package.exportedAt = in.requiredDate();
            hasExportedAt = true;
        } else if (key == "poemCount") {
            package.poemCount = in.requiredInteger();
            hasPoemCount = true;
        } else if (key == "categories") {
            // Categories must be an array of strings, and a repeated key clears the earlier list
            // first.
            in.beginRequiredArray();
            package.categories.clear();
            while (reader.nextElement()) {
                in.setRecord(QStringLiteral("Kategorie %1").arg(package.categories.size() + 1));
                // Each element is checked to be a string before it is read; the message names the
                // category's number and the kind of value found.
                if (reader.peek() != JsonPullReader::Kind::String)
                    in.fail(QStringLiteral("%1 muss ein Text sein, ist aber %2.")
                                .arg(in.record(), JsonPullReader::kindName(reader.peek())));
                package.categories.append(reader.readString());
            }
            // The record is cleared, so errors after the array name no category.
            in.setRecord(QString());
            hasCategories = true;
        } else if (key == "poems") {
            in.beginRequiredArray();
            package.poems.clear();
            while (reader.nextElement()) {
                // Poems are numbered from 1 as "Gedicht n", which is also the base of their
                // alignment record names.
                in.setRecord(QStringLiteral("Gedicht %1").arg(package.poems.size() + 1));
                package.poems.append(decodePoem(in));
            }
            in.setRecord(QString());
            hasPoems = true;
        } else {
            reader.skipValue();
        }
    }
    in.requirePresent(hasCategories, "categories");
    in.requirePresent(hasExportedAt, "exportedAt");
    in.requirePresent(hasFormat, "format");
    in.requirePresent(hasPoemCount, "poemCount");
    in.requirePresent(hasPoems, "poems");
    in.requirePresent(hasSchemaVersion, "schemaVersion");
    // Runs only after the top-level object has been read and its required keys confirmed.
    reader.finish();
    return package;
}

} // namespace QuillReaderPackageCodec
