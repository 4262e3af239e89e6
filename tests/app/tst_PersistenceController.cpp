/*
 * Qt Test suite for the poem persistence layer. Before every test and data row, init gives a fresh
 * temporary directory and store path. Each test builds a PersistenceController on that path and
 * works through its view context: insert, fetch, save, rollback, refresh and delete. It then
 * checks the result both through the context and by reading the SQLite file directly with
 * RawConnection. The tests cover sorting and limits, attribute round trips, failed saves, object
 * ID URIs, schema migration, load errors, and the lock file that keeps a second controller off a
 * store in use.
 */
#include "app/L10n.h"
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "app/PoemPredicates.h"
#include "app/PoemStore.h"
#include "app/QuillSteadApp.h"
#include "app/StoreLockedError.h"
#include "support/RawConnection.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>

namespace {

// Marks a missing title in title lists, so an absent title never equals an empty one; the refresh
// test also expects RawConnection rows to show a NULL column with this symbol.
const QString kAbsent = QStringLiteral("∅");

// Looks up the localized text for a German source key, so expected error descriptions match
// whatever language L10n picks at run time.
QString l10n(const char* germanKey)
{
    return L10n::localized(QString::fromUtf8(germanKey));
}

// Keeps the order of the given list; a poem whose title is unset contributes kAbsent, while an
// empty title contributes an empty string.
QStringList titles(const QList<Poem*>& poems)
{
    QStringList out;
    for (const Poem* poem : poems)
        out << poem->title().value_or(kAbsent);
    return out;
}

// Only the day varies, in one fixed month and year, with noon as the default hour, so utc(3) is
// always later than utc(1) and ties are easy to build.
QDateTime utc(int day, int hour = 12)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, 0), Qt::UTC);
}

// Returns an empty array when the path cannot be opened for reading, so a before/after comparison
// still holds for a path that is not a readable file.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// QtTest runs each private slot as a test and calls init before each one and before each data row;
// a slot ending in _data supplies the rows for the slot of the same name.
class PersistenceControllerTest : public QObject {
    Q_OBJECT

private slots:
    // Replacing m_dir destroys the previous QTemporaryDir, which removes that directory and any
    // store left in it, so no test sees another test's file.
    void init();

    void firstStartCreatesAnEmptyStore();
    void fetchSeesPendingChanges();
    void sortOrders_data();
    void sortOrders();
    void saveAndReopenKeepsEveryAttribute();
    void failedSaveWritesNothingAndKeepsChangesPending();
    void rollbackDiscardsEveryPendingChange();
    void refreshDiscardsOnlyThatPoemsChanges();
    void existingObject();
    void objectIdUri_data();
    void objectIdUri();
    void olderSchemaIsMigrated();
    void loadFailure_data();
    void loadFailure();
    void secondControllerOnTheSameStoreIsRefused();
    void leftoverLockFile_data();
    void leftoverLockFile();
    void changeNotifications();

private:
    // Held through a pointer so init can swap in a new directory per test.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Only a path: the file does not exist until a controller or RawConnection opens it.
    QString m_path;
};

void PersistenceControllerTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("quillStead.sqlite"));
}

