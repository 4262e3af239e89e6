// Measures the backup on an archive of 20,000 poems (titles of 20 to 60 characters, texts of
// 300 to 2,000, one poem in twenty with 50 KB of rich text) against Python on the same poems
// (peer.py), each pair in the same run:
//   (a) writing the backup (writeBackup) against json.dump with sorted keys and indentation;
//   (b) previewing it against the archive (previewRestore) against json.load plus building
//       the same records;
//   (c) restoring it into an empty archive as the user does: previewRestore against the empty
//       archive, then restore (the safety backup of the empty archive before it is left out),
//       against json.load plus building the records plus Python's sqlite3 module inserting
//       them in one transaction (the peer's load and insert times added; its turning records
//       into row tuples is not counted). The restore step alone is printed too, against the
//       peer's inserts alone: those rows were made before the peer's clock started, while our
//       restore still decodes the rich texts (left in the file as base64 by the preview),
//       builds the poem objects and records them for taking back, so that figure compares a
//       part of our work with less than the matching part of the peer's.
// Each of ours is timed in this process on a warm archive; the peer's times are taken inside
// one Python process (interpreter start and module import not counted). What differs:
//   - writeBackup reads every poem's rich text from the store while it writes, writes into a
//     temporary file, syncs it to disk and renames it over the target; json.dump has its
//     records in memory already and writes the file in place (the peer syncs it too, so the
//     durability is the same, but it does not rename).
//   - previewRestore also checks every member strictly (types, dates, UUIDs, base64) and
//     compares every poem with the archive (reading the local rich texts from the store);
//     the peer decodes the same values but compares nothing.
//   - restore writes through the object context (identity map, change tracking) into the
//     store; the peer only inserts prepared rows with bound parameters, same journal and sync.
//     A save returns once its commit is in the write-ahead log and synced, as the peer's
//     does; the store copies the log into the file afterwards on a thread of its own, where
//     the peer does that within its commit. The restore is printed without and with the wait
//     for that copy. For the length of a large save the store's page cache holds up to 64 MB;
//     the peer keeps SQLite's 2 MB.
// Goals: write and preview at most 0.5x of the peer, the restore as the user runs it at most
// 0.8x. Memory: for write and preview the peak resident memory above what the process held
// before the call with the archive loaded, each call in a fresh process of its own (this
// program started again with --memory), so that no memory freed by earlier work hides what
// the call needs.
#include "BenchSupport.h"
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/PersistentContainer.h"
#include "app/Poem.h"
#include "app/PoemStore.h"
#include "app/TitleKey.h"
#include "backup_export/BackupCodec.h"
#include "backup_export/BackupExporter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

const QStringList kWords{
    QStringLiteral("Mond"),   QStringLiteral("Nacht"),   QStringLiteral("Stille"), QStringLiteral("über"),
    QStringLiteral("den"),    QStringLiteral("Feldern"), QStringLiteral("liegt"),  QStringLiteral("ein"),
    QStringLiteral("Licht"),  QStringLiteral("und"),     QStringLiteral("Träume"), QStringLiteral("wandern"),
    QStringLiteral("Herbst"), QStringLiteral("Blätter"), QStringLiteral("fallen"), QStringLiteral("„Worte“"),
    QStringLiteral("Meer"),   QStringLiteral("Straße"),  QStringLiteral("grün"),   QStringLiteral("zärtlich"),
};

QString words(QRandomGenerator& random, int minLength, int maxLength, bool lines)
{
    const int length = random.bounded(minLength, maxLength + 1);
    QString out;
    while (out.size() < length) {
        if (!out.isEmpty())
            out += lines && random.bounded(7) == 0 ? QStringLiteral("\n") : QStringLiteral(" ");
        out += kWords[random.bounded(kWords.size())];
    }
    return out.left(length);
}

