/*
 * Reads a CSV poem list into records and merges them into the poem store. importGedichte opens the
 * file's security scope, reads the bytes, and hands them to readSheet, which decodes and splits
 * them, resolves the header columns once through Columns, and turns each data row into a Record.
 * mergeRecords runs only when readSheet reported no error. It builds an ArchiveTitleLookup of the
 * stored poems, updates the poem found for each row's title key or inserts a new one, and saves
 * the whole batch once. The lookup is the state shared across rows: poems inserted earlier in the
 * run are found by later rows with the same key.
 */
#include "import/CSVImporter.h"

#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "app/PoemPredicates.h"
#include "app/TitleKey.h"
#include "import/CSVDateParser.h"
#include "import/CSVParser.h"
#include "platform/Bookmark.h"
#include "platform/Clock.h"
#include "platform/Error.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {

// Names are compared after headerKey, and their order is the priority: the first listed column
// with a non-blank cell wins, whatever its position in the header.
const QStringList titleColumns{QStringLiteral("gedicht"), QStringLiteral("titel"), QStringLiteral("title")};
const QStringList categoryColumns{QStringLiteral("kategorie")};
const QStringList dateColumns{QStringLiteral("datum"), QStringLiteral("date")};
const QStringList podcastColumns{QStringLiteral("podcast")};
// Both spellings reduce to the key "veroeffentlicht", so a header with that column yields its
// index twice.
const QStringList publishedColumns{QStringLiteral("veroeffentlicht"), QStringLiteral("veröffentlicht"),
                                   QStringLiteral("published")};
const QStringList notPublishedColumns{QStringLiteral("n. veröf."), QStringLiteral("n. veröf"), QStringLiteral("n. veroeff"),
                                      QStringLiteral("nicht veroeffentlicht")};

// The indexes of the named columns that the header has, in the order of the names.
QList<qsizetype> columnsFor(const CSVImporter::HeaderIndexMap& map, const QStringList& names)
{
    // Example: a map {"titel": 2, "gedicht": 5} with titleColumns gives [5, 2], following the
    // order of the names rather than the header.
    QList<qsizetype> columns;
    for (const QString& name : names) {
        const auto it = map.constFind(CSVImporter::headerKey(name));
        if (it != map.constEnd())
            columns.append(*it);
    }
    return columns;
}

// Example: columns [5, 2] and a row of 4 fields skip column 5; a cell "  Herbst " in column 2
// gives "Herbst". Blank cells fall through to the next column, and when none is left the result is
// nullopt.
std::optional<QString> cellValue(const QStringList& row, const QList<qsizetype>& columns)
{
    for (qsizetype column : columns) {
        if (column >= row.size())
            continue;
        QString cell = row[column].trimmed();
        if (!cell.isEmpty())
            return cell;
    }
    return std::nullopt;
}

// The columns the header offers, resolved once for all rows.
struct Columns {
    explicit Columns(const CSVImporter::HeaderIndexMap& map)
        : title(columnsFor(map, titleColumns))
        , category(columnsFor(map, categoryColumns))
        , date(columnsFor(map, dateColumns))
        , podcast(columnsFor(map, podcastColumns))
        , published(columnsFor(map, publishedColumns))
        , notPublished(columnsFor(map, notPublishedColumns))
    {
        // Each flag name is resolved on its own, so flags[i] stays aligned with
        // categoryFlagColumns()[i]; readValues relies on this to name the marked flags.
        for (const QString& name : CSVImporter::categoryFlagColumns())
            flags.append(columnsFor(map, {name}));
        for (const QList<qsizetype>& flag : flags)
            hasFlagColumn = hasFlagColumn || !flag.isEmpty();
    }

    // Flag columns alone also count, so an update can clear a poem's category when a row marks no
    // flag.
    bool setsCategory() const { return !category.isEmpty() || hasFlagColumn; }
    bool setsDate() const { return !date.isEmpty(); }

    QList<qsizetype> title, category, date, podcast, published, notPublished;
    QList<QList<qsizetype>> flags; // one entry per flag column, in list order
    bool hasFlagColumn = false;
};