void PersistenceControllerTest::firstStartCreatesAnEmptyStore()
{
    // The default store must not exist before shared() is first called, which shows the first call
    // creates it under XDG_DATA_HOME, and repeated calls return the same instance.
    QVERIFY(!QFile::exists(PersistenceController::defaultStorePath()));
    PersistenceController& shared = PersistenceController::shared();
    QCOMPARE(&PersistenceController::shared(), &shared);
    QCOMPARE(shared.container().storePath(), PersistenceController::defaultStorePath());
    QVERIFY(PersistenceController::defaultStorePath().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    QVERIFY(QFile::exists(PersistenceController::defaultStorePath()));
    QCOMPARE(shared.container().viewContext().count(Poem::fetchRequest()), 0);

    {
        // Scoped so the controller closes, and gives up the store, before RawConnection reads the
        // file below.
        PersistenceController controller(m_path);
        ManagedObjectContext& context = controller.container().viewContext();
        // A poem with nothing set is a valid record of the archive.
        context.insertNewPoem();
        context.save();
        // A FetchRequest is {predicate, sort descriptors, limit}; an empty predicate matches every
        // poem and a limit of 0 returns all matches, as the sort rows with 0 show.
        QCOMPARE(context.count({PoemPredicates::inArchive(), {}, 0}), 1);
    }
    RawConnection raw(m_path);
    // The store is expected in WAL journal mode, with user_version stamped with the current schema
    // version.
    QCOMPARE(raw.rows(QStringLiteral("PRAGMA journal_mode")), QStringList{QStringLiteral("wal")});
    QCOMPARE(raw.rows(QStringLiteral("PRAGMA user_version")), QStringList{QString::number(PoemStore::currentVersion())});

    // The constructor taking true gives a store with no file path; saves still succeed and counts
    // see the saved poem.
    PersistenceController inMemory(true);
    QVERIFY(inMemory.container().storePath().isEmpty());
    inMemory.container().viewContext().insertNewPoem()->setTitle(QStringLiteral("Flüchtig"));
    inMemory.container().viewContext().save();
    QCOMPARE(inMemory.container().viewContext().count(Poem::fetchRequest()), 1);
}

void PersistenceControllerTest::fetchSeesPendingChanges()
{
    PersistenceController controller(m_path);
    ManagedObjectContext& context = controller.container().viewContext();
    for (const char* title : {"Stays", "Trashed", "Deleted", "Renamed"})
        context.insertNewPoem()->setTitle(QString::fromLatin1(title));
    context.save();
    // Sorted by title, stored[0] is Deleted, stored[1] Renamed, stored[2] Stays and stored[3]
    // Trashed; the indexes below rely on this order.
    const QList<Poem*> stored = context.fetch({{}, {SortDescriptor(QStringLiteral("title"))}, 0});
    QCOMPARE(titles(stored), (QStringList{"Deleted", "Renamed", "Stays", "Trashed"}));

    context.insertNewPoem()->setTitle(QStringLiteral("New"));
    // None of these edits is saved: Trashed gets a deletion date, Deleted is removed and Renamed
    // becomes Aardvark.
    stored[3]->setDeletedAt(utc(1));
    context.deleteObject(stored[0]);
    stored[1]->setTitle(QStringLiteral("Aardvark"));

    const FetchRequest archive{PoemPredicates::inArchive(), {SortDescriptor(QStringLiteral("title"))}, 0};
    // Fetch merges pending changes into the stored rows: the archive skips the trashed and the
    // deleted poem, includes the unsaved New, and sorts by the new title.
    QCOMPARE(titles(context.fetch(archive)), (QStringList{"Aardvark", "New", "Stays"}));
    QCOMPARE(context.count(archive), 3);
    QCOMPARE(titles(context.fetch({PoemPredicates::inTrash(), {}, 0})), QStringList{"Trashed"});
    // Four poems, not five: the pending deletion of Deleted is already left out, while the trashed
    // poem is still counted.
    QCOMPARE(context.count(Poem::fetchRequest()), 4);
}

void PersistenceControllerTest::sortOrders_data()
{
    // Each row gives sort descriptors, a limit, and the titles expected in order for the five rows
    // inserted by sortOrders.
    QTest::addColumn<QList<SortDescriptor>>("descriptors");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");
    const QString title = QStringLiteral("title");
    const QString updatedAt = QStringLiteral("updatedAt");
    // Title order puts the absent title first, compares digit runs by value so 2 precedes 10,
    // ignores case, and sorts Ä as A, so Äpfel comes before every Gedicht.
    QTest::newRow("title, numbers by value, case and umlauts folded")
        << QList<SortDescriptor>{{title}} << 0 << QStringList{kAbsent, "Äpfel", "gedicht 1", "Gedicht 2", "Gedicht 10"};
    QTest::newRow("title descending puts the absent title last")
        << QList<SortDescriptor>{{title, false}} << 0 << QStringList{"Gedicht 10", "Gedicht 2", "gedicht 1", "Äpfel", kAbsent};
    // Gedicht 10 and Äpfel share day 3 and keep their insertion order; then comes the untitled
    // poem on day 2, gedicht 1 on day 1, and last Gedicht 2, which has no date.
    QTest::newRow("date descending, ties keep row order, absent last")
        << QList<SortDescriptor>{{updatedAt, false}} << 0
        << QStringList{"Gedicht 10", "Äpfel", kAbsent, "gedicht 1", "Gedicht 2"};
    // In ascending order the missing date of Gedicht 2 sorts first; the day-3 tie between Gedicht
    // 10 and Äpfel again keeps insertion order.
    QTest::newRow("date ascending, absent first")
        << QList<SortDescriptor>{{updatedAt}} << 0 << QStringList{"Gedicht 2", "gedicht 1", kAbsent, "Gedicht 10", "Äpfel"};
    // Gedicht 2 has no category and comes first; a and B compare without case, so a (Äpfel,
    // gedicht 1) precedes B (untitled, Gedicht 10), each group ordered by title.
    QTest::newRow("category then title") << QList<SortDescriptor>{{QStringLiteral("category")}, {title}} << 0
                                         << QStringList{"Gedicht 2", "Äpfel", "gedicht 1", kAbsent, "Gedicht 10"};
    // True sorts before false when descending: the published untitled poem and Gedicht 10 come
    // first, then the three unpublished poems by title.
    QTest::newRow("flag descending then title") << QList<SortDescriptor>{{QStringLiteral("isPublished"), false}, {title}} << 0
                                                << QStringList{kAbsent, "Gedicht 10", "Äpfel", "gedicht 1", "Gedicht 2"};
    // The limit applies to the sorted result, so it keeps the first two titles of the title order,
    // not the first two inserted.
    QTest::newRow("limit after sorting") << QList<SortDescriptor>{{title}} << 2 << QStringList{kAbsent, "Äpfel"};
}

void PersistenceControllerTest::sortOrders()
{
    QFETCH(QList<SortDescriptor>, descriptors);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);

    PersistenceController controller(m_path);
    ManagedObjectContext& context = controller.container().viewContext();
    // Optional fields let a row leave title, category or date explicitly unset.
    struct Row {
        std::optional<QString> title;
        std::optional<QString> category;
        std::optional<QDateTime> updatedAt;
        bool published;
    };
    const QList<Row> rows{
        {QStringLiteral("Gedicht 10"), QStringLiteral("B"), utc(3), true},
        {QStringLiteral("Gedicht 2"), std::nullopt, std::nullopt, false},
        {QStringLiteral("gedicht 1"), QStringLiteral("a"), utc(1), false},
        {std::nullopt, QStringLiteral("B"), utc(2), true},
        {QStringLiteral("Äpfel"), QStringLiteral("a"), utc(3), false},
    };
    for (const Row& row : rows) {
        // The last poem stays a pending insertion: it must sort among the stored ones.
        if (&row == &rows.last())
            context.save();
        Poem* poem = context.insertNewPoem();
        poem->setTitle(row.title);
        poem->setCategory(row.category);
        poem->setUpdatedAt(row.updatedAt);
        poem->setIsPublished(row.published);
    }
    // Passes the data row's descriptors and limit straight into the request.
    QCOMPARE(titles(context.fetch({{}, descriptors, limit})), expected);
}

