#include "app/PoemStore.h"
#include "platform/Error.h"
#include "support/RawConnection.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

PoemValues record(const QString& title)
{
    PoemValues v;
    v.id = QUuid::fromString(QStringLiteral("{6F1C2E3A-0B4D-4E5F-8A9B-0C1D2E3F4A5B}"));
    v.title = title;
    v.text = QString(); // present and empty
    v.category = QStringLiteral("Lyrik – ä ö ü ß 🌙");
    v.date = QDateTime(QDate(2024, 3, 1), QTime(12, 30, 15, 250), Qt::UTC);
    v.isPublished = true;
    return v;
}

QMap<qint64, PoemValues> readAll(PoemStore& store)
{
    QMap<qint64, PoemValues> rows;
    store.readRecords([&](qint64 row, PoemValues&& values) { rows.insert(row, std::move(values)); });
    return rows;
}

// A batch that fills the log with well over a thousand pages, so that its commit asks for
// a checkpoint.
QList<qint64> writeLargeBatch(PoemStore& store, const PoemValues& values, int records)
{
    PoemStore::ChangeSet batch;
    for (int i = 0; i < records; ++i)
        batch.inserts.append({&values, QByteArray(20000, char('a' + i % 26))});
    return store.write(batch);
}

} // namespace

// The record statements kept for the connection: used again after a failure, and never
// holding on to the bytes that were bound to them.
class PoemStoreTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void statementsWorkAgainAfterAFailedWrite();
    void boundBytesAreNotReferencedAfterTheWrite();
    void savesWhileACheckpointRunsAreKept();
    void checkpointHeldBackByAReaderCopiesLater();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void PoemStoreTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("quillStead.sqlite"));
}

void PoemStoreTest::statementsWorkAgainAfterAFailedWrite()
{
    PoemStore store(m_path);
    const PoemValues first = record(QStringLiteral("Erstes"));
    const QList<qint64> rows = store.write({{{&first, std::nullopt}}, {}, {}});
    QCOMPARE(rows.size(), 1);

    // The second insert of the batch is refused after the first ran and after an update.
    RawConnection raw(m_path);
    raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Poem WHEN NEW.title = 'Zwei' "
                            "BEGIN SELECT RAISE(ABORT, 'Zwei verweigert'); END"));
    const PoemValues one = record(QStringLiteral("Eins"));
    const PoemValues two = record(QStringLiteral("Zwei"));
    PoemValues changed = first;
    changed.title = QStringLiteral("Erstes, geändert");
    const PoemStore::ChangeSet refused{
        {{&one, QByteArray("eins")}, {&two, QByteArray("zwei")}}, {{rows[0], &changed, true, QByteArray("neu")}}, {}};
    try {
        store.write(refused);
        QFAIL("the write should fail");
    } catch (const quill::Error& error) {
        QVERIFY2(error.description().contains(QStringLiteral("Zwei verweigert")), error.what());
    }
    QCOMPARE(raw.rows(QStringLiteral("SELECT pk, title, richTextData FROM Poem")),
             QStringList{QStringLiteral("%1|Erstes|∅").arg(rows[0])});

    // Every statement works again, and a read in between leaves no transaction open.
    QVERIFY(!store.readRichTextData(rows[0]));
    raw.exec(QStringLiteral("DROP TRIGGER refuse"));
    const QList<qint64> added = store.write(refused);
    QCOMPARE(added.size(), 2);
    QCOMPARE(store.readRichTextData(added[1]), QByteArray("zwei"));
    QCOMPARE(store.readRichTextData(rows[0]), QByteArray("neu"));
    store.write({{}, {}, {added[0]}});

    // Every value comes back as it went in: UTF-8 text, the empty text, milliseconds, the id.
    const QMap<qint64, PoemValues> stored = readAll(store);
    QCOMPARE(stored.keys(), (QList<qint64>{rows[0], added[1]}));
    const PoemValues& back = stored[added[1]];
    QCOMPARE(back.id, two.id);
    QCOMPARE(back.title, two.title);
    QCOMPARE(back.category, two.category);
    QVERIFY(back.text && back.text->isEmpty());
    QVERIFY(!back.writerNotes);
    QCOMPARE(back.date, two.date);
    QVERIFY(back.isPublished && !back.inPodcast);
    QCOMPARE(raw.rows(QStringLiteral("SELECT hex(id), typeof(text) FROM Poem WHERE pk = %1").arg(added[1])),
             QStringList{QStringLiteral("6F1C2E3A0B4D4E5F8A9B0C1D2E3F4A5B|text")});
}

