/*
 * Checks how the view context undoes and keeps changes: batch scopes that take back only their own
 * edits, the cached archive view, and background text writes that the store refuses. Each test
 * opens a fresh SQLite file in a new temporary directory. A RawConnection on the same file either
 * blocks writes, with a trigger that aborts or a transaction that holds the lock, or reads what
 * was really stored. A ChangeScope records the context's state when it opens. It ends in one of
 * three ways: save, keep, or take back. Leaving it without one of these takes back its changes,
 * and scopes can nest. Timing checks make sure a locked store cannot hold the caller up for long.
 */
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/PersistentContainer.h"
#include "app/Poem.h"
#include "platform/Error.h"
#include "support/RawConnection.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Placeholder title for a poem without one, so titles() can list untitled poems.
const QString kAbsent = QStringLiteral("∅");

// Noon UTC on the given day of March 2024. The tests use it only to tell dates apart.
QDateTime utc(int day)
{
    return QDateTime(QDate(2024, 3, day), QTime(12, 0), Qt::UTC);
}

QStringList titles(const QList<Poem*>& poems)
{
    QStringList out;
    for (const Poem* poem : poems)
        out << poem->title().value_or(kAbsent);
    // Sorted so comparisons do not depend on the order the fetch returns.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// The change scope of a batch operation: what it takes back, and what it leaves alone.
class ManagedObjectContextTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void failedSaveTakesBackOnlyTheScopesChanges_data();
    void failedSaveTakesBackOnlyTheScopesChanges();
    void scopeEndings();
    void nestedScopes();
    void archiveViewFollowsChanges_data();
    void archiveViewFollowsChanges();
    void refusedTextWaitsInItsPoemUntilStored_data();
    void refusedTextWaitsInItsPoemUntilStored();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void ManagedObjectContextTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Each test opens its own controller on this path. The directory is replaced at the next init.
    m_path = m_dir->filePath(QStringLiteral("quillStead.sqlite"));
}

void ManagedObjectContextTest::failedSaveTakesBackOnlyTheScopesChanges_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("message");
    QTest::newRow("a trigger refuses") << false << QStringLiteral("Datenträger voll");
    // Another program keeps the file locked: the save gives up after about a frame, rather
    // than holding up the window for as long as the lock lasts.
    QTest::newRow("another program holds the lock")
        << true << QStringLiteral("Ein anderes Programm schreibt gerade in die Gedichtablage.");
}