void PersistenceControllerTest::saveAndReopenKeepsEveryAttribute()
{
    // A 6 MiB random blob checks that large binary data survives the round trip byte for byte.
    QByteArray bigBlob(6 * 1024 * 1024, Qt::Uninitialized);
    for (char& c : bigBlob)
        c = char(QRandomGenerator::global()->generate());
    // Keyed by URI, so after reopening each poem is found again through ObjectID::fromUri, which
    // needs permanent IDs to stay valid across controllers.
    QMap<QString, QVariantMap> expected; // object URI -> attribute values
    {
        PersistenceController controller(m_path);
        ManagedObjectContext& context = controller.container().viewContext();

        Poem* full = context.insertNewPoem();
        full->setId(QUuid::createUuid());
        full->setTitle(QStringLiteral("Mondnacht 🌙 𝄞"));
        full->setTitleNormalized(QStringLiteral("mondnacht"));
        full->setText(QStringLiteral("Es war, als hätt’ der Himmel\n𝔡𝔦𝔢 𝔈𝔯𝔡𝔢 still geküsst 😊"));
        full->setValue(QStringLiteral("writerNotes"), QStringLiteral("Notiz mit 𠜎"));
        full->setCategory(QStringLiteral("Liebe"));
        full->setExternalId(QStringLiteral("ext-42"));
        full->setRichTextData(bigBlob);
        // A far past date with millisecond precision.
        full->setDate(QDateTime(QDate(1799, 12, 31), QTime(23, 59, 58, 999), Qt::UTC));
        // Stored with a one-hour offset; after reopening it must read back as UTC at the same
        // instant, 08:15:30.123+01:00 becoming 07:15:30.123Z.
        full->setCreatedAt(QDateTime(QDate(2024, 2, 29), QTime(8, 15, 30, 123), Qt::OffsetFromUTC, 3600));
        full->setUpdatedAt(QDateTime::currentDateTimeUtc());
        full->setDeletedAt(QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0, 1), Qt::UTC));
        full->setIsPublished(true);
        full->setInPodcast(true);

        context.insertNewPoem(); // everything absent

        Poem* empty = context.insertNewPoem(); // present but empty
        // A null QUuid still counts as a set id; the check after reopening uses exactly that to
        // tell this poem from the all-absent one.
        empty->setId(QUuid());
        for (const char* name : {"title", "titleNormalized", "text", "writerNotes", "category", "externalId"})
            empty->setValue(QString::fromLatin1(name), QString());
        empty->setRichTextData(QByteArray());

        context.save();
        // Values are taken after save, so the expectation is what the context holds once saved,
        // not what the setters were given.
        for (const Poem* poem : context.fetch(Poem::fetchRequest())) {
            QVariantMap values;
            for (Poem::Attribute attribute : Poem::allAttributes())
                values.insert(Poem::attributeName(attribute), poem->value(Poem::attributeName(attribute)));
            expected.insert(poem->objectID().uriRepresentation(), values);
        }
        QCOMPARE(expected.size(), 3);
    }

    PersistenceController reopened(m_path);
    ManagedObjectContext& context = reopened.container().viewContext();
    QCOMPARE(context.count(Poem::fetchRequest()), 3);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const Poem* poem = context.existingObject(ObjectID::fromUri(it.key()));
        for (auto value = it->cbegin(); value != it->cend(); ++value) {
            const QVariant stored = poem->value(value.key());
            // Comparing validity as well keeps an absent value, an invalid QVariant, from ever
            // matching an empty present one.
            QVERIFY2(stored.isValid() == value->isValid() && stored == *value,
                     qPrintable(value.key() + QStringLiteral(" of ") + it.key()));
        }
    }
    // Only the full poem is published, so sorting by isPublished descending puts it at index 0;
    // the other two are told apart by their id.
    const QList<Poem*> poems = context.fetch({{}, {SortDescriptor(QStringLiteral("isPublished"), false)}, 0});
    QCOMPARE(poems[0]->richTextData(), std::optional<QByteArray>(bigBlob));
    QCOMPARE(poems[0]->createdAt()->toMSecsSinceEpoch(),
             QDateTime(QDate(2024, 2, 29), QTime(7, 15, 30, 123), Qt::UTC).toMSecsSinceEpoch());
    QCOMPARE(poems[0]->createdAt()->timeSpec(), Qt::UTC);
    const Poem* empty = poems[1]->id() ? poems[1] : poems[2];
    const Poem* absent = poems[1]->id() ? poems[2] : poems[1];
    QVERIFY(empty->title().has_value() && empty->title()->isEmpty());
    QVERIFY(empty->richTextData().has_value() && empty->richTextData()->isEmpty());
    // An unset isPublished reads as false.
    QVERIFY(!absent->title() && !absent->richTextData() && !absent->date() && !absent->isPublished());
}

