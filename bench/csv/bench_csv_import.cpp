// Times CSVImporter::importGedichte on a generated poem list of 20,000 rows (as a spreadsheet
// program saves it: UTF-8 with byte-order mark, ";", CR LF, some quoted fields, dates in five
// forms), first into an empty archive file and then again into the same archive (all
// updates), and compares both with the peer in peer.py, timed inside its own process: Python's
// csv module reading the same file, the dates parsed, and its sqlite3 module upserting the
// rows by title key into the store's table (same schema, WAL, synchronous = FULL, one
// transaction). The peer leaves out the encoding and delimiter detection, the fallback parser,
// the diagnostics and the full title-key rule; ours keeps every poem as an object of the view
// context. The archive is open before either clock starts; ours and the peer take turns run
// by run (A B A B ...) and the load average is printed. Goal: at most 0.8x. Run by hand:
//   build/bench/csv/bench_csv_import [rows] [runs]
#include "BenchSupport.h"
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/PersistentContainer.h"
#include "import/CSVImporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

QByteArray makePoemList(int rows)
{
    const char* const words[] = {"Abendlied",       "Herbstmorgen", "Über die Brücke", "Straße im Regen", "Mondnacht",
                                 "Frühlingsglaube", "Am Fluss",     "Wintergarten",    "Sehnsucht",       "Heimweh"};
    const char* const categories[] = {"Natur", "Liebe, Leben,", "Jahreszeiten", "Abschied", ""};
    const char* const dates[] = {"17.03.2021", "3. März 2020", "45000", "2019-11-02", "", "12. Juli 69"};
    QByteArray csv("\xEF\xBB\xBFTitel;Kategorie;Datum;Veröffentlicht;Podcast;Notiz\r\n");
    csv.reserve(rows * 90);
    for (int i = 0; i < rows; ++i) {
        QByteArray note = (i % 7 == 0) ? QByteArray("\"Zwei Zeilen;\r\nmit \"\"Zitat\"\"\"") : QByteArray("Entwurf");
        csv += QByteArray(words[i % 10]) + ' ' + QByteArray::number(i) + ';' + categories[i % 5] + ';' + dates[i % 6] + ';'
            + (i % 2 ? "ja" : "nein") + ';' + (i % 3 ? "" : "x") + ';' + note + "\r\n";
    }
    return csv;
}

} // namespace

int main(int argc, char** argv)
{
    BenchSupport::Application<QCoreApplication> app(argc, argv);
    const int rows = BenchSupport::argument(argc, argv, 1, 20000);
    const int runs = BenchSupport::argument(argc, argv, 2, 5, 3);

    const QTemporaryDir& dir = app.home();
    const QString csvPath = dir.filePath(QStringLiteral("gedichte.csv"));
    {
        QFile file(csvPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(makePoemList(rows)) < 0)
            qFatal("cannot write the poem list");
    }

    std::vector<double> firstTimes, againTimes, peerFirst, peerAgain;
    const QString loadBefore = BenchSupport::loadAverage();
    // Ours and the peer take turns, one run each (A B A B ...).
    for (int run = 0; run < runs; ++run) {
        PersistenceController controller(dir.filePath(QStringLiteral("archive-%1.sqlite").arg(run)));
        ManagedObjectContext& context = controller.container().viewContext();
        QElapsedTimer timer;
        timer.start();
        const CSVImporter::Result first = CSVImporter::importGedichte(csvPath, context);
        firstTimes.push_back(timer.nsecsElapsed() / 1e9);
        timer.restart();
        const CSVImporter::Result again = CSVImporter::importGedichte(csvPath, context);
        againTimes.push_back(timer.nsecsElapsed() / 1e9);
        if (first.error || again.error || first.inserted != rows || again.updated != rows)
            qFatal("import went wrong: %s", qPrintable(first.error.value_or(again.error.value_or(QStringLiteral("counts")))));

        // Each run of the peer into an empty archive of its own, as ours.
        const QString peerFolder = dir.filePath(QStringLiteral("peer-%1").arg(run));
        QDir().mkpath(peerFolder);
        QProcess peer;
        peer.start(QStringLiteral("python3"),
                   {QStringLiteral(QUILL_BENCH_CSV_DIR "/peer.py"), csvPath, peerFolder, QStringLiteral("1")});
        if (!peer.waitForFinished(-1) || peer.exitCode() != 0)
            qFatal("peer failed: %s", peer.readAllStandardError().constData());
        for (const QByteArray& line : peer.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 2) {
                peerFirst.push_back(fields[0].toDouble());
                peerAgain.push_back(fields[1].toDouble());
            }
        }
    }
    const QString loadAfter = BenchSupport::loadAverage();

    if (peerFirst.empty())
        qFatal("peer printed no times");

    const double ours1 = BenchSupport::median(firstTimes), ours2 = BenchSupport::median(againTimes);
    const double peer1 = BenchSupport::median(peerFirst), peer2 = BenchSupport::median(peerAgain);
    std::printf("CSV import of %d rows, median of %d runs, ours and the peer taking turns; load average %s before, %s"
                " after\n",
                rows, runs, qPrintable(loadBefore), qPrintable(loadAfter));
    std::printf("  into an empty archive: importGedichte %.3f s, python csv+sqlite3 %.3f s, ratio %.2fx\n", ours1, peer1,
                ours1 / peer1);
    std::printf("  again (all updates):   importGedichte %.3f s, python csv+sqlite3 %.3f s, ratio %.2fx\n", ours2, peer2,
                ours2 / peer2);
    return 0;
}
