// The library list at 100,000 poems (one in twenty with 50 KB of rich text), as a person meets it:
//
// 1. The first list, as a part figure: inside this process, after its QApplication exists,
//    the stored archive is opened, the first list made (reloadRows()) and shown in the window's
//    list of cards (PoemCardList with the card delegate), rendered once. This is not a fresh
//    start of the program (no process start, no window, no event loop): bench/start times
//    that, from outside. The archive
//    is written by a child process first, so the memory figures are those of this part alone:
//    resident size after the first list and its peak.
// 2. For every search mode with a three-letter query and every sort order, (a) the filter-and-
//    order step alone, with SQLite doing the same filter and order on the same data in this
//    process as its peer (bound parameters, in memory), and (b) the whole reloadRows() (goal:
//    at most 16 ms, one frame at 60 Hz, in the worst case). Both sides must return the same
//    poems in the same order; the program checks that for every case.
//    Then the scopes and a category filter, with and without a search, in every order; and the
//    reload after one poem changed, was added, went to the trash or came back from it (each
//    repetition changes another poem; the change and its save are not timed).
// 3. One poem with a 50 MB title among them (what a CSV with an unterminated quote gives):
//    start, painting its card (scrolling past it) and selecting it (the plain detail pane).
//
// Every figure is the median of the repetitions (at least 3).
// The SQLite table holds what the list's index holds: the folded search keys of each poem
// (the same folding, as UTF-8 blobs, searched with instr()) and the collation order of the
// sorted strings as integer ranks.
//
// Besides the archive's poems, one in fifty as many lie in the trash.
//
// Run: bench_library [poems] [repetitions]   (defaults 100000 and 5)

#include "BenchSupport.h"
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "app/PoemPredicates.h"
#include "app/TitleKey.h"
#include "editor/PoemDetailView.h"
#include "library/LibraryController.h"
#include "library/PoemCardDelegate.h"
#include "library/PoemCardList.h"
#include "library/PoemListModel.h"
#include "library/PoemSearchIndex.h"
#include "library/SearchFolding.h"
#include "platform/LocalizedCompare.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using SortMode = PoemSortMode;

const char* const kWords[] = {
    "Abend", "Licht",     "über",     "Brücke", "Wasser",    "Stille",     "Herbst",   "Blätter", "fallen", "Wind",
    "Nacht", "Sterne",    "Fenster",  "Garten", "Rose",      "Schnee",     "Winter",   "Sommer",  "Straße", "Stadt",
    "Meer",  "Ufer",      "Wolken",   "Himmel", "Traum",     "Erinnerung", "Kindheit", "Mutter",  "Vater",  "Haus",
    "Tür",   "Weg",       "Feld",     "Ähre",   "Mohn",      "Regen",      "Sonne",    "Mond",    "Zeit",   "Uhr",
    "Lied",  "Stimme",    "Herz",     "Hände",  "leise",     "dunkel",     "hell",     "warm",    "kalt",   "müde",
    "wach",  "fern",      "nah",      "allein", "gemeinsam", "und",        "die",      "der",     "das",    "ein",
    "eine",  "im",        "am",       "zum",    "mit",       "ohne",       "nach",     "vor",     "Café",   "Gedicht",
    "Brief", "Bahnsteig", "Schwalbe", "Amsel",  "Lichtung",  "Fluss",      "Berg",     "Tal",
};
const char* const kCategories[] = {
    "Natur",   "Liebe",  "Stadt",     "Jahreszeiten", "Kindheit", "Reisen", "Abschied", "Nacht",  "Meer",
    "Familie", "Glaube", "Zeit",      "Tiere",        "Garten",   "Winter", "Sommer",   "Herbst", "Frühling",
    "Politik", "Humor",  "Gedicht 2", "Gedicht 10",   "Sonette",  "Haiku",  "Balladen",
};
constexpr int kWordCount = int(std::size(kWords));
constexpr int kCategoryCount = int(std::size(kCategories));

QString randomWords(QRandomGenerator& random, int count)
{
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << QString::fromUtf8(kWords[random.bounded(kWordCount)]);
    return words.join(QLatin1Char(' '));
}

// What the kernel reports for this process, in MB: "VmRSS" now, "VmHWM" the peak.
double processMegabytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field)) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