void PersistenceControllerTest::failedSaveWritesNothingAndKeepsChangesPending()
{
    PersistenceController controller(m_path);
    ManagedObjectContext& context = controller.container().viewContext();
    for (const char* title : {"Kept", "Doomed"})
        context.insertNewPoem()->setTitle(QString::fromLatin1(title));
    context.save();
    // Title order makes stored[0] Doomed and stored[1] Kept.
    const QList<Poem*> stored = context.fetch({{}, {SortDescriptor(QStringLiteral("title"))}, 0});
    Poem* doomed = stored[0];
    Poem* kept = stored[1];

    Poem* added = context.insertNewPoem();
    added->setTitle(QStringLiteral("Added"));
    added->setRichTextData(QByteArray(100000, 'r'));
    // Kept to prove a failed save leaves the temporary ID in place.
    const ObjectID temporaryID = added->objectID();
    kept->setTitle(QStringLiteral("Kept, renamed"));
    kept->setRichTextData(QByteArrayLiteral("{\\rtf1}"));
    context.deleteObject(doomed);

    RawConnection raw(m_path);
    // hex() makes the blob column comparable as text in the dump.
    const QString dump = QStringLiteral("SELECT pk, title, hex(richTextData) FROM Poem ORDER BY pk");
    const QStringList before = raw.rows(dump);
    // Deletions are written last: inserts and updates have run when the database refuses.
    raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Poem "
                            "BEGIN SELECT RAISE(ABORT, 'Löschen verweigert'); END"));
    // Counts didSave emissions, which must stay at zero while the save fails.
    QSignalSpy saved(&context, &ManagedObjectContext::didSave);

    try {
        context.save();
        QFAIL("the save should fail");
    } catch (const quill::Error& error) {
        // The error description carries the database's own message raised by the trigger.
        QVERIFY2(error.description().contains(QStringLiteral("Löschen verweigert")), error.what());
    }
    QCOMPARE(saved.count(), 0);
    // The dump is unchanged although inserts and updates ran before the delete failed: the whole
    // save runs in one transaction that is rolled back.
    QCOMPARE(raw.rows(dump), before);
    // sqlite_sequence holds the highest AUTOINCREMENT key used; after two saved rows it is 2, and
    // the rolled-back insert must not leave a higher value behind.
    QCOMPARE(raw.rows(QStringLiteral("SELECT count(*) FROM sqlite_sequence WHERE seq > 2")), QStringList{"0"});
    // All three pending changes survive the failure: the insertion, the update and the deletion.
    QVERIFY(context.hasChanges());
    QVERIFY(added->isInserted());
    QCOMPARE(added->objectID(), temporaryID);
    QVERIFY(doomed->isDeleted());
    QCOMPARE(kept->title(), QStringLiteral("Kept, renamed"));
    QCOMPARE(kept->richTextData(), QByteArrayLiteral("{\\rtf1}"));

    // Once the obstacle is gone, the same pending changes save.
    raw.exec(QStringLiteral("DROP TRIGGER refuse"));
    context.save();
    QCOMPARE(saved.count(), 1);
    QVERIFY(!context.hasChanges());
    // Only a successful save turns the temporary ID into a permanent one.
    QVERIFY(!added->objectID().isTemporaryID());
    // Doomed is gone, Kept holds its 7-byte RTF value, and Added holds 100000 bytes.
    QCOMPARE(raw.rows(QStringLiteral("SELECT title, length(richTextData) FROM Poem ORDER BY pk")),
             (QStringList{QStringLiteral("Kept, renamed|7"), QStringLiteral("Added|100000")}));
}