QDateTime moment(QRandomGenerator& random)
{
    return QDateTime::fromSecsSinceEpoch(1'600'000'000 + random.bounded(100'000'000), Qt::UTC);
}

void fillArchive(ManagedObjectContext& context, int count)
{
    QRandomGenerator random(20240517);
    for (int i = 0; i < count; ++i) {
        Poem* poem = context.insertNewPoem();
        poem->setId(QUuid::createUuid());
        const QString title = words(random, 20, 60, false);
        poem->setTitle(title);
        poem->setTitleNormalized(normalizeTitle(title));
        poem->setText(words(random, 300, 2000, true));
        poem->setCategory(kWords[random.bounded(kWords.size())]);
        poem->setDate(moment(random));
        poem->setCreatedAt(moment(random));
        poem->setUpdatedAt(moment(random));
        poem->setIsPublished(random.bounded(2) == 1);
        if (i % 20 == 0) {
            QByteArray rich(50 * 1024, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32*>(rich.data()), rich.size() / 4);
            rich.replace(0, 4, "rtfd");
            poem->setRichTextData(rich);
        }
        if (i % 50 == 0)
            poem->setDeletedAt(moment(random));
    }
    context.save();
}

// A field of /proc/self/status in kB.
long statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    }
    return 0;
}

struct Measured {
    double seconds;
    double peakMegabytes; // resident memory above the start, at its highest
};

// Times the work and measures how far resident memory rose above where it stood before.
template <typename Work>
Measured measured(Work&& work)
{
    std::ofstream("/proc/self/clear_refs") << "5"; // resets the high-water mark VmHWM
    const long before = statusKilobytes("VmRSS");
    const double s = BenchSupport::seconds(work);
    return {s, (statusKilobytes("VmHWM") - before) / 1024.0};
}

// The child of a memory measurement: loads the archive, then measures one call.
int measureMemory(const QString& operation, const QString& archivePath, const QString& backupPath)
{
    PersistenceController archive(archivePath);
    const QList<Poem*> poems = archive.container().viewContext().fetch(Poem::fetchRequest());
    Measured m{};
    if (operation == u"write") {
        m = measured([&] { BackupExporter::writeBackup(poems, backupPath + QStringLiteral(".memory")); });
        QFile::remove(backupPath + QStringLiteral(".memory"));
    } else {
        m = measured([&] { BackupExporter::previewRestore(backupPath, poems); });
    }
    std::printf("%.1f\n", m.peakMegabytes);
    return 0;
}