// The values of a row with a title.
void readValues(const QStringList& row, const Columns& columns, const CSVDateParser::Clock& clock, CSVImporter::Record& record)
{
    // A non-blank category cell takes precedence, and the flags are read only without one.
    // Example: "liebe" = "x" and "natur" = "ja" give "liebe, natur". A cell of commas alone gives
    // an empty category rather than none.
    if (const auto category = cellValue(row, columns.category)) {
        record.category = CSVImporter::cleanCategory(*category);
    } else {
        QStringList marked;
        for (qsizetype i = 0; i < columns.flags.size(); ++i) {
            const auto flag = cellValue(row, columns.flags[i]);
            if (flag && CSVImporter::parseBool(*flag))
                marked.append(CSVImporter::categoryFlagColumns()[i]);
        }
        if (!marked.isEmpty())
            record.category = marked.join(QStringLiteral(", "));
    }
    // A date no format accepts leaves the date absent, as a missing cell does; when the header has
    // a date column, updatePoem then clears the stored date.
    if (const auto date = cellValue(row, columns.date))
        record.date = CSVDateParser::parseDate(*date, clock);
    if (const auto podcast = cellValue(row, columns.podcast))
        record.inPodcast = CSVImporter::parseBool(*podcast);
    // A non-blank published cell decides even when it reads false, for example "nein"; the negated
    // column is consulted only when that cell is blank.
    if (const auto published = cellValue(row, columns.published))
        record.isPublished = CSVImporter::parseBool(*published);
    else if (const auto notPublished = cellValue(row, columns.notPublished))
        record.isPublished = !CSVImporter::parseBool(*notPublished);
}

// The poems outside the trash by title key, the most recently changed one for a key that
// several share (a poem never changed counts as oldest; ties keep the first in store order).
// Kept up to date with the poems the import inserts, so that a lookup sees them as a fetch
// of the context would.
class ArchiveTitleLookup {
public:
    // Throws quill::Error when the poems cannot be fetched.
    explicit ArchiveTitleLookup(ManagedObjectContext& context)
    {
        FetchRequest request = Poem::fetchRequest();
        request.predicate = PoemPredicates::inArchive();
        const QList<Poem*> poems = context.fetch(request);
        m_poems.reserve(poems.size());
        for (Poem* poem : poems) {
            const std::optional<QString> key = poem->titleNormalized();
            if (!key)
                continue;
            // operator[] inserts a null pointer for a new key, so the first poem of each key is
            // always taken.
            Poem*& current = m_poems[*key];
            if (!current || isNewer(*poem, *current))
                current = poem;
        }
    }

    // An unknown key gives nullptr through QHash::value.
    Poem* find(const QString& key) const { return m_poems.value(key); }
    // insert replaces the entry, so a later row with the same key updates the poem this import
    // inserted.
    void add(const QString& key, Poem* poem) { m_poems.insert(key, poem); }

private:
    // Example: a changed poem is newer than one never changed; two poems never changed give false,
    // so the one met first stays.
    static bool isNewer(const Poem& a, const Poem& b)
    {
        const std::optional<QDateTime> ta = a.updatedAt();
        const std::optional<QDateTime> tb = b.updatedAt();
        return ta && (!tb || *ta > *tb);
    }

    QHash<QString, Poem*> m_poems;
};

// Control characters made visible for the status line: C0 controls as the control pictures
// U+2400 to U+241F, DEL as U+2421, C1 controls as U+FFFD. A binary file read as text
// otherwise puts raw control characters into the diagnostics.
QString visibleControls(QString text)
{
    // Example: a tab, U+0009, becomes U+2409; this is how a tab delimiter appears in diagnostics.
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20)
            c = QChar(char16_t(0x2400 + u));
        else if (u == 0x7F)
            c = QChar(char16_t(0x2421));
        else if (u >= 0x80 && u <= 0x9F)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