void PersistenceControllerTest::rollbackDiscardsEveryPendingChange()
{
    PersistenceController controller(m_path);
    ManagedObjectContext& context = controller.container().viewContext();
    Poem* changed = context.insertNewPoem();
    changed->setTitle(QStringLiteral("Original"));
    changed->setRichTextData(QByteArrayLiteral("saved bytes"));
    Poem* deleted = context.insertNewPoem();
    deleted->setTitle(QStringLiteral("Deleted"));
    context.save();

    changed->setTitle(QStringLiteral("Changed"));
    changed->setDeletedAt(utc(5));
    changed->setRichTextData(std::nullopt);
    context.deleteObject(deleted);
    Poem* inserted = context.insertNewPoem();
    inserted->setTitle(QStringLiteral("Inserted"));
    // Created after the edits, so it counts only what rollback emits: one changed signal, although
    // three attributes revert.
    QSignalSpy changedSignal(changed, &Poem::changed);

    context.rollback();

    QVERIFY(!context.hasChanges());
    QCOMPARE(changedSignal.count(), 1);
    QCOMPARE(changed->title(), QStringLiteral("Original"));
    QVERIFY(!changed->deletedAt());
    QCOMPARE(changed->richTextData(), QByteArrayLiteral("saved bytes"));
    QVERIFY(!deleted->isDeleted());
    // The unsaved insertion is detached from the context by rollback.
    QCOMPARE(inserted->managedObjectContext(), nullptr);
    QCOMPARE(titles(context.fetch({PoemPredicates::inArchive(), {SortDescriptor(QStringLiteral("title"))}, 0})),
             (QStringList{"Deleted", "Original"}));
    // Its temporary ID no longer resolves in the context.
    QVERIFY_THROWS_EXCEPTION(quill::Error, context.existingObject(inserted->objectID()));
    // After rollback nothing is pending, so the save leaves the two rows in the table.
    context.save();
    QCOMPARE(RawConnection(m_path).rows(QStringLiteral("SELECT count(*) FROM Poem")), QStringList{"2"});
}

void PersistenceControllerTest::refreshDiscardsOnlyThatPoemsChanges()
{
    PersistenceController controller(m_path);
    ManagedObjectContext& context = controller.container().viewContext();
    Poem* a = context.insertNewPoem();
    a->setTitle(QStringLiteral("A"));
    Poem* b = context.insertNewPoem();
    b->setTitle(QStringLiteral("B"));
    context.save();

    a->setTitle(QStringLiteral("A changed"));
    a->setRichTextData(QByteArrayLiteral("new"));
    b->setTitle(QStringLiteral("B changed"));
    // Refreshes only a; b keeps its pending edit.
    context.refresh(a);

    QCOMPARE(a->title(), QStringLiteral("A"));
    // richTextData was never saved for a, so refresh brings back the absent value, not the unsaved
    // bytes.
    QVERIFY(!a->richTextData());
    QVERIFY(!a->hasChanges());
    QCOMPARE(context.updatedObjects(), QList<Poem*>{b});
    context.save();
    // Rows read as title|richTextData, with a NULL column shown as kAbsent.
    QCOMPARE(RawConnection(m_path).rows(QStringLiteral("SELECT title, richTextData FROM Poem ORDER BY pk")),
             (QStringList{QStringLiteral("A|") + kAbsent, QStringLiteral("B changed|") + kAbsent}));
}

