// Measures the poem store on an archive of realistic size and compares it with the sqlite3
// command-line program doing the same work on the same rows:
//   (a) inserting every poem and saving once, against one transaction of INSERTs read from a
//       generated SQL file;
//   (b) opening the store and fetching the archive sorted by updatedAt descending, against
//       one SELECT of the same columns (no rich text) written to /dev/null;
//   (c) saving one changed poem in a store of 2,000 and of 20,000 poems.
// Goal: (a) and (b) at most twice the time of sqlite3; (c) independent of the archive size.
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "app/PoemPredicates.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct GeneratedPoem {
    PoemValues values;
    std::optional<QByteArray> richText;
};

const QStringList kWords{
    QStringLiteral("Mond"),     QStringLiteral("Nacht"),    QStringLiteral("Stille"),  QStringLiteral("über"),
    QStringLiteral("den"),      QStringLiteral("Feldern"),  QStringLiteral("liegt"),   QStringLiteral("ein"),
    QStringLiteral("Schleier"), QStringLiteral("aus"),      QStringLiteral("Licht"),   QStringLiteral("und"),
    QStringLiteral("Träume"),   QStringLiteral("wandern"),  QStringLiteral("leise"),   QStringLiteral("durch"),
    QStringLiteral("Herbst"),   QStringLiteral("Blätter"),  QStringLiteral("fallen"),  QStringLiteral("wie"),
    QStringLiteral("Worte"),    QStringLiteral("die"),      QStringLiteral("niemand"), QStringLiteral("spricht"),
    QStringLiteral("Sehnsucht"), QStringLiteral("Meer"),    QStringLiteral("Wind"),    QStringLiteral("Straße"),
    QStringLiteral("Erinnerung"), QStringLiteral("Morgen"), QStringLiteral("grün"),    QStringLiteral("zärtlich"),
};

QString words(QRandomGenerator& random, int minLength, int maxLength, bool lines)
{
    const int length = random.bounded(minLength, maxLength + 1);
    QString out;
    int onLine = 0;
    while (out.size() < length) {
        if (!out.isEmpty()) {
            const bool breakLine = lines && ++onLine >= 6 && random.bounded(3) == 0;
            out += breakLine ? QStringLiteral("\n") : QStringLiteral(" ");
            if (breakLine)
                onLine = 0;
        }
        out += kWords[random.bounded(int(kWords.size()))];
    }
    out.truncate(length);
    if (out.endsWith(QLatin1Char(' ')) || out.endsWith(QLatin1Char('\n')))
        out[out.size() - 1] = QLatin1Char('.');
    return out;
}

std::vector<GeneratedPoem> generate(int count)
{
    QRandomGenerator random(20240601);
    const QDateTime start(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC);
    std::vector<GeneratedPoem> poems;
    poems.reserve(size_t(count));
    const QStringList categories{QStringLiteral("Liebe"), QStringLiteral("Natur"), QStringLiteral("Herbst"),
                                 QStringLiteral("Stadt"), QString()};
    for (int i = 0; i < count; ++i) {
        GeneratedPoem p;
        PoemValues& v = p.values;
        v.id = QUuid::createUuid();
        v.title = words(random, 20, 60, false);
        v.titleNormalized = v.title->toLower();
        v.text = words(random, 300, 2000, true);
        if (i % 7 == 0)
            v.writerNotes = words(random, 20, 200, false);
        const QString category = categories[random.bounded(int(categories.size()))];
        if (!category.isEmpty())
            v.category = category;
        v.createdAt = start.addSecs(qint64(i) * 3600);
        v.updatedAt = v.createdAt->addSecs(random.bounded(1, 86400 * 400));
        v.date = v.createdAt;
        if (i % 10 == 3)
            v.deletedAt = v.updatedAt->addSecs(60);
        v.isPublished = i % 3 == 0;
        v.inPodcast = i % 11 == 0;
        if (i % 20 == 0) {
            QByteArray rtf = QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg1252\\cocoartf2709\n");
            while (rtf.size() < 50 * 1024)
                rtf += words(random, 60, 120, false).toUtf8() + "\\\n";
            rtf.truncate(50 * 1024 - 1);
            rtf += '}';
            p.richText = rtf;
        }
        poems.push_back(std::move(p));
    }
    return poems;
}

void fill(Poem* poem, const GeneratedPoem& p)
{
    const PoemValues& v = p.values;
    poem->setId(v.id);
    poem->setTitle(v.title);
    poem->setTitleNormalized(v.titleNormalized);
    poem->setText(v.text);
    poem->setWriterNotes(v.writerNotes);
    poem->setCategory(v.category);
    poem->setExternalId(v.externalId);
    poem->setDate(v.date);
    poem->setCreatedAt(v.createdAt);
    poem->setUpdatedAt(v.updatedAt);
    poem->setDeletedAt(v.deletedAt);
    poem->setIsPublished(v.isPublished);
    poem->setInPodcast(v.inPodcast);
    if (p.richText)
        poem->setRichTextData(p.richText);
}

