#pragma once

#include "import/CSVDateParser.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ManagedObjectContext;

// Imports a poem list from a CSV file (German and some English column names) into the
// archive: every data row with a title updates the poem outside the trash with the same title
// key, or becomes a new poem. The bytes, rows and dates are read by CSVParser and
// CSVDateParser.
class CSVImporter {
public:
    // The outcome of one import, written by the library window into its status line.
    struct Result {
        int inserted = 0;             // new poems
        int updated = 0;              // existing poems changed
        int skipped = 0;              // data rows without a title
        int rows = 0;                 // data rows read (after the header; skipped ones included)
        int maxColumns = 0;           // most fields in any row, header included
        QString delimiter;            // ";", "," or a tab; "ERROR" when reading stopped before
        QString diagnostics;          // "SecurityScope=ok|nein[, Header=<keys joined by " | ">]"
        std::optional<QString> error; // absent on success; a fixed German text otherwise
    };

    // Reads the file at `path` and merges its rows into the context, then saves the context
    // once. Never throws: a failure is reported in Result::error ("Datei konnte nicht gelesen
    // werden: …", "Leere Datei", "Keine Datenzeilen. Diagnose: …", "Speichern fehlgeschlagen:
    // …"; a failed fetch of the poems to update gives the fetch's error). Nothing of the
    // import stays pending after a failure: when the save fails, the import takes back its own
    // insertions and changes (other pending changes of the context stay). Main thread.
    //
    // Columns: title "gedicht", "titel", "title" (rows without one are skipped); category
    // "kategorie", else the category flag columns marked true; date "datum", "date";
    // "podcast"; published "veroeffentlicht", "published", else the negated "n. veröf.",
    // "n. veroeff", "nicht veroeffentlicht". A poem is only matched by a non-empty title key;
    // when several share it, the most recently changed one is updated.
    static Result importGedichte(const QString& path, ManagedObjectContext& context);

    // One data row as the import reads it.
    struct Record {
        std::optional<QString> title; // absent: the row has no title and is skipped
        int columns = 0;              // fields in the row
        std::optional<QString> category;
        std::optional<QDateTime> date;
        std::optional<bool> inPodcast;
        std::optional<bool> isPublished;
    };
    // The file's bytes read into records: the step of the import that needs no store.
    // `result` holds what the import reports of the file itself (delimiter, diagnostics, the
    // header's columns, the data rows; the error "Leere Datei" or "Keine Datenzeilen. …",
    // and then no records); `setsCategory` and `setsDate` say whether the header has the
    // columns, so that an update may clear the poem's value.
    struct Sheet {
        Result result;
        bool setsCategory = false;
        bool setsDate = false;
        QList<Record> records;
    };
    static Sheet readSheet(const QByteArray& bytes, bool access, const CSVDateParser::Clock& clock = CSVDateParser::Clock::now());

    // The category flag columns, in the order their names are joined into a category.
    static const QStringList& categoryFlagColumns();

    // The key a header cell or a column name is compared by: trimmed, a leading byte-order
    // mark removed, lower case, umlauts and ß spelled out, no-break spaces as blanks, blank
    // runs collapsed.
    static QString headerKey(const QString& cell);

    // Header key -> column index; the leftmost of equal keys wins.
    using HeaderIndexMap = QHash<QString, qsizetype>;
    static HeaderIndexMap makeHeaderIndexMap(const QStringList& headerKeys);

    // The trimmed cell of the first named column that exists, reaches into the row and is not
    // blank.
    static std::optional<QString> value(const QStringList& row, const HeaderIndexMap& map, const QStringList& names);

    // Trimmed, with trailing commas removed.
    static QString cleanCategory(const QString& text);

    // "1", "true", "yes", "ja", "j", "x" (any case, trimmed) are true; everything else false.
    static bool parseBool(const QString& text);

private:
    // "SecurityScope=ok" or "=nein", then ", Header=" and the summary when there is one.
    static QString diagnostics(bool access, const std::optional<QString>& headerSummary);
};