void PersistenceControllerTest::existingObject()
{
    PersistenceController controller(m_path);
    ManagedObjectContext& context = controller.container().viewContext();
    Poem* poem = context.insertNewPoem();
    const ObjectID temporaryID = poem->objectID();
    // A temporary ID resolves before the first save.
    QCOMPARE(context.existingObject(temporaryID), poem);
    context.save();
    const ObjectID permanentID = poem->objectID();
    QCOMPARE(context.existingObject(permanentID), poem);
    // After save the old temporary ID still resolves to the same poem, next to the permanent one.
    QCOMPARE(context.existingObject(temporaryID), poem);

    context.deleteObject(poem);
    // A pending deletion already hides the poem from existingObject.
    QVERIFY_THROWS_EXCEPTION(quill::Error, context.existingObject(permanentID));
    context.rollback();
    QCOMPARE(context.existingObject(permanentID), poem);
    context.deleteObject(poem);
    context.save();
    // A saved deletion detaches the poem, after which neither of its IDs resolves.
    QCOMPARE(poem->managedObjectContext(), nullptr);
    QVERIFY_THROWS_EXCEPTION(quill::Error, context.existingObject(permanentID));
    QVERIFY_THROWS_EXCEPTION(quill::Error, context.existingObject(temporaryID));

    // The row of a deleted record is never given to a new one.
    Poem* next = context.insertNewPoem();
    context.save();
    // Row numbers grow, so the new poem's row is above the deleted one's.
    QVERIFY(next->objectID().row() > permanentID.row());

    // The same row under another store UUID is refused, so the store identity is part of the
    // lookup.
    const ObjectID otherStore = ObjectID::permanent(QUuid::createUuid(), next->objectID().row());
    QVERIFY_THROWS_EXCEPTION(quill::Error, context.existingObject(otherStore));
    // A default-constructed ObjectID is refused as well.
    QVERIFY_THROWS_EXCEPTION(quill::Error, context.existingObject(ObjectID()));
}

void PersistenceControllerTest::objectIdUri_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<bool>("valid");
    // The scheme is followed by the store UUID as host, then the entity and p plus the row number;
    // a temporary ID has an empty host and t plus a UUID.
    QTest::newRow("permanent") << "x-coredata://0F8C4C71-4B5E-4B44-9D1B-3C2A8E0D5F11/Poem/p42" << true;
    QTest::newRow("temporary") << "x-coredata:///Poem/tB1E1B2C3-0A0B-4C0D-8E0F-101112131415" << true;
    QTest::newRow("other scheme") << "https://0F8C4C71-4B5E-4B44-9D1B-3C2A8E0D5F11/Poem/p42" << false;
    QTest::newRow("other entity") << "x-coredata://0F8C4C71-4B5E-4B44-9D1B-3C2A8E0D5F11/Note/p42" << false;
    QTest::newRow("row not a number") << "x-coredata://0F8C4C71-4B5E-4B44-9D1B-3C2A8E0D5F11/Poem/p4x" << false;
    // Rows start at 1, so p0 names no record.
    QTest::newRow("row zero") << "x-coredata://0F8C4C71-4B5E-4B44-9D1B-3C2A8E0D5F11/Poem/p0" << false;
    QTest::newRow("no store") << "x-coredata:///Poem/p42" << false;
    QTest::newRow("store not a UUID") << "x-coredata://store/Poem/p42" << false;
    QTest::newRow("temporary with store")
        << "x-coredata://0F8C4C71-4B5E-4B44-9D1B-3C2A8E0D5F11/Poem/tB1E1B2C3-0A0B-4C0D-8E0F-101112131415" << false;
    QTest::newRow("empty") << "" << false;
}

void PersistenceControllerTest::objectIdUri()
{
    QFETCH(QString, uri);
    QFETCH(bool, valid);
    const ObjectID id = ObjectID::fromUri(uri);
    // fromUri signals an unparsable URI by returning a null ID, not by throwing.
    QCOMPARE(!id.isNull(), valid);
    if (valid) {
        // A valid URI must come back as the very same text, including its uppercase UUIDs.
        QCOMPARE(id.uriRepresentation(), uri);
        QCOMPARE(ObjectID::fromUri(id.uriRepresentation()), id);
        QCOMPARE(qHash(ObjectID::fromUri(uri)), qHash(id));
    }
}