// Why a file could not be read, in German (QFile's own texts are English).
QString readFailureReason(const QFile& file)
{
    // The checks run from the most basic condition down; a file that exists, is no folder, is
    // readable and has no read error gets the generic text.
    const QFileInfo info(file.fileName());
    if (!info.exists())
        return QStringLiteral("Datei nicht gefunden.");
    if (info.isDir())
        return QStringLiteral("Das ist ein Ordner, keine Datei.");
    if (!info.isReadable() || file.error() == QFileDevice::PermissionsError)
        return QStringLiteral("Keine Berechtigung.");
    if (file.error() == QFileDevice::ReadError)
        return QStringLiteral("Lesefehler.");
    return QStringLiteral("Unbekannter Fehler.");
}

QString noDataError(const QByteArray& bytes, const QString& text, const QString& delimiter, const QString& headerSummary)
{
    // The first 180 characters (Unicode scalars) of the text, line breaks made visible.
    qsizetype end = 0;
    // A surrogate pair moves end by 2 but counts once toward the 180.
    for (int count = 0; count < 180 && end < text.size(); ++count)
        end += (text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate()) ? 2 : 1;
    QString sample = text.left(end);
    // The breaks are escaped before visibleControls runs, so they show as "\n" and "\r" rather
    // than as control pictures.
    sample.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    sample = visibleControls(sample);

    // The counts come from the raw bytes, not the decoded text, so a UTF-16 file shows NUL bytes
    // here.
    return QStringLiteral("Keine Datenzeilen. Diagnose: bytes=%1, LF=%2, CR=%3, NUL=%4, delim='%5'. Header='%6'. Sample='%7'")
        .arg(bytes.size())
        .arg(bytes.count('\n'))
        .arg(bytes.count('\r'))
        .arg(bytes.count('\0'))
        .arg(visibleControls(delimiter), visibleControls(headerSummary), sample);
}

} // namespace

const QStringList& CSVImporter::categoryFlagColumns()
{
    // The list order sets the order in which readValues joins the marked flags.
    static const QStringList columns{
        QStringLiteral("liebe"),    QStringLiteral("natur"),  QStringLiteral("jahreszeiten"), QStringLiteral("leben"),
        QStringLiteral("abschied"), QStringLiteral("glaube"), QStringLiteral("gesellschaft"), QStringLiteral("humor"),
    };
    return columns;
}

QString CSVImporter::headerKey(const QString& cell)
{
    QString key = cell.trimmed();
    if (key.startsWith(QChar(0xFEFF)))
        key.remove(0, 1);
    // Lower-casing first lets the replacements also catch capitals. Example: "Veröffentlicht"
    // becomes "veroeffentlicht".
    key = key.toLower();
    key.replace(QStringLiteral("ö"), QStringLiteral("oe"))
        .replace(QStringLiteral("ä"), QStringLiteral("ae"))
        .replace(QStringLiteral("ü"), QStringLiteral("ue"))
        .replace(QStringLiteral("ß"), QStringLiteral("ss"))
        .replace(QChar(0x00A0), QLatin1Char(' '));
    // Replacing repeatedly collapses runs of any length. Example: "n.   veröf." becomes "n.
    // veroef.".
    while (key.contains(QLatin1String("  ")))
        key.replace(QLatin1String("  "), QLatin1String(" "));
    return key;
}

CSVImporter::HeaderIndexMap CSVImporter::makeHeaderIndexMap(const QStringList& headerKeys)
{
    HeaderIndexMap map;
    // The first occurrence is inserted and later duplicates are ignored.
    for (qsizetype i = 0; i < headerKeys.size(); ++i)
        if (!map.contains(headerKeys[i]))
            map.insert(headerKeys[i], i);
    return map;
}

std::optional<QString> CSVImporter::value(const QStringList& row, const HeaderIndexMap& map, const QStringList& names)
{
    return cellValue(row, columnsFor(map, names));
}

QString CSVImporter::cleanCategory(const QString& text)
{
    QString category = text.trimmed();
    // Example: " Liebe, Natur,, " becomes "Liebe, Natur".
    while (category.endsWith(QLatin1Char(',')))
        category.chop(1);
    return category.trimmed();
}

