/*
 * Writes the last import report to one JSON file in the application folder and reads it back,
 * turning each item status into its German word and back. save builds the whole JSON object in
 * memory and hands it to AtomicFile in one piece. load parses the file through JsonReader, and its
 * errors surface as quill::Error. hasReport wraps load and turns those errors into false.
 */
#include "import/ImportReportStore.h"
#include "app/L10n.h"

#include "platform/ApplicationFolder.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace ImportReportStore {

QString fileURL()
{
    return ApplicationFolder::filePath(QStringLiteral("last_import_report.json"));
}

void save(const ImportReport& report)
{
    const QString path = fileURL();
    // Created before the write so that a first save on a fresh system has a folder to write into.
    ApplicationFolder::create();

    QJsonArray items;
    for (const ImportReport::Item& item : report.items) {
        items.append(QJsonObject{
            {QStringLiteral("fileName"), item.fileName},
            {QStringLiteral("id"), JsonWriter::uuidString(item.id)},
            {QStringLiteral("poemTitle"), item.poemTitle},
            {QStringLiteral("reason"), item.reason},
            {QStringLiteral("status"), ImportReport::Item::rawValue(item.status)},
        });
    }
    QJsonObject root{
        {QStringLiteral("createdAt"), JsonWriter::dateString(report.createdAt)},
        {QStringLiteral("items"), items},
        {QStringLiteral("summary"), report.summary},
        {QStringLiteral("title"), report.title},
    };
    // The optional keys are written only when set, so optionalString in load leaves them absent
    // again and reports written without them still load.
    if (report.safetyBackupFileName)
        root.insert(QStringLiteral("safetyBackupFileName"), *report.safetyBackupFileName);
    if (report.logFilePath)
        root.insert(QStringLiteral("logFilePath"), *report.logFilePath);
    AtomicFile::write(path, JsonWriter::write(root, JsonWriter::Style::Pretty));
}

std::optional<ImportReport> load()
{
    const QString path = fileURL();
    if (!QFileInfo::exists(path))
        return std::nullopt;

    // The reader and entry labels are localized German names that go into the reader's error
    // texts, naming the part of the file that failed.
    const JsonReader reader(L10n::localized(QStringLiteral("Der Importbericht")));
    const QJsonObject root = reader.object(reader.parseFile(path), L10n::localized(QStringLiteral("Der Bericht")));
    const QString entry = L10n::localized(QStringLiteral("Ein Eintrag"));
    ImportReport report;
    report.createdAt = reader.date(root, QStringLiteral("createdAt"));
    report.summary = reader.string(root, QStringLiteral("summary"));
    report.title = reader.string(root, QStringLiteral("title"));
    report.safetyBackupFileName = reader.optionalString(root, QStringLiteral("safetyBackupFileName"));
    report.logFilePath = reader.optionalString(root, QStringLiteral("logFilePath"));
    // Items come back in file order, which is the order save() wrote them from report.items.
    for (const QJsonValue& value : reader.array(root, QStringLiteral("items"))) {
        const QJsonObject object = reader.object(value, entry);
        const QString raw = reader.string(object, QStringLiteral("status"));
        const std::optional<ImportReport::Item::Status> status = ImportReport::Item::fromRawValue(raw);
        // An unknown word, e.g. "Imported" instead of "Übernommen", is reported through
        // reader.fail with the raw text in its message.
        if (!status)
            reader.fail(L10n::localized(QStringLiteral("Unbekannter Status „%1“.")).arg(raw));
        // The stored id is kept instead of a new one, so a report loaded back compares equal to
        // the one saved.
        report.items.append(ImportReport::Item(
            reader.uuid(object, QStringLiteral("id")), *status, reader.string(object, QStringLiteral("fileName")),
            reader.string(object, QStringLiteral("poemTitle")), reader.string(object, QStringLiteral("reason"))));
    }
    return report;
}

bool hasReport()
{
    try {
        // Any load failure thrown as quill::Error counts as no report, so a damaged file hides the
        // report here instead of raising an error.
        return load().has_value();
    } catch (const quill::Error&) {
        return false;
    }
}

} // namespace ImportReportStore