QString sqlText(const std::optional<QString>& s)
{
    if (!s)
        return QStringLiteral("NULL");
    QString escaped = *s;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString sqlDate(const std::optional<QDateTime>& d)
{
    return d ? QString::number(d->toMSecsSinceEpoch()) : QStringLiteral("NULL");
}

QString sqlBlob(const std::optional<QByteArray>& b)
{
    return b ? QStringLiteral("X'") + QString::fromLatin1(b->toHex()) + QLatin1Char('\'') : QStringLiteral("NULL");
}

// The schema exactly as the store creates it.
QStringList storeSchema(const QString& directory)
{
    const QString path = directory + QStringLiteral("/schema.sqlite");
    { PersistenceController controller(path); }
    QStringList statements;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("schema"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%'"));
        while (query.next())
            statements << query.value(0).toString();
        query.exec(QStringLiteral("SELECT key, value FROM Metadata"));
        while (query.next())
            statements << QStringLiteral("INSERT INTO Metadata VALUES (%1, %2)")
                              .arg(sqlText(query.value(0).toString()), sqlText(query.value(1).toString()));
        query.exec(QStringLiteral("PRAGMA user_version"));
        query.next();
        statements << QStringLiteral("PRAGMA user_version = %1").arg(query.value(0).toInt());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("schema"));
    return statements;
}

void writeInsertScript(const QString& file, const QStringList& schema, const std::vector<GeneratedPoem>& poems)
{
    QFile out(file);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write("PRAGMA journal_mode = WAL;\nPRAGMA synchronous = FULL;\n");
    for (const QString& statement : schema)
        out.write(statement.toUtf8() + ";\n");
    out.write("BEGIN;\n");
    for (const GeneratedPoem& p : poems) {
        const PoemValues& v = p.values;
        const QString row
            = QStringLiteral("INSERT INTO Poem (id, title, titleNormalized, text, writerNotes, category, externalId, "
                             "date, createdAt, updatedAt, deletedAt, isPublished, inPodcast, richTextData) VALUES (")
            + QStringList{sqlBlob(v.id->toRfc4122()), sqlText(v.title), sqlText(v.titleNormalized), sqlText(v.text),
                          sqlText(v.writerNotes), sqlText(v.category), sqlText(v.externalId), sqlDate(v.date),
                          sqlDate(v.createdAt), sqlDate(v.updatedAt), sqlDate(v.deletedAt),
                          QString::number(int(v.isPublished)), QString::number(int(v.inPodcast)), sqlBlob(p.richText)}
                  .join(QStringLiteral(", "))
            + QStringLiteral(");\n");
        out.write(row.toUtf8());
    }
    out.write("COMMIT;\n");
}

void removeStore(const QString& path)
{
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral(".lock")})
        QFile::remove(path + suffix);
}

// Wall-clock time and processor time (user + system) in milliseconds. The processor time
// is what the work costs whatever else the machine is doing.
struct Time {
    double wall = 0;
    double cpu = 0;
};

double cpuMilliseconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Times a piece of work in this process (own = true) or in the child processes it waits for.
class Stopwatch {
public:
    explicit Stopwatch(bool own)
        : m_who(own ? RUSAGE_SELF : RUSAGE_CHILDREN)
        , m_cpu(cpuMilliseconds(m_who))
    {
        m_wall.start();
    }
    Time elapsed() const { return {m_wall.nsecsElapsed() / 1e6, cpuMilliseconds(m_who) - m_cpu}; }

private:
    int m_who;
    double m_cpu;
    QElapsedTimer m_wall;
};

Time runSqlite(const QStringList& arguments)
{
    QProcess sqlite;
    sqlite.setStandardOutputFile(QProcess::nullDevice());
    const Stopwatch stopwatch(false);
    sqlite.start(QStringLiteral("sqlite3"), arguments);
    if (!sqlite.waitForFinished(600000) || sqlite.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed: %s\n", sqlite.readAllStandardError().constData());
        std::exit(1);
    }
    return stopwatch.elapsed();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Time measure(int repeat, const std::function<Time()>& once)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < repeat; ++i) {
        const Time t = once();
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
    return {median(wall), median(cpu)};
}

void printComparison(const char* what, const Time& ours, const Time& sqlite)
{
    std::printf("%-38s ours %8.1f ms  sqlite3 %8.1f ms  ratio %5.2f   (processor time: ours %8.1f ms  sqlite3 "
                "%8.1f ms  ratio %5.2f)\n",
                what, ours.wall, sqlite.wall, ours.wall / sqlite.wall, ours.cpu, sqlite.cpu, ours.cpu / sqlite.cpu);
}

