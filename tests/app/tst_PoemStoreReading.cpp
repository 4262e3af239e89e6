// Reading every record of a store file, which happens off the reading thread and reaches the
// sink in batches: every record once, in row order, with its values; a failure in the middle
// of the file and a sink that gives up end the reading with the error, and the store reads
// on afterwards.
#include "app/L10n.h"
#include "app/PoemStore.h"
#include "platform/Error.h"
#include "support/BusyWorkerPool.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <chrono>
#include <future>

class PoemStoreReadingTest : public QObject {
    Q_OBJECT
private slots:
    void everyRecordOnceInRowOrder();
    void aSinkThatThrowsEndsTheReading();
    void damagedPagesFailTheReading();
    void aBusyWorkerPoolDoesNotHoldTheReading();
};

namespace {

// Must stay above 3000, the record at which the throwing sink gives up, so that the throw lands in
// the middle of the reading.
constexpr int kRecords = 5000; // a few batches

// Varies each field by `i` so that the field comparisons tell records apart. The text is left out
// when `i % 3 == 0`. The category is set only on multiples of 4. `updatedAt` differs by one
// millisecond per record. The title carries an umlaut and an emoji outside the BMP. Example: i = 5
// gives "Zeile 5\n" six times, no category, published.
PoemValues record(int i)
{
    PoemValues v;
    v.id = QUuid::createUuid();
    v.title = QStringLiteral("Gedicht %1 – ä 🌙").arg(i);
    if (i % 3)
        v.text = QStringLiteral("Zeile %1\n").arg(i).repeated(1 + i % 7);
    if (i % 4 == 0)
        v.category = QStringLiteral("Natur");
    v.updatedAt = QDateTime::fromMSecsSinceEpoch(1700000000000LL + i, Qt::UTC);
    v.isPublished = i % 2;
    return v;
}

// Writes all records in one change set. The inserts point into `written`, so the list is filled
// completely before any pointer is taken. `std::as_const` keeps the loop from detaching the list.
// The first test expects the returned rows in the order of the records.
QList<qint64> fill(PoemStore& store, QList<PoemValues>& written)
{
    written.clear();
    for (int i = 0; i < kRecords; ++i)
        written.append(record(i));
    PoemStore::ChangeSet changes;
    for (const PoemValues& v : std::as_const(written))
        changes.inserts.append({&v, std::nullopt});
    return store.write(changes);
}

} // namespace

void PoemStoreReadingTest::everyRecordOnceInRowOrder()
{
    QTemporaryDir dir;
    PoemStore store(dir.filePath(QStringLiteral("s.sqlite")));
    QList<PoemValues> written;
    const QList<qint64> rows = fill(store, written);

    QList<qint64> read;
    // The sink must run on the thread that called `readRecords`. The flag is AND-ed on every call,
    // so a single call from another thread leaves it false.
    const Qt::HANDLE reader = QThread::currentThreadId();
    bool onReaderThread = true;
    store.readRecords([&](qint64 row, PoemValues&& v) {
        onReaderThread = onReaderThread && QThread::currentThreadId() == reader;
        // The record's index is the count read so far, so it matches `written[i]` only if records
        // arrive in insertion order.
        const qsizetype i = read.size();
        read.append(row);
        QCOMPARE(v.id, written[i].id);
        QCOMPARE(v.title, written[i].title);
        QCOMPARE(v.text, written[i].text);
        QCOMPARE(v.category, written[i].category);
        QCOMPARE(v.updatedAt, written[i].updatedAt);
        QCOMPARE(v.isPublished, written[i].isPublished);
    });
    // Equal lists prove the same count, no duplicates, and row order.
    QCOMPARE(read, rows);
    QVERIFY(onReaderThread);
}

void PoemStoreReadingTest::aSinkThatThrowsEndsTheReading()
{
    QTemporaryDir dir;
    PoemStore store(dir.filePath(QStringLiteral("s.sqlite")));
    QList<PoemValues> written;
    fill(store, written);

    int taken = 0;
    try {
        store.readRecords([&](qint64, PoemValues&&) {
            // Afterwards `taken` is exactly 3000, so no record reaches the sink after it throws.
            if (++taken == 3000)
                throw quill::Error(QStringLiteral("genug"));
        });
        QFAIL("the sink's error should end the reading");
    } catch (const quill::Error& error) {
        QCOMPARE(taken, 3000);
        QVERIFY2(error.description().contains(QStringLiteral("genug")), qPrintable(error.description()));
    }
    // The store reads and writes on.
    int again = 0;
    // A full second reading of all `kRecords` shows that the aborted reading left the store
    // usable.
    store.readRecords([&](qint64, PoemValues&&) { ++again; });
    QCOMPARE(again, kRecords);
    PoemValues more = record(kRecords);
    // One insert and two empty lists; exactly one new row is expected back.
    QCOMPARE(store.write({{{&more, std::nullopt}}, {}, {}}).size(), 1);
}

void PoemStoreReadingTest::damagedPagesFailTheReading()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.sqlite"));
    {
        PoemStore store(path);
        QList<PoemValues> written;
        fill(store, written);
    }
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Offsets are in units of 4096. The overwrite covers bytes 245760 to 327680 and must fall
        // inside the file. The start of the file stays intact, so the store still opens and only
        // the reading fails.
        QVERIFY(file.size() > 100 * 4096);
        file.seek(60 * 4096);
        file.write(QByteArray(20 * 4096, '\x5a'));
    }
    PoemStore store(path);
    int taken = 0;
    try {
        store.readRecords([&](qint64, PoemValues&&) { ++taken; });
        QFAIL("a damaged page should fail the reading");
    } catch (const quill::Error& error) {
        // Only the part before the `%@` placeholder is compared, because the rest is the SQLite
        // detail checked next.
        const QString readFailed = L10n::localized(QStringLiteral("Die Gedichtablage konnte nicht gelesen werden: %@"));
        QVERIFY2(error.description().startsWith(readFailed.left(readFailed.indexOf(QStringLiteral("%@")))),
                 qPrintable(error.description()));
        QVERIFY2(error.description().contains(QStringLiteral("malformed")), qPrintable(error.description()));
    }
    // Records before the damaged part may reach the sink, but not all of them.
    QVERIFY(taken < kRecords);
}

void PoemStoreReadingTest::aBusyWorkerPoolDoesNotHoldTheReading()
{
    QTemporaryDir dir;
    PoemStore store(dir.filePath(QStringLiteral("s.sqlite")));
    QList<PoemValues> written;
    fill(store, written);

    // Every thread of the pool is held by a job that blocks (a feed that does not answer).
    BusyWorkerPool busy;

    // `std::launch::async` runs the reading on its own thread, outside the busy pool, so it can
    // finish only if `readRecords` needs no pool thread.
    auto reading = std::async(std::launch::async, [&store] {
        int taken = 0;
        store.readRecords([&](qint64, PoemValues&&) { ++taken; });
        return taken;
    });
    const bool done = reading.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // The pool is released before the check, so a failing check does not return while the pool's
    // threads are still held.
    busy.release();
    QVERIFY2(done, "the reading waited for a thread of the busy pool");
    QCOMPARE(reading.get(), kRecords);
}

QTEST_MAIN(PoemStoreReadingTest)
#include "tst_PoemStoreReading.moc"
