// Measures the poem store on an archive of realistic size (titles of 20 to 60 characters,
// texts of 300 to 2,000, one poem in seven with notes, one in twenty with 50 KB of rich text)
// against Python's sqlite3 module (peer.py) doing the same work on the same rows, timed inside
// its own process (interpreter start not counted), same schema, WAL, synchronous = FULL, one
// transaction, bound parameters. The peer runs with SQLite's defaults otherwise: a 2 MB page
// cache and the automatic checkpoint within its commit; our store raises its page cache to
// as much as the save needs, up to 64 MB, for the length of a large save, and checkpoints
// after the commit (below).
//   (a) inserting every poem and saving once. Ours builds one Poem object per record through
//       its setters, registers it with the view context and saves; the peer runs executemany
//       over tuples it built before its clock started. When our save returns, the commit is
//       in the write-ahead log and synced, as the peer's is; the store then copies the log
//       back into the file on a thread of its own (a checkpoint), while the peer does that
//       within its commit. The first figure is what the caller waits for; the second adds
//       the wait for that checkpoint, so that the same work is compared as well.
//   (b) restoring a backup of those poems into an empty archive, the way the user does it:
//       ours compares the file with the archive (BackupExporter::previewRestore, which reads
//       and checks the whole file strictly; the rich texts stay in the file, base64) and then
//       restores it (BackupExporter::restore: decodes the rich texts, builds the poems, saves
//       once; the safety backup written before it, of an empty archive, is left out). The peer
//       runs json.load, builds the records (UUIDs, dates, base64 rich text) and inserts them;
//       it matches nothing and checks less strictly. The preview and the restore are also
//       printed alone; bench/backup measures the same path on other data.
//   (c) opening the store and fetching the archive by updatedAt, newest first: ours loads
//       every record but its rich text into Poem objects and sorts; the peer runs the SELECT
//       with ORDER BY and fetchall() into tuples.
//   (d) saving one changed poem in a store of 2,000 and of all poems (ours alone: the time
//       must not grow with the archive).
// Goals: (a) at most 0.7x, (b) at most 0.8x of the peer, (a) taken with our checkpoint waited
// for (like with like: the peer's commit holds its checkpoint). Every figure is the median of
// the runs (--repeat, at least 3); ours and the peer take turns run by run (A B A B ...), and
// the load average is printed. In (a) almost all of both times is SQLite's own work: writing
// the pages to the WAL and syncing it (the save alone is printed); building the poem objects
// costs a few percent.
//   build/bench/store/bench_store [--poems 20000] [--repeat 5]
#include "BenchSupport.h"
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/PersistentContainer.h"
#include "app/Poem.h"
#include "app/PoemPredicates.h"
#include "app/PoemStore.h"
#include "backup_export/BackupCodec.h"
#include "backup_export/BackupExporter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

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
    QStringLiteral("Mond"),       QStringLiteral("Nacht"),   QStringLiteral("Stille"),  QStringLiteral("über"),
    QStringLiteral("den"),        QStringLiteral("Feldern"), QStringLiteral("liegt"),   QStringLiteral("ein"),
    QStringLiteral("Schleier"),   QStringLiteral("aus"),     QStringLiteral("Licht"),   QStringLiteral("und"),
    QStringLiteral("Träume"),     QStringLiteral("wandern"), QStringLiteral("leise"),   QStringLiteral("durch"),
    QStringLiteral("Herbst"),     QStringLiteral("Blätter"), QStringLiteral("fallen"),  QStringLiteral("wie"),
    QStringLiteral("Worte"),      QStringLiteral("die"),     QStringLiteral("niemand"), QStringLiteral("spricht"),
    QStringLiteral("Sehnsucht"),  QStringLiteral("Meer"),    QStringLiteral("Wind"),    QStringLiteral("Straße"),
    QStringLiteral("Erinnerung"), QStringLiteral("Morgen"),  QStringLiteral("grün"),    QStringLiteral("zärtlich"),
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

void removeStore(const QString& path)
{
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral(".lock")})
        QFile::remove(path + suffix);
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

void printComparison(const char* what, double ours, double peer)
{
    std::printf("  %-44s ours %7.3f s   python %7.3f s   ratio %.2fx\n", what, ours, peer, ours / peer);
}

} // namespace