void PoemStoreTest::boundBytesAreNotReferencedAfterTheWrite()
{
    PoemStore store(m_path);
    const PoemValues values = record(QStringLiteral("Bild"));
    qint64 row = 0;
    {
        // Rich text bound straight from a buffer that is overwritten and freed afterwards.
        auto bytes = std::make_unique<QByteArray>(300000, 'r');
        auto text = std::make_unique<PoemValues>(values);
        text->writerNotes = QString(5000, QLatin1Char('n'));
        row = store.write({{{text.get(), *bytes}}, {}, {}}).constFirst();
        bytes->fill('x');
        text->writerNotes = QStringLiteral("überschrieben");
    }
    RawConnection raw(m_path);
    QCOMPARE(raw.rows(QStringLiteral("SELECT writerNotes = printf('%.5000c', 'n'), length(richTextData) FROM Poem")),
             QStringList{QStringLiteral("1|300000")});
    // Later statements bind anew; an empty value stays an empty blob, not NULL.
    const PoemValues other = record(QStringLiteral("Leer"));
    const qint64 empty = store.write({{{&other, QByteArray()}}, {}, {}}).constFirst();
    PoemValues renamed = values;
    renamed.title = QStringLiteral("Bild, umbenannt");
    store.write({{}, {{row, &renamed, false, std::nullopt}}, {}});

    QCOMPARE(store.readRichTextData(row), QByteArray(300000, 'r'));
    QCOMPARE(store.readRichTextData(empty), QByteArray(""));
    QCOMPARE(raw.rows(QStringLiteral("SELECT title, length(writerNotes), typeof(richTextData) FROM Poem ORDER BY pk")),
             (QStringList{QStringLiteral("Bild, umbenannt|∅|blob"), QStringLiteral("Leer|∅|blob")}));
}

// The log is copied into the file after the commit, on a connection of its own: saves go on
// meanwhile, and closing the store leaves everything in the file and no log behind.
void PoemStoreTest::savesWhileACheckpointRunsAreKept()
{
    const PoemValues values = record(QStringLiteral("Groß"));
    QList<qint64> small;
    {
        PoemStore store(m_path);
        const QList<qint64> large = writeLargeBatch(store, values, 300);
        // Probably while the copy of the large batch runs.
        for (int i = 0; i < 20; ++i) {
            const PoemValues one = record(QStringLiteral("Klein %1").arg(i));
            small.append(store.write({{{&one, QByteArray::number(i)}}, {}, {}}).constFirst());
        }
        store.finishCheckpoint();
        QVERIFY2(QFileInfo(m_path).size() > 300 * 20000, "the large batch was copied into the file");
        QCOMPARE(store.readRichTextData(large.constLast()), QByteArray(20000, char('a' + 299 % 26)));
    }
    QVERIFY(!QFileInfo::exists(m_path + QStringLiteral("-wal")));

    PoemStore reopened(m_path);
    QCOMPARE(readAll(reopened).size(), 320);
    QCOMPARE(reopened.readRichTextData(small.constLast()), QByteArray("19"));
    QCOMPARE(readAll(reopened).value(small.constLast()).title, QStringLiteral("Klein 19"));
}

// A reader that holds an older view of the file keeps a checkpoint from copying what it does
// not see; the saves succeed regardless, and a later commit copies the rest.
void PoemStoreTest::checkpointHeldBackByAReaderCopiesLater()
{
    const PoemValues values = record(QStringLiteral("Groß"));
    PoemStore store(m_path);
    {
        RawConnection reader(m_path);
        reader.exec(QStringLiteral("BEGIN"));
        QCOMPARE(reader.rows(QStringLiteral("SELECT count(*) FROM Poem")), QStringList{QStringLiteral("0")});
        writeLargeBatch(store, values, 300);
        store.finishCheckpoint();
        // At most the pages from before the reader's view (the empty tables) were copied.
        QVERIFY(QFileInfo(m_path).size() < 100000);
        QCOMPARE(reader.rows(QStringLiteral("SELECT count(*) FROM Poem")), QStringList{QStringLiteral("0")});
        reader.exec(QStringLiteral("COMMIT"));
    }
    const PoemValues one = record(QStringLiteral("Danach"));
    const qint64 after = store.write({{{&one, std::nullopt}}, {}, {}}).constFirst();
    store.finishCheckpoint();
    QVERIFY(QFileInfo(m_path).size() > 300 * 20000);
    RawConnection check(m_path);
    QCOMPARE(check.rows(QStringLiteral("SELECT count(*), max(pk) FROM Poem")), QStringList{QStringLiteral("301|%1").arg(after)});
}

QTEST_GUILESS_MAIN(PoemStoreTest)
#include "tst_PoemStore.moc"
