#include "app/PoemStore.h"
#include "platform/Error.h"
#include "support/RawConnection.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

PoemValues record(const QString& title)
{
    PoemValues v;
    v.id = QUuid::fromString(QStringLiteral("{6F1C2E3A-0B4D-4E5F-8A9B-0C1D2E3F4A5B}"));
    v.title = title;
    v.text = QString();                          // present and empty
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

} // namespace

// The record statements kept for the connection: used again after a failure, and never
// holding on to the bytes that were bound to them.
class PoemStoreTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void statementsWorkAgainAfterAFailedWrite();
    void boundBytesAreNotReferencedAfterTheWrite();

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
    const PoemStore::ChangeSet refused{{{&one, QByteArray("eins")}, {&two, QByteArray("zwei")}},
                                       {{rows[0], &changed, true, QByteArray("neu")}},
                                       {}};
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

QTEST_GUILESS_MAIN(PoemStoreTest)
#include "tst_PoemStore.moc"
