/*
 * Maps each import item status to and from the German word stored in the report file, and builds
 * items either with a fresh random id or with an id read back from storage.
 */
#include "import/ImportReport.h"

QString ImportReport::Item::rawValue(Status status)
{
    switch (status) {
    case Status::Imported:
        return QStringLiteral("Übernommen");
    case Status::Skipped:
        return QStringLiteral("Übersprungen");
    case Status::Failed:
        return QStringLiteral("Fehlgeschlagen");
    }
    // Reached only for a value outside the three enumerators; the empty string it returns matches
    // none of the three words.
    return {};
}

std::optional<ImportReport::Item::Status> ImportReport::Item::fromRawValue(const QString& raw)
{
    // Tries each status in turn, so a raw value matches only when it equals one word exactly, case
    // included: "übernommen" yields nothing.
    for (const Status status : {Status::Imported, Status::Skipped, Status::Failed}) {
        if (raw == rawValue(status))
            return status;
    }
    return std::nullopt;
}

// Delegates with QUuid::createUuid(), so two items built from the same values still compare
// unequal through their ids.
ImportReport::Item::Item(Status status, QString fileName, QString poemTitle, QString reason)
    : Item(QUuid::createUuid(), status, std::move(fileName), std::move(poemTitle), std::move(reason))
{
}

ImportReport::Item::Item(QUuid id, Status status, QString fileName, QString poemTitle, QString reason)
    : id(id)
    , status(status)
    , fileName(std::move(fileName))
    , poemTitle(std::move(poemTitle))
    , reason(std::move(reason))
{
}