bool CSVImporter::parseBool(const QString& text)
{
    static const QStringList yes{QStringLiteral("1"),  QStringLiteral("true"), QStringLiteral("yes"),
                                 QStringLiteral("ja"), QStringLiteral("j"),    QStringLiteral("x")};
    // "nein", "0", "false" and any unlisted word give false, the same as a blank cell would.
    return yes.contains(text.trimmed().toLower());
}

QString CSVImporter::diagnostics(bool access, const std::optional<QString>& headerSummary)
{
    QString text = QStringLiteral("SecurityScope=") + (access ? QStringLiteral("ok") : QStringLiteral("nein"));
    if (headerSummary)
        text += QStringLiteral(", Header=") + visibleControls(*headerSummary);
    return text;
}

namespace {

// The whole file, or the reason it cannot be read.
std::optional<QByteArray> readFileBytes(const QString& path, QString& error)
{
    // A failed open and an error during readAll both fall through to the same error text below.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError)
            return bytes;
    }
    error = QStringLiteral("Datei konnte nicht gelesen werden: ") + readFailureReason(file);
    return std::nullopt;
}

void updatePoem(Poem& poem, const CSVImporter::Record& record, const QString& key, const CSVImporter::Sheet& sheet,
                const QDateTime& now)
{
    // Title and key are always overwritten. Category and date follow the header's columns, so they
    // may be cleared. The two flags change only when the row had a cell for them, so a blank cell
    // keeps the stored value.
    poem.setTitle(*record.title);
    poem.setTitleNormalized(key);
    if (sheet.setsCategory)
        poem.setCategory(record.category);
    if (sheet.setsDate)
        poem.setDate(record.date);
    if (record.inPodcast)
        poem.setInPodcast(*record.inPodcast);
    if (record.isPublished)
        poem.setIsPublished(*record.isPublished);
    poem.setUpdatedAt(now);
}

Poem* insertPoem(ManagedObjectContext& context, const CSVImporter::Record& record, const QString& key, const QDateTime& now)
{
    // Absent flags become false on a new poem, while the category and date are stored as read,
    // absent or not.
    Poem* poem = context.insertNewPoem();
    poem->setId(QUuid::createUuid());
    poem->setTitle(*record.title);
    poem->setTitleNormalized(key);
    poem->setCategory(record.category);
    poem->setDate(record.date);
    poem->setInPodcast(record.inPodcast.value_or(false));
    poem->setIsPublished(record.isPublished.value_or(false));
    poem->setCreatedAt(now);
    poem->setUpdatedAt(now);
    return poem;
}

// Merges the records into the context and saves it; the counts and any error go to the
// sheet's result, which is returned.
CSVImporter::Result mergeRecords(const CSVImporter::Sheet& sheet, ManagedObjectContext& context)
{
    // Starting from the sheet's result keeps the delimiter, diagnostics and row count that
    // readSheet filled in.
    CSVImporter::Result result = sheet.result;
    // A lookup that cannot fetch would turn every row into a new poem: the import stops.
    std::optional<ArchiveTitleLookup> lookup;
    try {
        lookup.emplace(context);
    } catch (const quill::Error& error) {
        result.error = error.description();
        return result;
    }

    // The import's own changes, taken back when they cannot be saved: they must not wait in
    // the context for the next, unrelated save.
    ManagedObjectContext::ChangeScope batch(context);
    for (const CSVImporter::Record& record : sheet.records) {
        // Titleless rows count toward maxColumns as well.
        result.maxColumns = std::max(result.maxColumns, record.columns);
        if (!record.title) {
            ++result.skipped;
            continue;
        }
        const QString key = normalizeTitle(*record.title);
        // Each row takes its own timestamp.
        const QDateTime now = quill::Clock::nowUtc();
        // A title of punctuation alone has the empty key, which says nothing about which
        // poem is meant: it never matches, least of all another poem without a key.
        if (Poem* poem = key.isEmpty() ? nullptr : lookup->find(key)) {
            updatePoem(*poem, record, key, sheet, now);
            ++result.updated;
        } else {
            Poem* inserted = insertPoem(context, record, key, now);
            // A poem with an empty key is never added, so two rows titled by punctuation alone
            // give two new poems.
            if (!key.isEmpty())
                lookup->add(key, inserted);
            ++result.inserted;
        }
    }

    try {
        // On a failed save the error is set, but the inserted and updated counts keep the numbers
        // already counted.
        batch.save();
    } catch (const quill::Error& error) {
        result.error = QStringLiteral("Speichern fehlgeschlagen: ") + error.description();
    }
    return result;
}

} // namespace