double peakInChild(const QString& operation, const QString& archivePath, const QString& backupPath)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--memory"), operation, QStringLiteral("--archive"), archivePath, QStringLiteral("--backup"),
                 backupPath});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        qFatal("memory measurement failed: %s", child.readAllStandardError().constData());
    return child.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char** argv)
{
    BenchSupport::Application<QCoreApplication> app(argc, argv);
    QCommandLineParser parser;
    parser.addOption(
        {QStringLiteral("poems"), QStringLiteral("Poems in the archive."), QStringLiteral("n"), QStringLiteral("20000")});
    parser.addOption(
        {QStringLiteral("repeat"), QStringLiteral("Runs of each measurement."), QStringLiteral("n"), QStringLiteral("5")});
    parser.addOption(
        {QStringLiteral("memory"), QStringLiteral("Measure one call's memory (internal)."), QStringLiteral("operation")});
    parser.addOption({QStringLiteral("archive"), QStringLiteral("Archive of --memory."), QStringLiteral("path")});
    parser.addOption({QStringLiteral("backup"), QStringLiteral("Backup of --memory."), QStringLiteral("path")});
    parser.process(app);
    if (parser.isSet(QStringLiteral("memory")))
        return measureMemory(parser.value(QStringLiteral("memory")), parser.value(QStringLiteral("archive")),
                             parser.value(QStringLiteral("backup")));
    const int count = parser.value(QStringLiteral("poems")).toInt();
    const int runs = std::max(3, parser.value(QStringLiteral("repeat")).toInt());

    const QTemporaryDir& dir = app.home();
    const QString archivePath = dir.filePath(QStringLiteral("archive.sqlite"));
    const QString backupPath = dir.filePath(QStringLiteral("backup.json"));
    std::vector<double> write, preview, restore, restoreAlone, restoreCheckpointed, writeMemory, previewMemory;
    std::vector<double> dump, load, insert;
    const QString loadBefore = BenchSupport::loadAverage();
    QString loadAfter;
    {
        PersistenceController archive(archivePath);
        ManagedObjectContext& context = archive.container().viewContext();
        fillArchive(context, count);
        const QList<Poem*> poems = context.fetch(Poem::fetchRequest());
        for (int run = 0; run < runs; ++run) {
            write.push_back(BenchSupport::seconds([&] { BackupExporter::writeBackup(poems, backupPath); }));
            preview.push_back(BenchSupport::seconds([&] {
                const BackupExporter::Preview p = BackupExporter::previewRestore(backupPath, poems);
                if (p.identicalCount != count)
                    qFatal("preview found %d of %d poems identical", p.identicalCount, count);
            }));
            // (c) Into an empty archive, opened before the clock starts.
            PersistenceController empty(dir.filePath(QStringLiteral("restore-%1.sqlite").arg(run)));
            ManagedObjectContext& target = empty.container().viewContext();
            double returned = 0, alone = 0;
            restoreCheckpointed.push_back(BenchSupport::seconds([&] {
                returned = BenchSupport::seconds([&] {
                    const BackupExporter::Preview p =
                        BackupExporter::previewRestore(backupPath, target.fetch(Poem::fetchRequest()));
                    alone = BenchSupport::seconds([&] {
                        const BackupExporter::RestoreResult r =
                            BackupExporter::restore(p.backup, target, BackupExporter::RestoreMode::missingOnly);
                        if (r.created != count)
                            qFatal("restore created %d of %d poems", r.created, count);
                    });
                });
                empty.container().store().finishCheckpoint();
            }));
            restore.push_back(returned);
            restoreAlone.push_back(alone);

            // The peer's run on the same file: ours and the peer take turns (A B A B ...).
            QProcess peer;
            peer.start(QStringLiteral("python3"),
                       {QStringLiteral(QUILL_BENCH_BACKUP_DIR "/peer.py"), backupPath, dir.path(), QStringLiteral("1")});
            if (!peer.waitForFinished(-1) || peer.exitCode() != 0)
                qFatal("peer failed: %s", peer.readAllStandardError().constData());
            for (const QByteArray& line : peer.readAllStandardOutput().split('\n')) {
                const QList<QByteArray> fields = line.split(' ');
                if (fields.size() == 3) {
                    dump.push_back(fields[0].toDouble());
                    load.push_back(fields[1].toDouble());
                    insert.push_back(fields[2].toDouble());
                }
            }
        }
        loadAfter = BenchSupport::loadAverage();
    } // the archive is closed (and unlocked) for the memory measurements

    for (int run = 0; run < runs; ++run) {
        writeMemory.push_back(peakInChild(QStringLiteral("write"), archivePath, backupPath));
        previewMemory.push_back(peakInChild(QStringLiteral("preview"), archivePath, backupPath));
    }

    if (dump.empty())
        qFatal("peer printed no times");

    std::printf("Backup of %d poems (%.1f MB), median of %d runs, ours and the peer taking turns; load average %s"
                " before, %s after:\n",
                count, QFileInfo(backupPath).size() / 1e6, runs, qPrintable(loadBefore), qPrintable(loadAfter));
    const double w = BenchSupport::median(write), p = BenchSupport::median(preview), r = BenchSupport::median(restore);
    const double d = BenchSupport::median(dump), l = BenchSupport::median(load), i = BenchSupport::median(insert);
    const double fileMegabytes = QFileInfo(backupPath).size() / (1024.0 * 1024.0);
    std::printf("  write:   writeBackup %.3f s, python json.dump %.3f s, ratio %.2fx; peak memory +%.1f MB\n", w, d, w / d,
                BenchSupport::median(writeMemory));
    std::printf("  preview: previewRestore %.3f s, python json.load + records %.3f s, ratio %.2fx; peak memory +%.1f MB"
                " (%.2fx the file)\n",
                p, l, p / l, BenchSupport::median(previewMemory), BenchSupport::median(previewMemory) / fileMegabytes);
    const double ra = BenchSupport::median(restoreAlone), rc = BenchSupport::median(restoreCheckpointed);
    std::printf("  restore: preview + restore into an empty archive %.3f s, python json.load + records + inserts %.3f s,"
                " ratio %.2fx\n",
                r, l + i, r / (l + i));
    std::printf("           with our checkpoint after it %.3f s, ratio %.2fx\n", rc, rc / (l + i));
    std::printf("           the restore step alone %.3f s, python inserts alone %.3f s, ratio %.2fx\n", ra, i, ra / i);
    return 0;
}