void ManagedObjectContextTest::failedSaveTakesBackOnlyTheScopesChanges()
{
    QFETCH(bool, locked);
    QFETCH(QString, message);
    PersistenceController controller(m_path);
    ManagedObjectContext& context = controller.container().viewContext();
    const auto add = [&](const QString& title) {
        Poem* poem = context.insertNewPoem();
        poem->setTitle(title);
        poem->setCategory(QStringLiteral("Alt"));
        return poem;
    };
    // Four saved poems, each with category "Alt". The scope then changes each one in a different
    // way.
    Poem* edited = add(QStringLiteral("Bearbeitet"));
    Poem* clean = add(QStringLiteral("Sauber"));
    Poem* doomed = add(QStringLiteral("Verloren"));
    Poem* trashed = add(QStringLiteral("Gelöscht"));
    context.save();

    // Changes of their own, pending before the batch.
    edited->setWriterNotes(QStringLiteral("eigene Notiz"));
    edited->setRichTextData(QByteArrayLiteral("eigener Text"));
    context.deleteObject(trashed);
    Poem* fresh = add(QStringLiteral("Neu, noch nicht gesichert"));

    RawConnection raw(m_path);
    if (locked)
        raw.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    else
        raw.exec(
            QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Poem BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END"));
    {
        ManagedObjectContext::ChangeScope batch(context);
        for (int i = 0; i < 3; ++i)
            context.insertNewPoem()->setTitle(QStringLiteral("Stapel %1").arg(i));
        edited->setCategory(QStringLiteral("Stapel"));
        edited->setRichTextData(QByteArrayLiteral("Stapel"));
        clean->setTitle(QStringLiteral("Sauber, geändert"));
        clean->setUpdatedAt(utc(3));
        context.deleteObject(doomed);
        // The scope reverses a deletion that was pending before it opened. Taking the scope back
        // must restore that pending deletion.
        context.undoDeletion(trashed);
        fresh->setCategory(QStringLiteral("Stapel"));
        QVERIFY(batch.hasChanges());
        QElapsedTimer waited;
        waited.start();
        try {
            // Once it fails, the save has already taken back the scope's changes and closed the
            // scope.
            batch.save();
            QFAIL("the save should fail");
        } catch (const quill::Error& error) {
            QVERIFY2(error.description().contains(message), error.what());
        }
        // Far below the five seconds SQLite's connections wait by default.
        QVERIFY2(waited.elapsed() < 1000, qPrintable(QString::number(waited.elapsed())));
        QVERIFY(!batch.isOpen());
    }

    // The batch is gone; what was pending before it is pending as it was.
    QCOMPARE(titles(context.fetch(Poem::fetchRequest())),
             (QStringList{"Bearbeitet", "Neu, noch nicht gesichert", "Sauber", "Verloren"}));
    QCOMPARE(context.insertedObjects(), QList<Poem*>{fresh});
    QCOMPARE(context.updatedObjects(), QList<Poem*>{edited});
    QCOMPARE(context.deletedObjects(), QList<Poem*>{trashed});
    QCOMPARE(edited->category(), QStringLiteral("Alt"));
    QCOMPARE(edited->writerNotes(), QStringLiteral("eigene Notiz"));
    // The rich text goes back to its value when the scope opened, not to the stored value.
    QCOMPARE(edited->richTextData(), QByteArrayLiteral("eigener Text"));
    QCOMPARE(clean->title(), QStringLiteral("Sauber"));
    // updatedAt was never set before the scope, so taking back leaves it empty.
    QVERIFY(!clean->updatedAt());
    QVERIFY(!clean->hasChanges());
    QVERIFY(!doomed->isDeleted());
    QVERIFY(trashed->isDeleted());
    QCOMPARE(fresh->category(), QStringLiteral("Alt"));

    // The next, unrelated save writes those and nothing of the batch.
    raw.exec(locked ? QStringLiteral("COMMIT") : QStringLiteral("DROP TRIGGER refuse"));
    context.insertNewPoem()->setTitle(QStringLiteral("Neues Gedicht"));
    context.save();
    // Only the changes that were pending before the scope, plus the new poem, reach the file. The
    // expected rows show ∅ in columns that were never set.
    QCOMPARE(raw.rows(QStringLiteral("SELECT title, category, writerNotes, richTextData FROM Poem ORDER BY title")),
             (QStringList{QStringLiteral("Bearbeitet|Alt|eigene Notiz|eigener Text"),
                          QStringLiteral("Neu, noch nicht gesichert|Alt|∅|∅"), QStringLiteral("Neues Gedicht|∅|∅|∅"),
                          QStringLiteral("Sauber|Alt|∅|∅"), QStringLiteral("Verloren|Alt|∅|∅")}));
}

void ManagedObjectContextTest::scopeEndings()
{
    PersistenceController controller(m_path);
    ManagedObjectContext& context = controller.container().viewContext();
    Poem* poem = context.insertNewPoem();
    poem->setTitle(QStringLiteral("Gedicht"));
    context.save();

    // An operation that ends halfway (an exception) leaves nothing pending.
    try {
        ManagedObjectContext::ChangeScope batch(context);
        context.insertNewPoem()->setTitle(QStringLiteral("Halb"));
        poem->setTitle(QStringLiteral("Halb geändert"));
        throw quill::Error(QStringLiteral("abgebrochen"));
    } catch (const quill::Error&) {
    }
    QVERIFY(!context.hasChanges());
    QCOMPARE(titles(context.fetch(Poem::fetchRequest())), QStringList{"Gedicht"});

    // keep() leaves the changes pending for a later save.
    {
        ManagedObjectContext::ChangeScope batch(context);
        poem->setCategory(QStringLiteral("Behalten"));
        batch.keep();
        QVERIFY(!batch.isOpen());
    }
    QCOMPARE(context.updatedObjects(), QList<Poem*>{poem});

    // After a save, in the scope or elsewhere, there is nothing left to take back.
    {
        ManagedObjectContext::ChangeScope batch(context);
        poem->setTitle(QStringLiteral("Gesichert"));
        // A save while the scope is open moves its starting point, so takeBack later reverts only
        // "Danach".
        context.save();
        QVERIFY(!batch.hasChanges());
        poem->setTitle(QStringLiteral("Danach"));
        batch.takeBack();
    }
    QVERIFY(!context.hasChanges());
    QCOMPARE(poem->title(), QStringLiteral("Gesichert"));
    // The category kept by the previous scope was written by the save in this scope, so takeBack
    // does not revert it.
    QCOMPARE(poem->category(), QStringLiteral("Behalten"));
}

void ManagedObjectContextTest::nestedScopes()
{
    PersistenceController controller(m_path);
    ManagedObjectContext& context = controller.container().viewContext();
    Poem* poem = context.insertNewPoem();
    poem->setTitle(QStringLiteral("Gedicht"));
    context.save();

    ManagedObjectContext::ChangeScope outer(context);
    poem->setCategory(QStringLiteral("Außen"));
    Poem* outerPoem = context.insertNewPoem();
    {
        // The inner scope ends without save or keep, so only its own edits are taken back. The
        // outer scope's category and insert survive.
        ManagedObjectContext::ChangeScope inner(context);
        poem->setCategory(QStringLiteral("Innen"));
        poem->setTitle(QStringLiteral("Innen"));
        context.insertNewPoem();
    }
    QCOMPARE(poem->category(), QStringLiteral("Außen"));
    QCOMPARE(poem->title(), QStringLiteral("Gedicht"));
    QCOMPARE(context.insertedObjects(), QList<Poem*>{outerPoem});

    // Taking back the outer scope also removes its inserted poem and restores the empty category
    // the poem was saved with.
    outer.takeBack();
    QVERIFY(!context.hasChanges());
    QVERIFY(!poem->category());
    QCOMPARE(context.fetch(Poem::fetchRequest()), QList<Poem*>{poem});
}

void ManagedObjectContextTest::archiveViewFollowsChanges_data()
{
    // Each change is made after the view was read, so that it is brought up to date from the
    // poems that changed; the view must be what a fetch and a count give.
    using Change = std::function<void(ManagedObjectContext&, const QList<Poem*>&)>;
    // The column holds a function that makes the change. It receives the six saved poems, of which
    // index 3 starts in the trash.
    QTest::addColumn<Change>("change");
    QTest::newRow("to the trash") << Change([](auto&, const auto& p) { p[1]->setDeletedAt(utc(2)); });
    QTest::newRow("back from the trash") << Change([](auto&, const auto& p) { p[3]->setDeletedAt(std::nullopt); });
    QTest::newRow("new poem") << Change([](auto& c, const auto&) { c.insertNewPoem()->setTitle(QStringLiteral("Neu")); });
    QTest::newRow("new poem straight to the trash")
        << Change([](auto& c, const auto&) { c.insertNewPoem()->setDeletedAt(utc(3)); });
    QTest::newRow("deleted") << Change([](auto& c, const auto& p) { c.deleteObject(p[2]); });
    QTest::newRow("deleted from the trash and saved") << Change([](auto& c, const auto& p) {
        c.deleteObject(p[3]);
        c.save();
    });
    QTest::newRow("deletion taken back") << Change([](auto& c, const auto& p) {
        c.deleteObject(p[0]);
        // Reading the view after the deletion makes it reflect that deletion, so the undo must
        // bring the poem back into it.
        c.archiveView();
        c.undoDeletion(p[0]);
    });
    QTest::newRow("rolled back") << Change([](auto& c, const auto& p) {
        p[0]->setDeletedAt(utc(4));
        c.deleteObject(p[2]);
        p[3]->setDeletedAt(std::nullopt);
        c.insertNewPoem();
        // The view is read with all four changes applied, and then rollback must undo each of them
        // in the view.
        c.archiveView();
        c.rollback();
    });
    QTest::newRow("refreshed to the saved values") << Change([](auto& c, const auto& p) {
        p[1]->setDeletedAt(utc(5));
        p[3]->setDeletedAt(std::nullopt);
        c.archiveView();
        // refresh goes back to the stored values: poem 1 leaves the trash again and poem 3 returns
        // to it.
        c.refresh(p[1]);
        c.refresh(p[3]);
    });
    QTest::newRow("scope taken back") << Change([](auto& c, const auto& p) {
        ManagedObjectContext::ChangeScope scope(c);
        p[1]->setDeletedAt(utc(5));
        c.insertNewPoem();
        c.archiveView();
        scope.takeBack();
    });
    QTest::newRow("many at once") << Change([](auto& c, const auto& p) {
        for (int i = 0; i < 40; ++i)
            c.insertNewPoem()->setDeletedAt(i % 2 ? std::optional<QDateTime>(utc(6)) : std::nullopt);
        p[4]->setDeletedAt(utc(6));
    });
}

void ManagedObjectContextTest::archiveViewFollowsChanges()
{
    QFETCH(std::function<void(ManagedObjectContext&, const QList<Poem*>&)>, change);
    PersistenceController controller(m_path);
    ManagedObjectContext& context = controller.container().viewContext();
    QList<Poem*> poems;
    for (int i = 0; i < 6; ++i) {
        Poem* poem = context.insertNewPoem();
        poem->setTitle(QStringLiteral("Gedicht %1").arg(i));
        if (i == 3)
            poem->setDeletedAt(utc(1));
        poems << poem;
    }
    context.save();
    const auto check = [&] {
        FetchRequest archive;
        // The archive is every poem without a deletion date. The trash is every poem with one.
        archive.predicate = [](const Poem& poem) { return !poem.deletedAt(); };
        FetchRequest trash;
        trash.predicate = [](const Poem& poem) { return poem.deletedAt().has_value(); };
        // Compared as lists, so the view must also keep the same order as the fetch.
        QCOMPARE(context.archiveView().archive, context.fetch(archive));
        QCOMPARE(context.archiveView().trashCount, context.count(trash));
    };
    check();
    change(context, poems);
    check();
}

void ManagedObjectContextTest::refusedTextWaitsInItsPoemUntilStored_data()
{
    QTest::addColumn<bool>("locked");
    QTest::newRow("a trigger refuses") << false;
    QTest::newRow("another program holds the lock") << true;
}

// The text written on the writer's thread is refused, and whoever handed it over is gone (the
// pane left): the context keeps it in its poem as a change to save, without waiting for the
// lock, and saves it once the store takes writes again.
void ManagedObjectContextTest::refusedTextWaitsInItsPoemUntilStored()
{
    QFETCH(bool, locked);
    PersistenceController controller(m_path);
    ManagedObjectContext& context = controller.container().viewContext();
    Poem* poem = context.insertNewPoem();
    poem->setText(QStringLiteral("Alt"));
    context.save();
    RawConnection raw(m_path);
    // BEGIN IMMEDIATE takes the write lock without releasing it. The trigger refuses the UPDATE a
    // save would run.
    raw.exec(locked ? QStringLiteral("BEGIN IMMEDIATE")
                    : QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Poem "
                                     "BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END"));

    // Counts how often the waiting changes reach the store once writes are possible again.
    QSignalSpy stored(&context, &ManagedObjectContext::pendingChangesStored);
    int answered = 0;
    auto* pane = new QObject;
    // Returns a factory for each text. The rich data is the plain text's UTF-8 bytes, so the CAST
    // in the final query reads the same text.
    const auto text = [](const QString& plain) { return [plain] { return PoemTextWriter::Text{plain, plain.toUtf8()}; }; };
    const auto done = [&](const ManagedObjectContext::TextWrite&, const std::function<void()>&) { ++answered; };
    QVERIFY(context.writeTextInBackground(poem, utc(2), text(QStringLiteral("Alt, n")), pane, done));
    QVERIFY(context.writeTextInBackground(poem, utc(3), text(QStringLiteral("Alt, neu")), pane, done));
    // Deleting the receiver before the writes finish must mean the completion callback is never
    // run, which the check below expects.
    delete pane;
    QElapsedTimer waited;
    waited.start();
    context.finishBackgroundWrites();
    // The store is still blocked, so finishing must not wait for the lock to clear.
    QVERIFY2(waited.elapsed() < 1500, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(answered, 0);
    // The second write supersedes the first, so the poem holds "Alt, neu" with the later date.
    QCOMPARE(poem->text(), std::optional(QStringLiteral("Alt, neu")));
    QCOMPARE(poem->updatedAt(), std::optional(utc(3)));
    QVERIFY(context.hasChanges());
    QVERIFY(context.isSavingUntilStored());
    // The file still holds the text from the first save.
    QCOMPARE(raw.rows(QStringLiteral("SELECT text FROM Poem")), QStringList{QStringLiteral("Alt")});

    raw.exec(locked ? QStringLiteral("COMMIT") : QStringLiteral("DROP TRIGGER refuse"));
    // QTRY_COMPARE keeps the event loop running until the context's retried save succeeds and
    // emits the signal once.
    QTRY_COMPARE(stored.count(), 1);
    QVERIFY(!context.hasChanges());
    QVERIFY(!context.isSavingUntilStored());
    QCOMPARE(raw.rows(QStringLiteral("SELECT text FROM Poem")), QStringList{QStringLiteral("Alt, neu")});
    QCOMPARE(raw.rows(QStringLiteral("SELECT CAST(richTextData AS TEXT) FROM Poem")), QStringList{QStringLiteral("Alt, neu")});
}

QTEST_GUILESS_MAIN(ManagedObjectContextTest)
#include "tst_ManagedObjectContext.moc"