CSVImporter::Sheet CSVImporter::readSheet(const QByteArray& bytes, bool access, const CSVDateParser::Clock& clock)
{
    Sheet sheet;
    Result& result = sheet.result;
    const QString text = CSVParser::decodeText(bytes);
    // Text made of whitespace alone is treated as an empty file, and no table is read.
    if (CSVParser::isBlank(text)) {
        result.delimiter = QStringLiteral("ERROR");
        result.diagnostics = diagnostics(access, std::nullopt);
        result.error = QStringLiteral("Leere Datei");
        return sheet;
    }

    const CSVParser::Table table = CSVParser::readTable(text);
    result.delimiter = table.delimiter;
    // A header row alone, or no row at all, means there is no data; the header, if any, goes into
    // the diagnostics.
    if (table.rows.size() <= 1) {
        const QString headerSummary =
            table.rows.isEmpty() ? QStringLiteral("(kein Header geparst)") : table.rows.first().join(QStringLiteral(" | "));
        result.maxColumns = table.rows.isEmpty() ? 0 : int(table.rows.first().size());
        result.diagnostics = diagnostics(access, headerSummary);
        result.error = noDataError(bytes, text, table.delimiter, headerSummary);
        return sheet;
    }

    QStringList headerKeys;
    for (const QString& cell : table.rows.first())
        headerKeys.append(headerKey(cell));
    // The columns are resolved once from the header's keys and then reused for every row.
    const Columns columns(makeHeaderIndexMap(headerKeys));
    result.diagnostics = diagnostics(access, headerKeys.join(QStringLiteral(" | ")));
    result.maxColumns = int(headerKeys.size());
    // Every row after the header is counted, including rows that are later skipped.
    result.rows = int(table.rows.size() - 1);
    sheet.setsCategory = columns.setsCategory();
    sheet.setsDate = columns.setsDate();

    sheet.records.reserve(table.rows.size() - 1);
    for (qsizetype r = 1; r < table.rows.size(); ++r) {
        const QStringList& row = table.rows[r];
        // Rows without a title still get a record, so mergeRecords can count them as skipped and
        // include their width.
        Record& record = sheet.records.emplace_back();
        record.columns = int(row.size());
        record.title = cellValue(row, columns.title);
        if (record.title)
            readValues(row, columns, clock, record);
    }
    return sheet;
}

CSVImporter::Result CSVImporter::importGedichte(const QString& path, ManagedObjectContext& context)
{
    // The flag is kept for both the diagnostics and the guard below.
    const bool access = Bookmark::startAccessingSecurityScopedResource(path);
    // The guard ends the access on every return path, including after the merge and its save.
    struct ScopeGuard {
        const QString& path;
        bool access;
        ~ScopeGuard()
        {
            if (access)
                Bookmark::stopAccessingSecurityScopedResource(path);
        }
    } scope{path, access};

    QString readError;
    const std::optional<QByteArray> bytes = readFileBytes(path, readError);
    if (!bytes) {
        Result result;
        result.delimiter = QStringLiteral("ERROR");
        result.diagnostics = diagnostics(access, std::nullopt);
        result.error = readError;
        return result;
    }
    // The default clock is taken once here, so every date in the file uses the same day and time
    // zone.
    const Sheet sheet = readSheet(*bytes, access);
    if (sheet.result.error)
        return sheet.result;
    return mergeRecords(sheet, context);
}