void PersistenceControllerTest::olderSchemaIsMigrated()
{
    QString uri;
    {
        PersistenceController controller(m_path);
        Poem* poem = controller.container().viewContext().insertNewPoem();
        poem->setTitle(QStringLiteral("Aus Version 1"));
        controller.container().viewContext().save();
        uri = poem->objectID().uriRepresentation();
    }
    // Builds a migration that raises the store to version and runs one SQL statement, turning a
    // database error into quill::Error.
    const auto step = [](int version, const QString& sql) {
        return PoemStore::Migration{version, [sql](QSqlDatabase& db) {
                                        QSqlQuery query(db);
                                        if (!query.exec(sql))
                                            throw quill::Error(query.lastError().databaseText());
                                    }};
    };

    // A step that fails leaves the store at its version, data untouched.
    QList<PoemStore::Migration> broken = PoemStore::migrations();
    // Step 2 is valid; step 3 names a missing table and must fail.
    broken << step(2, QStringLiteral("ALTER TABLE Poem ADD COLUMN mood TEXT"))
           << step(3, QStringLiteral("ALTER TABLE NoSuchTable ADD COLUMN x TEXT"));
    try {
        // Opening a PoemStore runs every step whose version is above the file's user_version.
        PoemStore store(m_path, broken);
        QFAIL("the broken step should stop the opening");
    } catch (const StoreLoadError& error) {
        // The description is the localized text; reason carries the database's message.
        QCOMPARE(error.description(), l10n("Die Gedichtablage konnte nicht aktualisiert werden."));
        QVERIFY2(error.reason().contains(QStringLiteral("NoSuchTable")), qPrintable(error.reason()));
    }
    // Steps up to the failing one are kept; each runs in its own transaction.
    QCOMPARE(RawConnection(m_path).rows(QStringLiteral("PRAGMA user_version")), QStringList{"2"});

    // The file is now at version 2, so only the new step 3 runs; re-running step 2 would fail on
    // the existing mood column.
    QList<PoemStore::Migration> upgraded = PoemStore::migrations();
    upgraded << step(2, QStringLiteral("ALTER TABLE Poem ADD COLUMN mood TEXT"))
             << step(3, QStringLiteral("UPDATE Poem SET mood = 'still'"));
    {
        PoemStore store(m_path, upgraded);
        QCOMPARE(store.schemaVersion(), 3);
        QStringList read;
        // The callback gets each record's key and its values; only titles are collected.
        store.readRecords([&](qint64, PoemValues&& values) { read << values.title.value_or(kAbsent); });
        QCOMPARE(read, QStringList{"Aus Version 1"});
    }
    QCOMPARE(RawConnection(m_path).rows(QStringLiteral("SELECT title, mood FROM Poem")), QStringList{"Aus Version 1|still"});

    // This program does not open a store of a later version.
    QVERIFY_THROWS_EXCEPTION(StoreLoadError, PersistenceController{m_path});
}

void PersistenceControllerTest::loadFailure_data()
{
    // damage picks how the file at m_path is spoiled; reason must appear within error.reason().
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("reason");
    const QString openFailed = l10n("Die Gedichtablage konnte nicht geöffnet werden.");
    QTest::newRow("not SQLite") << "text" << openFailed << "file is not a database";
    QTest::newRow("damaged pages") << "pages" << openFailed << "malformed";
    QTest::newRow("foreign SQLite") << "foreign" << l10n("Die Datei ist keine Gedichtablage von quillStead.") << "unknown tables";
    QTest::newRow("foreign SQLite with a schema version")
        << "foreign-versioned" << l10n("Die Datei ist keine Gedichtablage von quillStead.") << "Metadata";
    QTest::newRow("newer version") << "future" << l10n("Die Gedichtablage stammt von einer neueren Version von quillStead.")
                                   << "schema version 99";
    // A folder at the store path.
    QTest::newRow("folder in the way") << "folder" << openFailed << "no read and write access";
}

void PersistenceControllerTest::loadFailure()
{
    QFETCH(QString, damage);
    QFETCH(QString, description);
    QFETCH(QString, reason);

    // 300 copies of one sentence give a file with no SQLite header.
    if (damage == u"text") {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("Gedichte, keine Datenbank. ").repeated(300));
    } else if (damage == u"folder") {
        QVERIFY(QDir().mkpath(m_path));
    } else if (damage.startsWith(u"foreign")) {
        // A real SQLite file with a table the store does not know; the versioned variant also sets
        // user_version 1, which must still not pass as a poem store.
        RawConnection raw(m_path);
        raw.exec(QStringLiteral("CREATE TABLE notes (body TEXT)"));
        if (damage == u"foreign-versioned")
            raw.exec(QStringLiteral("PRAGMA user_version = 1"));
    } else {
        {
            PersistenceController controller(m_path);
            // 400 poems of 1000 characters grow the file beyond 40 pages of 4096 bytes, as checked
            // below.
            for (int i = 0; i < 400; ++i)
                controller.container().viewContext().insertNewPoem()->setText(QString(1000, QChar(u'a' + i % 26)));
            controller.container().viewContext().save();
        }
        if (damage == u"future") {
            RawConnection(m_path).exec(QStringLiteral("PRAGMA user_version = 99"));
        } else {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.size() > 40 * 4096);
            // Overwrites ten pages from page 20 with one byte value, leaving the header intact so
            // the file still opens as SQLite but its inner pages are malformed.
            file.seek(20 * 4096);
            file.write(QByteArray(10 * 4096, '\x5a'));
        }
    }
    // Snapshot that proves a failed load writes nothing to the file.
    const QByteArray bytesBefore = fileBytes(m_path);

    try {
        PersistenceController controller(m_path);
        QFAIL("the store should not load");
    } catch (const StoreLoadError& error) {
        QCOMPARE(error.description(), description);
        QVERIFY2(error.reason().contains(reason), qPrintable(error.reason()));
        QVERIFY(error.details().contains(m_path));
        // The message shown to the user is the fixed prefix, the description, a comma and the
        // details.
        QCOMPARE(QuillSteadApp::loadFailureMessage(error),
                 QStringLiteral("Core Data load failed: ") + description + QStringLiteral(", ") + error.details());
    }
    // Nothing was written over the file, and its lock was given back.
    QCOMPARE(fileBytes(m_path), bytesBefore);
    // A failed load must also remove the lock file it created.
    QVERIFY(!QFile::exists(m_path + QStringLiteral(".lock")));
}

