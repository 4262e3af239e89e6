// The text import's writer: a save of the context by someone else during a batch (quitting
// during a run saves the context) writes the batch only after the undo record.

#include "import_review/ImportApplier.h"
#include "import_review/ReviewTestArchive.h"
#include "platform/Error.h"

#include <QtTest>

class ImportApplierTest : public QObject {
    Q_OBJECT

private slots:
    void saveElsewhereWritesTheUndoRecordFirst_data();
    void saveElsewhereWritesTheUndoRecordFirst();
};

void ImportApplierTest::saveElsewhereWritesTheUndoRecordFirst_data()
{
    QTest::addColumn<bool>("saveFails");
    QTest::newRow("saved") << false;
    QTest::newRow("save refused") << true;
}

void ImportApplierTest::saveElsewhereWritesTheUndoRecordFirst()
{
    QFETCH(bool, saveFails);
    ReviewTestArchive archive;
    Poem* first = archive.add(QStringLiteral("Eins"), QStringLiteral("alt 1"));
    Poem* second = archive.add(QStringLiteral("Zwei"), QStringLiteral("alt 2"));
    archive.context.save();

    ImportApplier applier(archive.context, {first, second}, 50);
    QStringList storedAtUndoRecord; // what the store held each time the undo record was written
    applier.beforeSave = [&] {
        storedAtUndoRecord
            << RawConnection(archive.storePath).rows(QStringLiteral("SELECT text FROM Poem ORDER BY title")).join('/');
    };
    QVERIFY(applier.apply(*first->id(), QStringLiteral("neu 1"), std::nullopt, false, 1).applied);
    QVERIFY(applier.apply(*second->id(), QStringLiteral("neu 2"), std::nullopt, false, 2).applied);
    QVERIFY(storedAtUndoRecord.isEmpty()); // the batch is not full yet

    std::unique_ptr<RawConnection> refusing = saveFails ? archive.refuseSaves() : nullptr;
    bool failed = false;
    try {
        archive.context.save(); // what the quit path does
    } catch (const quill::Error&) {
        failed = true;
    }
    QCOMPARE(failed, saveFails);
    QCOMPARE(storedAtUndoRecord, QStringList{QStringLiteral("alt 1/alt 2")});
    QCOMPARE(applier.undoItems().size(), 2);
    if (refusing)
        ReviewTestArchive::allowSaves(*refusing);

    // Saved there, the batch is done: nothing is pending and the run's last save writes nothing.
    // Refused there, the writes stay pending and the run's own save writes them.
    QCOMPARE(applier.pending(), saveFails ? 2 : 0);
    QVERIFY(applier.finalize());
    QCOMPARE(storedAtUndoRecord.size(), saveFails ? 2 : 1);
    QCOMPARE(RawConnection(archive.storePath).rows(QStringLiteral("SELECT text FROM Poem ORDER BY title")),
             (QStringList{QStringLiteral("neu 1"), QStringLiteral("neu 2")}));
    QVERIFY(applier.takeTakenBack().isEmpty());
}

QTEST_MAIN(ImportApplierTest)
#include "tst_ImportApplier.moc"