void buildStore(const QString& path, const std::vector<GeneratedPoem>& poems, size_t count)
{
    removeStore(path);
    PersistenceController controller(path);
    ManagedObjectContext& context = controller.container().viewContext();
    for (size_t i = 0; i < count; ++i)
        fill(context.insertNewPoem(), poems[i]);
    context.save();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("poems"), QStringLiteral("Number of poems."), QStringLiteral("n"), QStringLiteral("20000")});
    parser.addOption({QStringLiteral("repeat"), QStringLiteral("Repetitions per figure."), QStringLiteral("n"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("keep"), QStringLiteral("Keep the generated files and print their folder.")});
    parser.process(app);
    const int count = parser.value(QStringLiteral("poems")).toInt();
    const int repeat = std::max(1, parser.value(QStringLiteral("repeat")).toInt());

    QTemporaryDir dir;
    if (parser.isSet(QStringLiteral("keep"))) {
        dir.setAutoRemove(false);
        std::printf("files in %s\n", qPrintable(dir.path()));
    }
    const std::vector<GeneratedPoem> poems = generate(count);
    qint64 textBytes = 0;
    for (const GeneratedPoem& p : poems)
        textBytes += p.values.text->toUtf8().size() + (p.richText ? p.richText->size() : 0);
    std::printf("%d poems, %.1f MB of text and rich text, median of %d runs\n\n", count, textBytes / 1e6, repeat);

    const QString ours = dir.filePath(QStringLiteral("ours.sqlite"));
    const QString theirs = dir.filePath(QStringLiteral("sqlite3.sqlite"));
    const QString script = dir.filePath(QStringLiteral("inserts.sql"));
    writeInsertScript(script, storeSchema(dir.path()), poems);

    // (a) Insert everything, one save.
    std::vector<double> saveOnly;
    const Time insertOurs = measure(repeat, [&] {
        removeStore(ours);
        const Stopwatch stopwatch(true);
        PersistenceController controller(ours);
        ManagedObjectContext& context = controller.container().viewContext();
        for (const GeneratedPoem& p : poems)
            fill(context.insertNewPoem(), p);
        QElapsedTimer saveTimer;
        saveTimer.start();
        context.save();
        saveOnly.push_back(saveTimer.nsecsElapsed() / 1e6);
        return stopwatch.elapsed();
    });
    const Time insertSqlite = measure(repeat, [&] {
        removeStore(theirs);
        return runSqlite({theirs, QStringLiteral(".read ") + script});
    });

    // (b) Open and fetch the archive, newest change first.
    qsizetype fetched = 0;
    const Time fetchOurs = measure(repeat, [&] {
        const Stopwatch stopwatch(true);
        PersistenceController controller(ours);
        const QList<Poem*> archive = controller.container().viewContext().fetch(
            {PoemPredicates::inArchive(), {SortDescriptor(QStringLiteral("updatedAt"), false)}, 0});
        fetched = archive.size();
        return stopwatch.elapsed();
    });
    const Time fetchSqlite = measure(repeat, [&] {
        return runSqlite({QStringLiteral("-readonly"), ours,
                          QStringLiteral("SELECT pk, id, title, titleNormalized, text, writerNotes, category, "
                                         "externalId, date, createdAt, updatedAt, deletedAt, isPublished, inPodcast "
                                         "FROM Poem WHERE deletedAt IS NULL ORDER BY updatedAt DESC")});
    });

    // (c) Save one changed poem.
    const auto saveOne = [&](const QString& path) {
        PersistenceController controller(path);
        ManagedObjectContext& context = controller.container().viewContext();
        Poem* poem = context.fetch({{}, {}, 1}).first();
        std::vector<double> times;
        for (int i = 0; i < 50; ++i) {
            poem->setText(QStringLiteral("Fassung %1\n").arg(i) + poems[size_t(i)].values.text.value_or(QString()));
            poem->setUpdatedAt(QDateTime::currentDateTimeUtc());
            QElapsedTimer timer;
            timer.start();
            context.save();
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        return median(times);
    };
    const QString small = dir.filePath(QStringLiteral("small.sqlite"));
    buildStore(small, poems, std::min<size_t>(2000, poems.size()));
    const double saveSmall = saveOne(small);
    const double saveLarge = saveOne(ours);

    std::printf("median save alone in (a): %.1f ms; the archive fetched in (b): %lld poems\n\n", median(saveOnly),
                static_cast<long long>(fetched));
    printComparison(qPrintable(QStringLiteral("(a) insert %1 poems, one save").arg(count)), insertOurs, insertSqlite);
    printComparison("(b) open, fetch archive by updatedAt", fetchOurs, fetchSqlite);
    std::printf("(c) save one changed poem              at %d: %.2f ms   at %d: %.2f ms   ratio %.2f\n",
                int(std::min<size_t>(2000, poems.size())), saveSmall, count, saveLarge, saveLarge / saveSmall);
    return 0;
}