void PersistenceControllerTest::secondControllerOnTheSameStoreIsRefused()
{
    // The first controller holds the store's lock for as long as it lives.
    auto first = std::make_unique<PersistenceController>(m_path);
    try {
        PersistenceController second(m_path);
        QFAIL("the store is locked");
    } catch (const StoreLockedError& error) {
        QCOMPARE(error.description(), l10n("quillStead läuft bereits."));
        QCOMPARE(error.storePath(), m_path);
    }
    // Destroying the first controller releases the lock, so a third one opens.
    first.reset();
    PersistenceController third(m_path);
    QCOMPARE(third.container().viewContext().count(Poem::fetchRequest()), 0);
}

void PersistenceControllerTest::leftoverLockFile_data()
{
    // content and ageSeconds shape the leftover lock file; held keeps it flock-ed, as a live owner
    // would; opens is the expected outcome.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("opens");
    // What a crashed program leaves behind, also in a home folder restored on a new machine
    // (the owner's process cannot be looked up there), or after a power cut (empty).
    const QByteArray otherMachine("4242\nquillStead\nalter-rechner\n0123456789abcdef\nboot\n");
    // An hour-old file that nobody holds is taken over.
    QTest::newRow("owner on another machine, gone") << otherMachine << 3600 << false << true;
    QTest::newRow("empty, owner gone") << QByteArray() << 3600 << false << true;
    QTest::newRow("owner on another machine, still holding it") << otherMachine << 3600 << true << false;
    // An empty file with a fresh modification time is treated as another program still writing it,
    // and refused.
    QTest::newRow("empty, just being written") << QByteArray() << 0 << false << false;
}

void PersistenceControllerTest::leftoverLockFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, ageSeconds);
    QFETCH(bool, held);
    QFETCH(bool, opens);

    const QString lockPath = m_path + QStringLiteral(".lock");
    {
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(content);
        lock.close();
        // The content is written and closed before the time is set, so no later write moves the
        // modification time.
        QVERIFY(lock.open(QIODevice::ReadWrite));
        QVERIFY(lock.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }
    // A running owner keeps the lock file locked.
    const int holder = held ? ::open(QFile::encodeName(lockPath).constData(), O_RDWR) : -1;
    if (held)
        QVERIFY(holder >= 0 && ::flock(holder, LOCK_EX | LOCK_NB) == 0);

    bool opened = false;
    try {
        // Scoped inside try, so the controller is gone before the lock file is checked below.
        PersistenceController controller(m_path);
        opened = true;
    } catch (const StoreLockedError& error) {
        QCOMPARE(error.description(), l10n("quillStead läuft bereits."));
    }
    // Closing the descriptor releases its flock.
    if (holder >= 0)
        ::close(holder);
    QCOMPARE(opened, opens);
    // A controller that opened removes its lock file when destroyed; a refused one leaves the
    // existing file in place.
    QCOMPARE(QFile::exists(lockPath), !opens);
}

void PersistenceControllerTest::changeNotifications()
{
    PersistenceController controller(m_path);
    ManagedObjectContext& context = controller.container().viewContext();
    QSignalSpy didChange(&context, &ManagedObjectContext::objectsDidChange);
    QSignalSpy didSave(&context, &ManagedObjectContext::didSave);

    Poem* poem = context.insertNewPoem();
    QSignalSpy poemChanged(poem, &Poem::changed);
    // Two real changes emit changed twice; setting the same text again emits nothing.
    poem->setTitle(QStringLiteral("Eins"));
    poem->setText(QStringLiteral("Zwei"));
    poem->setText(QStringLiteral("Zwei")); // the same value is no change
    QCOMPARE(poemChanged.count(), 2);
    // objectsDidChange is delivered later from the event loop, and the two edits arrive as one
    // notification.
    QVERIFY(didChange.wait());
    QCOMPARE(didChange.count(), 1);

    context.save();
    // didSave is emitted synchronously by save.
    QCOMPARE(didSave.count(), 1);
    // processPendingChanges delivers the notification for the save at once; a second call with
    // nothing pending emits nothing.
    context.processPendingChanges();
    QCOMPARE(didChange.count(), 2);
    context.processPendingChanges();
    QCOMPARE(didChange.count(), 2);

    context.deleteObject(poem);
    context.rollback();
    // A deletion undone by rollback in the same pass still yields a single notification.
    QVERIFY(didChange.wait());
    QCOMPARE(didChange.count(), 3);
}

QTEST_GUILESS_MAIN(PersistenceControllerTest)
#include "tst_PersistenceController.moc"