QByteArray richText(QRandomGenerator& random)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Georgia;}}\\f0\\fs28 ";
    while (rtf.size() < 50 * 1024)
        rtf += randomWords(random, 8).toLatin1() + "\\par\n";
    return rtf + "}";
}

void fillArchive(ManagedObjectContext& context, int poems, bool hugeTitle)
{
    QRandomGenerator random(20240601);
    const QDateTime base(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
    for (int i = 0; i < poems; ++i) {
        Poem* poem = context.insertNewPoem();
        poem->setId(QUuid::createUuid());
        QString title = randomWords(random, 1 + random.bounded(4));
        title[0] = title[0].toUpper();
        if (random.bounded(10) == 0)
            title += QStringLiteral(" %1").arg(random.bounded(100));
        poem->setTitle(title);
        poem->setTitleNormalized(normalizeTitle(title));
        if (i % 20 == 7)
            poem->setRichTextData(richText(random));
        if (random.bounded(20) != 0) {
            QStringList lines;
            const int lineCount = 6 + random.bounded(12);
            for (int l = 0; l < lineCount; ++l)
                lines << randomWords(random, 4 + random.bounded(5));
            poem->setText(lines.join(QLatin1Char('\n')));
        }
        const int category = random.bounded(kCategoryCount + 3);
        if (category < kCategoryCount)
            poem->setCategory(QString::fromUtf8(kCategories[category]));
        else if (category == kCategoryCount)
            poem->setCategory(QStringLiteral("  "));
        if (random.bounded(8) != 0)
            poem->setDate(base.addDays(-random.bounded(20 * 365)));
        poem->setIsPublished(random.bounded(3) == 0);
        poem->setInPodcast(random.bounded(7) == 0);
        poem->setCreatedAt(base.addSecs(-i * 61));
        poem->setUpdatedAt(base.addSecs(-i * 61 - random.bounded(60)));
    }
    // The trash, drawn from a generator of its own so that the archive stays the same.
    QRandomGenerator trashRandom(20240602);
    for (int i = 0; i < poems / 50; ++i) {
        Poem* poem = context.insertNewPoem();
        poem->setId(QUuid::createUuid());
        const QString title = randomWords(trashRandom, 2);
        poem->setTitle(title);
        poem->setTitleNormalized(normalizeTitle(title));
        poem->setText(randomWords(trashRandom, 30));
        poem->setCreatedAt(base.addDays(-400));
        poem->setUpdatedAt(base.addDays(-i));
        poem->setDeletedAt(base.addDays(-i));
    }
    if (hugeTitle) {
        // 50 MB of title: lines of a broken CSV read as one quoted field, the newest poem.
        QString title;
        title.reserve(25 * 1024 * 1024);
        while (title.size() < 25 * 1024 * 1024)
            title += randomWords(random, 10) + QStringLiteral(";x;y\n");
        Poem* poem = context.insertNewPoem();
        poem->setId(QUuid::createUuid());
        poem->setTitle(title);
        poem->setTitleNormalized(normalizeTitle(title));
        poem->setText(QStringLiteral("Ein Gedicht"));
        poem->setCreatedAt(base.addSecs(600));
        poem->setUpdatedAt(base.addSecs(600));
    }
    context.save();
}

// Dense ranks of strings by the localised standard comparison (equal strings share a rank).
class Ranks {
public:
    explicit Ranks(const QStringList& values)
    {
        std::vector<std::pair<QCollatorSortKey, QString>> keyed;
        QCollator collator = LocalizedCompare::localizedStandardCollator();
        for (const QString& v : values)
            keyed.emplace_back(collator.sortKey(v), v);
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
        int rank = 0;
        for (size_t i = 0; i < keyed.size(); ++i) {
            if (i > 0 && keyed[i - 1].first.compare(keyed[i].first) != 0)
                ++rank;
            m_rank.insert(keyed[i].second, rank);
        }
    }
    int operator()(const QString& value) const { return m_rank.value(value); }

private:
    QHash<QString, int> m_rank;
};

void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "SQLite %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The peer: one table with the same derived values, queried with bound parameters.
class SqlitePeer {
public:
    explicit SqlitePeer(const QList<Poem*>& poems)
    {
        check(sqlite3_open(":memory:", &m_db), m_db, "open");
        exec("CREATE TABLE poem (id INTEGER PRIMARY KEY, deleted INTEGER, upd INTEGER, date INTEGER, "
             "has_text INTEGER, tn_rank INTEGER, cat_rank INTEGER, catkey_empty INTEGER, catkey_rank INTEGER, "
             "titlekey_rank INTEGER, f_title BLOB, f_tn BLOB, f_text BLOB, f_cat BLOB)");
        QStringList strings;
        for (const Poem* p : poems) {
            strings << p->titleNormalized().value_or(QString()) << p->category().value_or(QString())
                    << p->category().value_or(QString()).trimmed() << PoemSearchIndex::titleSortKey(*p);
        }
        const Ranks rank(strings);
        exec("BEGIN");
        sqlite3_stmt* insert = nullptr;
        check(sqlite3_prepare_v2(m_db, "INSERT INTO poem VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr), m_db,
              "prepare insert");
        for (int i = 0; i < poems.size(); ++i) {
            const Poem* p = poems[i];
            const PoemValues& v = p->values();
            sqlite3_bind_int(insert, 1, i);
            sqlite3_bind_null(insert, 2);
            sqlite3_bind_int64(insert, 3, v.updatedAt->toMSecsSinceEpoch());
            if (v.date)
                sqlite3_bind_int64(insert, 4, v.date->toMSecsSinceEpoch());
            else
                sqlite3_bind_null(insert, 4);
            sqlite3_bind_int(insert, 5, v.text.value_or(QString()).trimmed().isEmpty() ? 0 : 1);
            if (v.titleNormalized)
                sqlite3_bind_int(insert, 6, rank(*v.titleNormalized));
            else
                sqlite3_bind_null(insert, 6);
            if (v.category)
                sqlite3_bind_int(insert, 7, rank(*v.category));
            else
                sqlite3_bind_null(insert, 7);
            const QString categoryKey = v.category.value_or(QString()).trimmed();
            sqlite3_bind_int(insert, 8, categoryKey.isEmpty() ? 1 : 0);
            sqlite3_bind_int(insert, 9, rank(categoryKey));
            sqlite3_bind_int(insert, 10, rank(PoemSearchIndex::titleSortKey(*p)));
            bindBlob(insert, 11, SearchFolding::fold(v.title.value_or(QString())));
            bindBlob(insert, 12, SearchFolding::fold(v.titleNormalized.value_or(QString())));
            bindBlob(insert, 13, SearchFolding::fold(v.text.value_or(QString())));
            bindBlob(insert, 14, SearchFolding::fold(v.category.value_or(QString())));
            check(sqlite3_step(insert), m_db, "insert");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        exec("COMMIT");
    }

    ~SqlitePeer()
    {
        for (auto& [key, statement] : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }

    // The ids (positions in the poem list) of the matching poems, in order.
    std::vector<int> query(SearchMode mode, SortMode sort, const QByteArray& folded, const QByteArray& foldedNormalized)
    {
        sqlite3_stmt* statement = prepared(mode, sort);
        sqlite3_bind_blob(statement, 1, folded.constData(), int(folded.size()), SQLITE_STATIC);
        if (foldedNormalized.isEmpty())
            sqlite3_bind_null(statement, 2);
        else
            sqlite3_bind_blob(statement, 2, foldedNormalized.constData(), int(foldedNormalized.size()), SQLITE_STATIC);
        std::vector<int> ids;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int(statement, 0));
        check(rc, m_db, "query");
        sqlite3_reset(statement);
        return ids;
    }

private:
    void exec(const char* sql) { check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), m_db, sql); }

    static void bindBlob(sqlite3_stmt* s, int i, const QByteArray& bytes)
    {
        sqlite3_bind_blob(s, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }

    sqlite3_stmt* prepared(SearchMode mode, SortMode sort)
    {
        const int key = int(mode) * 10 + int(sort);
        if (auto it = m_statements.find(key); it != m_statements.end())
            return it->second;
        const char* where = "";
        switch (mode) {
        case SearchMode::title:
            where = "(instr(f_title, ?1) > 0 OR instr(f_tn, ?2) > 0)";
            break;
        case SearchMode::text:
            where = "instr(f_text, ?1) > 0 AND (?2 IS NULL OR 1)";
            break;
        case SearchMode::category:
            where = "instr(f_cat, ?1) > 0 AND (?2 IS NULL OR 1)";
            break;
        case SearchMode::all:
            where = "(instr(f_title, ?1) > 0 OR instr(f_tn, ?2) > 0 OR instr(f_text, ?1) > 0 OR instr(f_cat, ?1) > 0)";
            break;
        }
        const char* order = "";
        switch (sort) {
        case SortMode::updated:
            order = "upd DESC";
            break;
        case SortMode::title:
            order = "tn_rank IS NOT NULL, tn_rank, upd DESC";
            break;
        case SortMode::category:
            order = "catkey_empty, catkey_rank, titlekey_rank, cat_rank IS NOT NULL, cat_rank, "
                    "tn_rank IS NOT NULL, tn_rank, upd DESC";
            break;
        case SortMode::date:
            order = "date IS NULL, date DESC, upd DESC";
            break;
        case SortMode::missingText:
            order = "has_text, titlekey_rank, upd DESC";
            break;
        }
        const QByteArray sql = QByteArray("SELECT id FROM poem WHERE deleted IS NULL AND ") + where + " ORDER BY " + order;
        sqlite3_stmt* statement = nullptr;
        check(sqlite3_prepare_v2(m_db, sql.constData(), -1, &statement, nullptr), m_db, "prepare");
        m_statements[key] = statement;
        return statement;
    }

    sqlite3* m_db = nullptr;
    std::map<int, sqlite3_stmt*> m_statements;
};

template <typename F>
double medianMicroseconds(int repetitions, F&& run)
{
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(timer.nsecsElapsed() / 1000.0);
    }
    return BenchSupport::median(times);
}

struct StartFigures {
    double firstListMs = 0;
    double residentMb = 0;
    double peakMb = 0;
    // After a first search, once everything derived in the background is made.
    double searchedResidentMb = 0;
    double searchedPeakMb = 0;
    // When the chosen order replaced a provisional newest-first list (0: shown at once).
    double chosenOrderMs = 0;
};

// Opens the archive, makes the first list and paints it: what a start does before the window
// shows its list.
StartFigures startOnce(const QString& storePath, const std::function<void(LibraryController&, QListView&)>& after = {})
{
    QElapsedTimer timer;
    timer.start();
    PersistenceController persistence(storePath);
    LibraryController library(persistence.container().viewContext());
    library.loadInitialState();
    PoemCardList view; // the window's list of cards
    view.resize(420, 900);
    view.setSpacing(6);
    PoemListModel model;
    auto* delegate = new PoemCardDelegate(&view);
    view.setItemDelegate(delegate);
    view.setModel(&model);
    model.setRows(library.rows());
    view.show();
    QPixmap frame(view.size());
    view.render(&frame);
    StartFigures figures;
    figures.firstListMs = timer.nsecsElapsed() / 1e6;
    figures.residentMb = processMegabytes("VmRSS:");
    figures.peakMb = processMegabytes("VmHWM:");
    if (library.showsProvisionalOrder()) {
        // The chosen order follows once it is made.
        while (library.showsProvisionalOrder())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        model.setRows(library.rows());
        view.render(&frame);
        figures.chosenOrderMs = timer.nsecsElapsed() / 1e6;
    }
    if (after) {
        after(library, view);
    } else {
        library.setSearchMode(SearchMode::all);
        library.setSearchText(QStringLiteral("qxz"));
        figures.searchedResidentMb = processMegabytes("VmRSS:");
        figures.searchedPeakMb = processMegabytes("VmHWM:");
        library.setSearchText(QString());
    }
    return figures;
}

// Writes the archive in a child process (its memory is not ours).
void writeArchive(const QString& program, const QString& path, int poems, bool hugeTitle)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(program, {QStringLiteral("--fill"), path, QString::number(poems), hugeTitle ? "huge" : "plain"});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "Writing the archive failed\n");
        std::exit(1);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    BenchSupport::Application<QApplication> app(argc, argv); // never the user's settings or screen
    if (argc == 5 && QByteArray(argv[1]) == "--fill") {
        PersistenceController persistence(QString::fromLocal8Bit(argv[2]));
        fillArchive(persistence.container().viewContext(), std::atoi(argv[3]), QByteArray(argv[4]) == "huge");
        return 0;
    }
    const int poemCount = BenchSupport::argument(argc, argv, 1, 100000);
    const int repetitions = BenchSupport::argument(argc, argv, 2, 5, 3);
    const QString program = QCoreApplication::applicationFilePath();

    // 1. Start.
    QTemporaryDir stores;
    const QString storePath = stores.filePath(QStringLiteral("archive.sqlite"));
    QElapsedTimer timer;
    timer.start();
    writeArchive(program, storePath, poemCount, false);
    std::printf("%d poems stored in %.0f ms (child process)\n", poemCount, timer.nsecsElapsed() / 1e6);
    std::vector<double> starts;
    StartFigures first;
    for (int i = 0; i < 3; ++i) {
        const StartFigures f = startOnce(storePath);
        if (i == 0)
            first = f;
        starts.push_back(f.firstListMs);
    }
    std::printf("part figure (in this process, not a fresh start; see bench_start): store opened, first list made "
                "and rendered in the list of cards: median %.0f ms of 3\n",
                BenchSupport::median(starts));
    std::printf("memory after that part: %.0f MB resident, peak %.0f MB\n", first.residentMb, first.peakMb);
    std::printf("memory after its first search: %.0f MB resident, peak %.0f MB\n", first.searchedResidentMb,
                first.searchedPeakMb);
    {
        // The same start with the title order chosen in the last session.
        {
            PersistenceController persistence(storePath);
            LibraryController(persistence.container().viewContext()).setSortMode(SortMode::title);
        }
        std::vector<double> listed;
        std::vector<double> ordered;
        for (int i = 0; i < 3; ++i) {
            const StartFigures f = startOnce(storePath);
            listed.push_back(f.firstListMs);
            ordered.push_back(f.chosenOrderMs > 0 ? f.chosenOrderMs : f.firstListMs);
        }
        std::printf("with the title order chosen (part figure): first list %.0f ms, in the title order %.0f ms "
                    "(medians of 3)\n\n",
                    BenchSupport::median(listed), BenchSupport::median(ordered));
        PersistenceController persistence(storePath);
        LibraryController(persistence.container().viewContext()).setSortMode(SortMode::updated);
    }

    PersistenceController persistence(storePath);
    ManagedObjectContext& context = persistence.container().viewContext();

    FetchRequest request = Poem::fetchRequest();
    request.predicate = PoemPredicates::inArchive();
    request.sortDescriptors = {SortDescriptor(QStringLiteral("updatedAt"), false)};
    const QList<Poem*> newestFirst = context.fetch(request);

    LibraryController library(context);
    timer.restart();
    library.reloadRows();
    std::printf("first reloadRows() in the bench process: %.1f ms\n\n", timer.nsecsElapsed() / 1e6);

    PoemSearchIndex index;
    index.update(newestFirst);
    timer.restart();
    SqlitePeer sqlite(newestFirst);
    std::printf("SQLite peer table built in %.0f ms\n\n", timer.nsecsElapsed() / 1e6);
    QHash<const Poem*, int> position;
    for (int i = 0; i < newestFirst.size(); ++i)
        position.insert(newestFirst[i], i);

    struct Case {
        SearchMode mode;
        QString query;
    };
    const QList<Case> cases{{SearchMode::title, QStringLiteral("abe")},
                            {SearchMode::text, QStringLiteral("ein")},
                            {SearchMode::category, QStringLiteral("tur")},
                            {SearchMode::all, QStringLiteral("ach")},
                            {SearchMode::title, QStringLiteral("übe")},
                            {SearchMode::all, QStringLiteral("qxz")}}; // found nowhere: every key is read

    std::printf("%-10s %-6s %-18s %7s | %10s %10s %6s | %12s\n", "mode", "query", "order", "rows", "(a) ours", "SQLite", "ratio",
                "(b) reload");
    double worstRatio = 0;
    double worstReload = 0;
    bool allEqual = true;
    for (const Case& c : cases) {
        for (const SortMode sort : LibraryChoice::allCases<SortMode>()) {
            QList<PoemSearchIndex::Entry*> ours;
            const double oursUs = medianMicroseconds(repetitions, [&] {
                const PoemSearchIndex::Filter f =
                    PoemSearchIndex::makeFilter(c.query, c.mode, std::nullopt, SidebarScope::archive);
                ours = index.filterAndOrder(f, sort);
            });
            std::vector<int> theirs;
            const double sqliteUs = medianMicroseconds(repetitions, [&] {
                const QByteArray folded = SearchFolding::fold(c.query.trimmed());
                const QByteArray normalized = SearchFolding::fold(normalizeTitle(c.query.trimmed()));
                theirs = sqlite.query(c.mode, sort, folded, normalized);
            });
            std::vector<int> oursIds;
            for (const PoemSearchIndex::Entry* e : ours)
                oursIds.push_back(position.value(e->poem));
            const bool equal = oursIds == theirs;
            allEqual = allEqual && equal;

            library.setSearchMode(c.mode);
            library.setSortMode(sort);
            library.setSearchText(c.query);
            const double reloadUs = medianMicroseconds(repetitions, [&] { library.reloadRows(); });
            const double ratio = oursUs / sqliteUs;
            worstRatio = std::max(worstRatio, ratio);
            worstReload = std::max(worstReload, reloadUs);
            std::printf("%-10s %-6s %-18s %7zu | %8.0f µs %8.0f µs %6.2f | %9.2f ms%s\n",
                        qPrintable(LibraryChoice::rawValue(c.mode)), qPrintable(c.query),
                        qPrintable(LibraryChoice::rawValue(sort)), oursIds.size(), oursUs, sqliteUs, ratio, reloadUs / 1000.0,
                        equal ? "" : "  DIFFERENT ROWS");
        }
    }
    // No search: every poem, each order.
    library.setSearchText(QString());
    for (const SortMode sort : LibraryChoice::allCases<SortMode>()) {
        library.setSortMode(sort);
        const double reloadUs = medianMicroseconds(repetitions, [&] { library.reloadRows(); });
        worstReload = std::max(worstReload, reloadUs);
        std::printf("%-10s %-6s %-18s %7zu | %32s | %9.2f ms\n", "-", "", qPrintable(LibraryChoice::rawValue(sort)),
                    size_t(library.rows().size()), "", reloadUs / 1000.0);
    }

    // Scopes and a category filter, with and without a search: the whole reload in each order.
    std::printf("\n%-40s %7s |", "scope or category, search", "rows");
    for (const SortMode sort : LibraryChoice::allCases<SortMode>())
        std::printf(" %16s", qPrintable(LibraryChoice::rawValue(sort)));
    std::printf("\n");
    struct ListCase {
        SidebarScope scope;
        std::optional<QString> category;
        QString query;
    };
    const QList<ListCase> listCases{{SidebarScope::missingText, std::nullopt, QString()},
                                    {SidebarScope::published, std::nullopt, QString()},
                                    {SidebarScope::podcast, std::nullopt, QString()},
                                    {SidebarScope::published, std::nullopt, QStringLiteral("ach")},
                                    {SidebarScope::archive, QStringLiteral("Natur"), QString()},
                                    {SidebarScope::archive, QStringLiteral("Natur"), QStringLiteral("ach")}};
    library.setSearchMode(SearchMode::all);
    for (const ListCase& c : listCases) {
        library.selectScope(c.scope);
        library.selectCategory(c.category);
        library.setSearchText(c.query);
        const QString label = (c.category ? *c.category : LibraryChoice::rawValue(c.scope))
            + (c.query.isEmpty() ? QString() : QStringLiteral(", Alles \"%1\"").arg(c.query));
        std::printf("%-40s %7zu |", qPrintable(label), size_t(library.rows().size()));
        for (const SortMode sort : LibraryChoice::allCases<SortMode>()) {
            library.setSortMode(sort);
            const double reloadUs = medianMicroseconds(repetitions, [&] { library.reloadRows(); });
            worstReload = std::max(worstReload, reloadUs);
            std::printf(" %13.2f ms", reloadUs / 1000.0);
        }
        std::printf("\n");
    }
    library.selectScope(SidebarScope::archive);
    library.selectCategory(std::nullopt);

    // One poem changes, arrives, goes to the trash or comes back: the reload after its save,
    // without a search in the newest-change order and with one in the category order.
    std::printf("\n%-40s | %22s | %22s\n", "after a save of", "no search, newest", "Alles \"ach\", Kategorie");
    QRandomGenerator pick(99);
    QList<Poem*> trashed;
    const QList<std::pair<const char*, std::function<void()>>> changes{
        {"one poem changed",
         [&] {
             Poem* poem = newestFirst[pick.bounded(int(newestFirst.size()))];
             poem->setTitle(poem->title().value_or(QString()) + QStringLiteral(" Nacht"));
             poem->setUpdatedAt(poem->updatedAt()->addMSecs(1));
         }},
        {"one poem added",
         [&] {
             Poem* poem = context.insertNewPoem();
             poem->setId(QUuid::createUuid());
             poem->setTitle(QStringLiteral("Neu am Abend"));
             poem->setTitleNormalized(normalizeTitle(QStringLiteral("Neu am Abend")));
             poem->setText(QStringLiteral("Ein neues Gedicht\nüber die Nacht"));
             poem->setUpdatedAt(QDateTime(QDate(2024, 6, 2), QTime(12, 0), Qt::UTC));
         }},
        {"one poem to the trash",
         [&] {
             Poem* poem = newestFirst[pick.bounded(int(newestFirst.size()))];
             if (!poem->deletedAt()) {
                 poem->setDeletedAt(QDateTime(QDate(2024, 6, 2), QTime(12, 0), Qt::UTC));
                 trashed.append(poem);
             }
         }},
        {"one poem back from the trash",
         [&] {
             if (!trashed.isEmpty())
                 trashed.takeLast()->setDeletedAt(std::nullopt);
         }},
    };
    for (const auto& [label, change] : changes) {
        std::printf("%-40s |", label);
        for (const bool searching : {false, true}) {
            library.setSearchText(searching ? QStringLiteral("ach") : QString());
            library.setSortMode(searching ? SortMode::category : SortMode::updated);
            std::vector<double> times;
            for (int i = 0; i < repetitions; ++i) {
                change();
                context.save();
                QElapsedTimer t;
                t.start();
                library.reloadRows();
                times.push_back(t.nsecsElapsed() / 1000.0);
            }
            const double reloadUs = BenchSupport::median(times);
            worstReload = std::max(worstReload, reloadUs);
            std::printf(" %19.2f ms |", reloadUs / 1000.0);
        }
        std::printf("\n");
    }
    std::printf("\nworst ratio ours/SQLite (a): %.2f (goal <= 1)\n", worstRatio);
    std::printf("worst reloadRows() (b): %.2f ms (goal <= 16 ms)\n", worstReload / 1000.0);
    std::printf("same rows in the same order as SQLite: %s\n\n", allEqual ? "yes" : "NO");

    // 3. One poem with a 50 MB title.
    const QString hugePath = stores.filePath(QStringLiteral("huge.sqlite"));
    writeArchive(program, hugePath, poemCount, true);
    std::vector<double> hugeStarts;
    std::vector<double> paints;
    std::vector<double> selects;
    std::vector<double> writes;
    for (int i = 0; i < 3; ++i) {
        const StartFigures f = startOnce(hugePath, [&](LibraryController& controller, QListView& view) {
            // Find the huge poem's card (outside the timing); scrolling to it paints it.
            int huge = 0;
            for (int r = 0; r < int(controller.rows().size()); ++r) {
                const Poem* candidate = controller.context().existingObject(controller.rows().at(r).objectID);
                if (candidate && candidate->title().value_or(QString()).size() > 1024 * 1024)
                    huge = r;
            }
            QPixmap frame(view.size());
            QElapsedTimer t;
            t.start();
            for (int k = 0; k < 3; ++k) {
                view.scrollTo(view.model()->index(huge, 0));
                view.viewport()->update();
                view.render(&frame);
            }
            paints.push_back(t.nsecsElapsed() / 3e6);
            t.restart();
            controller.selectPoem(controller.rows().at(huge).objectID);
            Poem* poem = controller.context().existingObject(controller.rows().at(huge).objectID);
            PoemDetailPane::Inputs inputs;
            inputs.poem = poem;
            std::unique_ptr<PoemDetailPane> pane(PoemDetailPane::factory()(inputs, nullptr));
            pane->resize(700, 900);
            pane->show();
            QPixmap paneFrame(pane->size());
            pane->render(&paneFrame);
            selects.push_back(t.nsecsElapsed() / 1e6);
            // Opening it for writing shows the title in the editable fields.
            t.restart();
            inputs.startInWriterMode = true;
            std::unique_ptr<PoemDetailPane> writer(PoemDetailPane::factory()(inputs, nullptr));
            writer->resize(700, 900);
            writer->show();
            writer->render(&paneFrame);
            writes.push_back(t.nsecsElapsed() / 1e6);
        });
        hugeStarts.push_back(f.firstListMs);
    }
    std::printf("with a 50 MB title: start %.0f ms, painting its card %.1f ms, selecting it %.0f ms, "
                "opening it for writing %.0f ms (medians of 3)\n",
                BenchSupport::median(hugeStarts), BenchSupport::median(paints), BenchSupport::median(selects),
                BenchSupport::median(writes));
    return allEqual ? 0 : 1;
}