int main(int argc, char* argv[])
{
    BenchSupport::Application<QCoreApplication> app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("poems"), QStringLiteral("Number of poems."), QStringLiteral("n"), QStringLiteral("20000")});
    parser.addOption(
        {QStringLiteral("repeat"), QStringLiteral("Runs per figure (at least 3)."), QStringLiteral("n"), QStringLiteral("5")});
    parser.process(app);
    const int count = parser.value(QStringLiteral("poems")).toInt();
    const int runs = std::max(3, parser.value(QStringLiteral("repeat")).toInt());

    const QTemporaryDir& dir = app.home();
    const std::vector<GeneratedPoem> poems = generate(count);
    const QString ours = dir.filePath(QStringLiteral("ours.sqlite"));
    const QString backupPath = dir.filePath(QStringLiteral("backup.json"));
    buildStore(ours, poems, poems.size());
    {
        PersistenceController controller(ours);
        BackupExporter::writeBackup(controller.container().viewContext().fetch(Poem::fetchRequest()), backupPath);
    }

    std::vector<double> insert, saveAlone, insertCheckpointed, restore, restorePreview, restoreApply, restoreCheckpointed, fetch;
    std::vector<double> peerInsert, peerRestore, peerFetch;
    qsizetype fetched = 0;
    const QString loadBefore = BenchSupport::loadAverage();
    // Ours and the peer take turns, one run each (A B A B ...), so that a change of the
    // machine's load falls on both alike.
    for (int run = 0; run < runs; ++run) {
        // (a) The store is open before the clock starts, as the peer's connection is.
        const QString path = dir.filePath(QStringLiteral("insert-%1.sqlite").arg(run));
        {
            PersistenceController controller(path);
            ManagedObjectContext& context = controller.container().viewContext();
            double save = 0;
            double returned = 0;
            insertCheckpointed.push_back(BenchSupport::seconds([&] {
                returned = BenchSupport::seconds([&] {
                    for (const GeneratedPoem& p : poems)
                        fill(context.insertNewPoem(), p);
                    save = BenchSupport::seconds([&] { context.save(); });
                });
                controller.container().store().finishCheckpoint();
            }));
            insert.push_back(returned);
            saveAlone.push_back(save);
        }
        removeStore(path);

        // (b)
        const QString restored = dir.filePath(QStringLiteral("restore-%1.sqlite").arg(run));
        {
            PersistenceController controller(restored);
            ManagedObjectContext& context = controller.container().viewContext();
            double preview = 0;
            double apply = 0;
            double returned = 0;
            restoreCheckpointed.push_back(BenchSupport::seconds([&] {
                returned = BenchSupport::seconds([&] {
                    std::optional<BackupExporter::Preview> p;
                    preview = BenchSupport::seconds(
                        [&] { p = BackupExporter::previewRestore(backupPath, context.fetch(Poem::fetchRequest())); });
                    apply = BenchSupport::seconds([&] {
                        const BackupExporter::RestoreResult r =
                            BackupExporter::restore(p->backup, context, BackupExporter::RestoreMode::missingOnly);
                        if (r.created != count)
                            qFatal("restore created %d of %d poems", r.created, count);
                    });
                });
                controller.container().store().finishCheckpoint();
            }));
            restore.push_back(returned);
            restorePreview.push_back(preview);
            restoreApply.push_back(apply);
        }
        removeStore(restored);

        // (c)
        fetch.push_back(BenchSupport::seconds([&] {
            PersistenceController controller(ours);
            fetched = controller.container()
                          .viewContext()
                          .fetch({PoemPredicates::inArchive(), {SortDescriptor(QStringLiteral("updatedAt"), false)}, 0})
                          .size();
        }));

        // The peer's run of (a), (b) and (c).
        QProcess peer;
        peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        peer.start(QStringLiteral("python3"),
                   {QStringLiteral(QUILL_BENCH_STORE_DIR "/peer.py"), backupPath, ours, dir.path(), QStringLiteral("1")});
        if (!peer.waitForFinished(-1) || peer.exitCode() != 0)
            qFatal("peer failed");
        for (const QByteArray& line : peer.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 3) {
                peerInsert.push_back(fields[0].toDouble());
                peerRestore.push_back(fields[1].toDouble());
                peerFetch.push_back(fields[2].toDouble());
            }
        }
    }
    const QString loadAfter = BenchSupport::loadAverage();

    // (d)
    const auto saveOne = [&](const QString& path) {
        PersistenceController controller(path);
        ManagedObjectContext& context = controller.container().viewContext();
        Poem* poem = context.fetch({{}, {}, 1}).first();
        std::vector<double> times;
        for (int i = 0; i < 50; ++i) {
            poem->setText(QStringLiteral("Fassung %1\n").arg(i) + poems[size_t(i)].values.text.value_or(QString()));
            poem->setUpdatedAt(QDateTime::fromSecsSinceEpoch(1'700'000'000 + i, Qt::UTC));
            times.push_back(BenchSupport::seconds([&] { context.save(); }) * 1e3);
        }
        return BenchSupport::median(times);
    };
    const QString small = dir.filePath(QStringLiteral("small.sqlite"));
    buildStore(small, poems, std::min<size_t>(2000, poems.size()));
    const double saveSmall = saveOne(small);
    const double saveLarge = saveOne(ours);

    if (peerInsert.empty())
        qFatal("peer printed no times");

    std::printf("%d poems, backup %.1f MB, %lld in the archive; median of %d runs, ours and the peer taking turns;\n"
                "load average %s before, %s after\n",
                count, QFileInfo(backupPath).size() / 1e6, static_cast<long long>(fetched), runs, qPrintable(loadBefore),
                qPrintable(loadAfter));
    // Like with like: the peer's commit includes its checkpoint, so ours is taken with the
    // wait for its own.
    printComparison(qPrintable(QStringLiteral("(a) insert %1 poems, one save, checkpointed").arg(count)),
                    BenchSupport::median(insertCheckpointed), BenchSupport::median(peerInsert));
    printComparison("    until our save returns (checkpoint after)", BenchSupport::median(insert),
                    BenchSupport::median(peerInsert));
    std::printf("      of which the save: %.3f s\n", BenchSupport::median(saveAlone));
    printComparison("(b) restore into an empty archive", BenchSupport::median(restore), BenchSupport::median(peerRestore));
    std::printf("      of which the preview (read, check, compare): %.3f s, the restore (apply, save): %.3f s\n",
                BenchSupport::median(restorePreview), BenchSupport::median(restoreApply));
    printComparison("    with our checkpoint after it", BenchSupport::median(restoreCheckpointed),
                    BenchSupport::median(peerRestore));
    printComparison("(c) open, fetch the archive by updatedAt", BenchSupport::median(fetch), BenchSupport::median(peerFetch));
    std::printf("  (d) save one changed poem: %.2f ms at %d poems, %.2f ms at %d, ratio %.2f\n", saveSmall,
                int(std::min<size_t>(2000, poems.size())), saveLarge, count, saveLarge / saveSmall);
    return 0;
}
