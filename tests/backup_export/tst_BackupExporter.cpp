/*
 * Qt Test cases for the backup exporter: how a poem is keyed and compared, how a restore preview
 * counts each case, how restores in both modes change a store and take themselves back on failure,
 * how backups and safety backups are written and named, and how rich text stays tied to the file
 * it was read from. Fixtures are built as PoemBackup values by the helpers in the anonymous
 * namespace and inserted verbatim into a fresh store. They are then checked through the context,
 * through the written JSON, or with a raw SQL connection to the store file. Several tests write
 * into the shared application folder, so the last test clears it before counting files.
 */
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "backup_export/BackupCodec.h"
#include "backup_export/BackupExporter.h"
#include "platform/ApplicationFolder.h"
#include "platform/Error.h"
#include "support/BusyWorkerPool.h"
#include "support/RawConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace BackupExporter;

namespace {

// Reads an ISO 8601 string without a zone and marks that same wall-clock time as UTC; setTimeSpec
// keeps the date and time fields and changes only their spec, so "2024-01-01T10:00:00" stays 10:00
// UTC whatever the machine's zone.
QDateTime utc(const char* iso)
{
    QDateTime d = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    d.setTimeSpec(Qt::UTC);
    return d;
}

QUuid uuid(int n)
{
    // Pads n with zeros to the twelve-digit last group, so uuid(7) gives
    // 00000000-0000-4000-8000-000000000007, the text the matchKeys rows expect after "id:".
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Every poem gets the same creation and change times and an object URI, so two calls with the same
// id, title and text compare equal; a nullopt title also leaves the title key absent.
PoemBackup poem(std::optional<QUuid> id, std::optional<QString> title, std::optional<QString> text = QStringLiteral("Text"))
{
    PoemBackup p;
    p.id = id;
    p.objectURI = QStringLiteral("x-coredata://S/Poem/p1");
    p.title = title;
    p.titleNormalized = title ? std::optional<QString>(title->toLower()) : std::nullopt;
    p.text = text;
    p.createdAt = utc("2024-01-01T10:00:00");
    p.updatedAt = utc("2024-02-01T10:00:00");
    return p;
}

// Stores the values exactly as given (unlike PoemBackup::apply, which fills in id and updatedAt).
Poem* insert(ManagedObjectContext& context, const PoemBackup& v)
{
    Poem* p = context.insertNewPoem();
    p->setId(v.id);
    p->setTitle(v.title);
    p->setTitleNormalized(v.titleNormalized);
    p->setCategory(v.category);
    p->setDate(v.date);
    p->setText(v.text);
    p->setRichTextData(v.richTextData.bytes());
    p->setWriterNotes(v.writerNotes);
    p->setExternalId(v.externalId);
    p->setInPodcast(v.inPodcast);
    p->setIsPublished(v.isPublished);
    p->setCreatedAt(v.createdAt);
    p->setUpdatedAt(v.updatedAt);
    p->setDeletedAt(v.deletedAt);
    return p;
}

// A store in a file of its own, which the test can also open directly.
struct StoreOnDisk {
    QTemporaryDir dir;
    // Members initialise in declaration order: the directory exists before the path is taken from
    // it, and the controller opens that path before the view context is taken from it.
    QString path = dir.filePath(QStringLiteral("store.sqlite"));
    PersistenceController controller{path};
    ManagedObjectContext& context = controller.container().viewContext();
};

// The default export time of 2024-03-01 lies after every change time the poem helper sets, so
// previews built with it are not older than local data.
Backup backupOf(const QList<PoemBackup>& poems, const QDateTime& exportedAt = utc("2024-03-01T00:00:00"))
{
    Backup b;
    b.app = QStringLiteral("quillStead");
    b.schemaVersion = 3;
    b.exportedAt = exportedAt;
    b.poemCount = poems.size();
    b.poems = poems;
    return b;
}

QList<Poem*> allPoems(ManagedObjectContext& context)
{
    return context.fetch(Poem::fetchRequest());
}

// Linear scan over all poems; returning null lets tests assert that a restore left no poem with
// that id behind.
Poem* poemWithId(ManagedObjectContext& context, const QUuid& id)
{
    for (Poem* p : allPoems(context)) {
        if (p->id() == id)
            return p;
    }
    return nullptr;
}

// All preview tallies in one comparable value, in the order local, identical, create, update,
// local-only, deleted in the backup, deleted locally, and whether the backup is older, so one
// QCOMPARE checks them together.
struct Counts {
    int local, identical, create, update, localOnly, backupDeleted, localDeleted;
    bool older;
    // The defaulted equality compares every member in declaration order.
    friend bool operator==(const Counts&, const Counts&) = default;
};

Counts counts(const Preview& p)
{
    return {p.localCount,     p.identicalCount,     p.createCount,       p.updateCount,
            p.localOnlyCount, p.backupDeletedCount, p.localDeletedCount, p.isOlderThanLocalData};
}

// QCOMPARE prints a mismatching Counts through this overload and frees the returned string with
// delete[], which is why it is copied with qstrdup.
char* toString(const Counts& c)
{
    return qstrdup(qPrintable(
        QStringLiteral("local %1 identical %2 create %3 update %4 localOnly %5 backupDeleted %6 localDeleted %7 older %8")
            .arg(c.local)
            .arg(c.identical)
            .arg(c.create)
            .arg(c.update)
            .arg(c.localOnly)
            .arg(c.backupDeleted)
            .arg(c.localDeleted)
            .arg(c.older)));
}

} // namespace

class BackupExporterTest : public QObject {
    Q_OBJECT
private slots:
    void matchKeys_data();
    void matchKeys();
    void comparison_data();
    void comparison();
    void previewCountsEveryCase();
    void previewAgeAgainstTheLatestLocalChange_data();
    void previewAgeAgainstTheLatestLocalChange();
    void restoreModes_data();
    void restoreModes();
    void fixtureRestoresAndOurBackupOfItReadsBackEqual();
    void restoreSavesPendingChangesAndTakesItselfBackOnFailure();
    void restoreFailingHalfwayTakesBackItsChanges();
    void writeBackupCarriesTheStoredValues();
    void restoreFromAFileChangedSinceThePreview_data();
    void restoreFromAFileChangedSinceThePreview();
    void fileIsUnmappedOnceThePreviewIsDropped();
    void cleanedPrefix_data();
    void cleanedPrefix();
    void safetyBackupsNeverReplaceEachOther();
    void snapshotIsListedWhereItIsWritten();
    void safetyBackupHoldsTheArchiveAsItIsAnswered_data();
    void safetyBackupHoldsTheArchiveAsItIsAnswered();
};

void BackupExporterTest::matchKeys_data()
{
    QTest::addColumn<PoemBackup>("poem");
    QTest::addColumn<QString>("key"); // empty: none
    PoemBackup p = poem(uuid(7), QStringLiteral("Titel"));
    // With an id present the key comes from the id, whatever the title says.
    QTest::newRow("id wins, upper case") << p << "id:00000000-0000-4000-8000-000000000007";
    p = poem(std::nullopt, QStringLiteral("Egal"));
    // Without an id the stored title key is used, trimmed at both ends but with its case kept.
    p.titleNormalized = QStringLiteral("  Herbst Lied \n");
    QTest::newRow("stored title key, trimmed, case kept") << p << "title:Herbst Lied";
    // A title key of only whitespace counts as missing, and the title itself is then trimmed and
    // lower-cased, umlaut and ß included.
    p.titleNormalized = QStringLiteral(" \t ");
    p.title = QStringLiteral("  Über DEN Fluß  ");
    QTest::newRow("blank title key: lower-cased title") << p << "title:über den fluß";
    p.titleNormalized.reset();
    QTest::newRow("absent title key: lower-cased title") << p << "title:über den fluß";
    // U+2003 is a Unicode space, so this title is blank as well and there is no key at all.
    p.title = QStringLiteral("\u2003\n");
    QTest::newRow("blank title and key: none") << p << "";
    p.title.reset();
    QTest::newRow("nothing: none") << p << "";
}

void BackupExporterTest::matchKeys()
{
    QFETCH(PoemBackup, poem);
    QFETCH(QString, key);
    // An absent key reads as an empty string, which is what the last two rows give in their key
    // column.
    QCOMPARE(matchKey(poem).value_or(QString()), key);
}

void BackupExporterTest::comparison_data()
{
    QTest::addColumn<PoemBackup>("other");
    QTest::addColumn<bool>("matches");
    // Each row changes one field of the base poem; comparison() checks the answer both ways round
    // and against a stored copy.
    const PoemBackup base = poem(uuid(1), QStringLiteral("Titel"));
    PoemBackup p = base;
    p.objectURI = QStringLiteral("elsewhere");
    QTest::newRow("objectURI takes no part") << p << true;
    p = base;
    // Change times less than a second apart still match, while a full second apart (set from the
    // base, not from the row before) does not.
    p.updatedAt = p.updatedAt->addMSecs(999);
    QTest::newRow("999 ms apart") << p << true;
    p.updatedAt = base.updatedAt->addMSecs(-1000);
    QTest::newRow("one second apart") << p << false;
    p = base;
    p.date = utc("2020-01-01T00:00:00");
    // A date on one side and none on the other is a difference, not a field that is skipped.
    QTest::newRow("date present on one side") << p << false;
    p = base;
    // The decomposed form, e followed by a combining acute accent; comparison() gives the base the
    // precomposed form for this row, so only a comparison by canonical equivalence makes them
    // match.
    p.title = QStringLiteral("Cafe\u0301");
    PoemBackup nfc = base;
    nfc.title = QStringLiteral("Caf\u00e9");
    QTest::newRow("canonically equivalent") << p << true;
    p = base;
    // Chopping the one character leaves an empty string, which is a present value and so differs
    // from the base's absent category.
    p.category = QString(u'x').chopped(1);
    QTest::newRow("empty against absent") << p << false;
    p = base;
    p.richTextData = QByteArray("rtfd");
    QTest::newRow("rich text") << p << false;
    p = base;
    p.inPodcast = true;
    QTest::newRow("flag") << p << false;
    p = base;
    p.deletedAt = utc("2024-04-01T00:00:00");
    QTest::newRow("trash state") << p << false;
    p = base;
    // With the id missing on one side the poems do not match, even though every other field is
    // equal.
    p.id.reset();
    QTest::newRow("id absent") << p << false;
}

void BackupExporterTest::comparison()
{
    QFETCH(PoemBackup, other);
    QFETCH(bool, matches);
    PoemBackup base = poem(uuid(1), QStringLiteral("Titel"));
    // This row's base gets the precomposed title, chosen by the row's data tag.
    if (QByteArray(QTest::currentDataTag()) == "canonically equivalent")
        base.title = QStringLiteral("Caf\u00e9");
    QCOMPARE(base.matches(other), matches);
    QCOMPARE(other.matches(base), matches);

    // The same answer against a stored poem.
    PersistenceController controller(true);
    // The other poem is written into a separate fresh store exactly as given, and comparing with
    // the managed object must give the same answer as comparing two backup poems.
    Poem* stored = insert(controller.container().viewContext(), other);
    QCOMPARE(base.matches(*stored), matches);
}

void BackupExporterTest::previewCountsEveryCase()
{
    PoemBackup same = poem(uuid(1), QStringLiteral("Gleich"));
    PoemBackup changedLocal = poem(uuid(2), QStringLiteral("Anders"));
    PoemBackup changedBackup = changedLocal;
    changedBackup.text = QStringLiteral("Neue Fassung");
    // Pairs through the title: the local key is blank, so its lower-cased title counts.
    PoemBackup byTitleLocal = poem(std::nullopt, QStringLiteral("  Herbst "));
    byTitleLocal.titleNormalized = QStringLiteral(" ");
    PoemBackup byTitleBackup = poem(std::nullopt, QStringLiteral("Herbst"));
    const PoemBackup localOnly = poem(uuid(4), QStringLiteral("Nur hier"));
    PoemBackup trashedBoth = poem(uuid(5), QStringLiteral("Weg"));
    trashedBoth.deletedAt = utc("2024-02-02T00:00:00");
    const PoemBackup keylessLocal = poem(std::nullopt, std::nullopt);
    const PoemBackup newOne = poem(uuid(9), QStringLiteral("Neu"));
    // Same id as newOne with other text: neither entry has a local partner, so each adds one to
    // the create count.
    PoemBackup newTwin = newOne;
    newTwin.text = QStringLiteral("Zwilling");
    // No id and no title means no key, so this backup poem cannot pair and is counted as new.
    const PoemBackup keylessBackup = poem(std::nullopt, std::nullopt, QStringLiteral("Nur Text"));
    PoemBackup newTrashed = poem(uuid(10), QStringLiteral("Neu im Papierkorb"));
    newTrashed.deletedAt = utc("2024-02-03T00:00:00");
    // An id never pairs with a poem without one, whatever the titles.
    const PoemBackup idAgainstTitle = poem(uuid(11), QStringLiteral("Herbst"));

    const QList<PoemBackup> local{same, changedLocal, byTitleLocal, localOnly, trashedBoth, keylessLocal};
    const Backup backup =
        backupOf({same, changedBackup, byTitleBackup, newOne, newTwin, keylessBackup, trashedBoth, newTrashed, idAgainstTitle});
    // Traced: six local poems; same and trashedBoth are identical; newOne, newTwin, keylessBackup,
    // newTrashed and idAgainstTitle are the five creates; the changed text and the title pair are
    // the two updates; localOnly and keylessLocal are local-only; the backup trashes trashedBoth
    // and newTrashed, the store only trashedBoth; and the export on 2024-03-01 follows the latest
    // local change of 2024-02-01.
    const Counts expected{6, 2, 5, 2, 2, 2, 1, false};
    // The overload taking a ready backup and the file overload below must give the same counts.
    QCOMPARE(counts(previewRestore(QStringLiteral("/tmp/b.json"), backup, local)), expected);

    // The same from a file against stored poems.
    PersistenceController controller(true);
    ManagedObjectContext& context = controller.container().viewContext();
    QList<Poem*> stored;
    for (const PoemBackup& p : local)
        stored.append(insert(context, p));
    context.save();
    QTemporaryDir dir;
    // A file name with spaces checks that the preview keeps the plain path in url and the file URL
    // form as its id.
    const QString path = dir.filePath(QStringLiteral("Sicherung mit Leerzeichen.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(BackupCodec::encode(backup));
    file.close();
    const Preview preview = previewRestore(path, stored);
    QCOMPARE(counts(preview), expected);
    QCOMPARE(preview.backup, backup);
    QCOMPARE(preview.url, path);
    QCOMPARE(preview.id(), QUrl::fromLocalFile(path).toString());
    // A preview only reads: the context gains no pending changes from it.
    QVERIFY(!context.hasChanges());
}

void BackupExporterTest::previewAgeAgainstTheLatestLocalChange_data()
{
    QTest::addColumn<QDateTime>("exportedAt");
    QTest::addColumn<bool>("localHasDates");
    QTest::addColumn<bool>("older");
    // One second before the newest local change (10:00 on 2024-02-01) counts as older, while an
    // export at exactly that time does not, so the test expects a strict comparison.
    QTest::newRow("written before the latest change") << utc("2024-02-01T09:59:59") << true << true;
    QTest::newRow("written at the latest change") << utc("2024-02-01T10:00:00") << true << false;
    // Without any local change time nothing is newer, so even an export from the year 2000 is not
    // flagged.
    QTest::newRow("no local change time") << utc("2000-01-01T00:00:00") << false << false;
}

void BackupExporterTest::previewAgeAgainstTheLatestLocalChange()
{
    QFETCH(QDateTime, exportedAt);
    QFETCH(bool, localHasDates);
    QFETCH(bool, older);
    PoemBackup early = poem(uuid(1), QStringLiteral("A"));
    early.updatedAt = utc("2023-06-01T00:00:00");
    PoemBackup latest = poem(uuid(2), QStringLiteral("B")); // 2024-02-01T10:00:00
    if (!localHasDates)
        early.updatedAt = latest.updatedAt = std::nullopt;
    // The backup holds no poems, so only its export time against the local change times decides
    // the flag.
    QCOMPARE(previewRestore(QString(), backupOf({}, exportedAt), {early, latest}).isOlderThanLocalData, older);
}

void BackupExporterTest::restoreModes_data()
{
    QTest::addColumn<RestoreMode>("mode");
    QTest::addColumn<int>("created");
    QTest::addColumn<int>("updated");
    // Adds added (uuid 9) and the key-less poem and touches nothing else; the twin shares uuid 9
    // and, once the first is in, counts as a change to it rather than a second new poem.
    QTest::newRow("missing only") << RestoreMode::missingOnly << 2 << 0;
    // Also trashes uuid 2, brings uuid 3 out of the trash and gives uuid 9 the twin's text: three
    // updates.
    QTest::newRow("missing and update") << RestoreMode::missingAndUpdate << 2 << 3;
}

void BackupExporterTest::restoreModes()
{
    QFETCH(RestoreMode, mode);
    QFETCH(int, created);
    QFETCH(int, updated);
    const bool updating = mode == RestoreMode::missingAndUpdate;

    PersistenceController controller(true);
    ManagedObjectContext& context = controller.container().viewContext();
    const PoemBackup same = poem(uuid(1), QStringLiteral("Gleich"));
    const PoemBackup toTrash = poem(uuid(2), QStringLiteral("Soll in den Papierkorb"));
    PoemBackup fromTrash = poem(uuid(3), QStringLiteral("Soll zurück"));
    fromTrash.deletedAt = utc("2024-02-05T00:00:00");
    const PoemBackup onlyHere = poem(uuid(4), QStringLiteral("Nur lokal"));
    // The store starts with four saved poems, one of them already in the trash.
    for (const PoemBackup& p : {same, toTrash, fromTrash, onlyHere})
        insert(context, p);
    context.save();

    PoemBackup trashedInBackup = toTrash;
    trashedInBackup.deletedAt = utc("2024-02-06T00:00:00");
    PoemBackup restoredInBackup = fromTrash;
    restoredInBackup.deletedAt.reset();
    PoemBackup added = poem(uuid(9), QStringLiteral("Neu"));
    added.richTextData = QByteArray("rtfd-bytes");
    added.writerNotes = QStringLiteral("Notiz");
    PoemBackup addedTwin = added;
    addedTwin.text = QStringLiteral("Zweite Fassung");
    const PoemBackup keyless = poem(std::nullopt, std::nullopt, QStringLiteral("Ohne Schlüssel"));

    // The test expects restore to save its own work, so no change is left pending afterwards.
    const RestoreResult result =
        restore(backupOf({same, trashedInBackup, restoredInBackup, added, addedTwin, keyless}), context, mode);
    QCOMPARE(result.created, created);
    QCOMPARE(result.updated, updated);
    QVERIFY(!context.hasChanges());

    // Never a delete: the four local poems and the two new ones.
    QCOMPARE(allPoems(context).size(), 6);
    QVERIFY(poemWithId(context, uuid(4)));
    QCOMPARE(poemWithId(context, uuid(2))->deletedAt().has_value(), updating);
    QCOMPARE(poemWithId(context, uuid(3))->deletedAt().has_value(), !updating);
    Poem* newPoem = poemWithId(context, uuid(9));
    QVERIFY(newPoem);
    // When updating, the twin's text has replaced added's, so the stored poem no longer matches
    // added; without updating it still does.
    QVERIFY(added.matches(*newPoem) != updating);
    QCOMPARE(newPoem->text(), updating ? std::optional<QString>(QStringLiteral("Zweite Fassung")) : added.text);
    // Both twins carry the same rich text, so it is the same in either mode.
    QCOMPARE(newPoem->richTextData(), QByteArray("rtfd-bytes"));
    // The key-less poem is added with a UUID of its own.
    int keylessCount = 0;
    for (Poem* p : allPoems(context)) {
        if (p->text() == QStringLiteral("Ohne Schlüssel")) {
            ++keylessCount;
            // The key-less poem gets a fresh, non-null UUID instead of staying without one.
            QVERIFY(p->id() && !p->id()->isNull());
        }
    }
    QCOMPARE(keylessCount, 1);
}

void BackupExporterTest::fixtureRestoresAndOurBackupOfItReadsBackEqual()
{
    // QUILL_TEST_DATA must expand to a string literal, joined at compile time with the relative
    // path.
    const QString fixturePath = QStringLiteral(QUILL_TEST_DATA "/backup/archive.json");
    PersistenceController controller(true);
    ManagedObjectContext& context = controller.container().viewContext();

    const Preview first = previewRestore(fixturePath, allPoems(context));
    // Against an empty store all five backup poems are new and one of them is trashed in the
    // backup; nothing is local, so nothing can be newer.
    QCOMPARE(counts(first), (Counts{0, 0, 5, 0, 0, 1, 0, false}));
    // One second of slack, since the change time the restore fills in is checked against this
    // moment.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const RestoreResult result = restore(first.backup, context, RestoreMode::missingAndUpdate);
    QCOMPARE(result.created, first.createCount);
    QCOMPARE(result.updated, 0);

    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.json"));
    QCOMPARE(writeBackup(allPoems(context), ours), 5);
    const Backup written = BackupCodec::readFile(ours);
    QCOMPARE(written.poems.size(), first.backup.poems.size());
    // Entries are compared by position, so the test expects the written order to follow the
    // fixture's order.
    for (qsizetype i = 0; i < written.poems.size(); ++i) {
        const PoemBackup& original = first.backup.poems[i];
        PoemBackup copy = written.poems[i];
        // The URI names the new store object, so it is checked for its scheme and then replaced
        // with the original's before the field-by-field comparison.
        QVERIFY(copy.objectURI.startsWith(QStringLiteral("x-coredata://")));
        // Filled in by the restore: a UUID where there was none, the time of the restore
        // where the change time was missing.
        QVERIFY(copy.id);
        if (!original.id)
            copy.id.reset();
        QVERIFY(copy.updatedAt);
        if (!original.updatedAt) {
            QVERIFY(*copy.updatedAt >= before);
            copy.updatedAt.reset();
        }
        copy.objectURI = original.objectURI;
        QCOMPARE(copy, original);
    }

    // The poems the restore gave an id (or a change time) stay apart from their backup poem.
    QCOMPARE(counts(previewRestore(fixturePath, allPoems(context))), (Counts{5, 2, 2, 1, 2, 1, 1, true}));
}

void BackupExporterTest::restoreSavesPendingChangesAndTakesItselfBackOnFailure()
{
    StoreOnDisk store;
    const QString& storePath = store.path;
    ManagedObjectContext& context = store.context;
    const PoemBackup same = poem(uuid(1), QStringLiteral("Gleich"));
    Poem* stored = insert(context, same);
    context.save();
    // A second, raw SQL connection to the store file, which only sees what the context has
    // committed.
    RawConnection raw(storePath);

    // A change waiting before the restore is saved with it, even when the restore changes nothing.
    stored->setWriterNotes(QStringLiteral("ungespeichert"));
    PoemBackup edited = same;
    edited.writerNotes = QStringLiteral("ungespeichert");
    RestoreResult result = restore(backupOf({edited}), context, RestoreMode::missingAndUpdate);
    QCOMPARE(result.created + result.updated, 0);
    QVERIFY(!context.hasChanges());
    QCOMPARE(raw.rows(QStringLiteral("SELECT writerNotes FROM Poem")), QStringList{QStringLiteral("ungespeichert")});

    // A refused save is reported and takes back the new poem; nothing is written, also not by
    // the next, unrelated save.
    raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Poem BEGIN SELECT RAISE(ABORT, 'voll'); END"));
    try {
        // The first poem is identical to the stored one and uuid 2 is new, so the only write is
        // the refused insert.
        restore(backupOf({same, poem(uuid(2), QStringLiteral("Neu"))}), context, RestoreMode::missingOnly);
        QFAIL("the save should fail");
    } catch (const quill::Error& error) {
        // The database message has to reach the error's description; what() is shown if it does
        // not.
        QVERIFY2(error.description().contains(QStringLiteral("voll")), error.what());
    }
    QVERIFY(!context.hasChanges());
    QVERIFY(!poemWithId(context, uuid(2)));
    raw.exec(QStringLiteral("DROP TRIGGER refuse"));
    stored->setWriterNotes(QStringLiteral("danach"));
    context.save();
    // Rows come back as columns joined by "|"; a single row shows the refused poem was not carried
    // into this later, unrelated save.
    QCOMPARE(raw.rows(QStringLiteral("SELECT title, writerNotes FROM Poem")), QStringList{QStringLiteral("Gleich|danach")});
}

void BackupExporterTest::restoreFailingHalfwayTakesBackItsChanges()
{
    StoreOnDisk store;
    const QString& storePath = store.path;
    ManagedObjectContext& context = store.context;
    const PoemBackup clean = poem(uuid(3), QStringLiteral("Sauber"));
    const PoemBackup edited = poem(uuid(4), QStringLiteral("Bearbeitet"));
    const PoemBackup unreadable = poem(uuid(1), QStringLiteral("Unlesbar"));
    Poem* cleanPoem = insert(context, clean);
    Poem* editedPoem = insert(context, edited);
    insert(context, unreadable);
    context.save();
    // Changes of its own that wait for a save.
    editedPoem->setWriterNotes(QStringLiteral("ungespeichert"));
    editedPoem->setRichTextData(QByteArray("neu"));

    // The backup adds a poem and changes two (told apart by their titles, so without reading
    // their rich text), then needs the rich text of a poem whose other values are equal, and
    // the store cannot give it.
    PoemBackup cleanChanged = clean;
    cleanChanged.title = QStringLiteral("Sauber, geändert");
    PoemBackup editedChanged = edited;
    editedChanged.title = QStringLiteral("Bearbeitet, geändert");
    RawConnection raw(storePath);
    // With the column renamed the store can no longer give rich text, so the restore fails only
    // when it must read the rich text of the poem equal in everything else, after it has already
    // added one poem and changed two.
    raw.exec(QStringLiteral("ALTER TABLE Poem RENAME COLUMN richTextData TO gone"));
    QVERIFY_THROWS_EXCEPTION(quill::Error,
                             restore(backupOf({poem(uuid(2), QStringLiteral("Neu")), cleanChanged, editedChanged, unreadable}),
                                     context, RestoreMode::missingAndUpdate));

    // Nothing of the restore is left for the next save; the poem's own pending changes are.
    QCOMPARE(allPoems(context).size(), 3);
    QVERIFY(!poemWithId(context, uuid(2)));
    QCOMPARE(cleanPoem->title(), clean.title);
    // The untouched poem's title change is taken back, leaving no pending change on it.
    QVERIFY(!cleanPoem->hasChanges());
    QCOMPARE(editedPoem->title(), edited.title);
    // The poem with pending edits of its own keeps them, and its change time is not moved by the
    // undone restore.
    QCOMPARE(editedPoem->writerNotes(), std::optional<QString>(QStringLiteral("ungespeichert")));
    QCOMPARE(editedPoem->richTextData(), std::optional<QByteArray>(QByteArray("neu")));
    QCOMPARE(editedPoem->updatedAt(), edited.updatedAt);

    // Once the column is back, the save writes the user's pending edits but no title from the
    // backup, so the three original titles remain.
    raw.exec(QStringLiteral("ALTER TABLE Poem RENAME COLUMN gone TO richTextData"));
    context.save();
    QCOMPARE(raw.rows(QStringLiteral("SELECT title FROM Poem ORDER BY title")),
             (QStringList{QStringLiteral("Bearbeitet"), QStringLiteral("Sauber"), QStringLiteral("Unlesbar")}));
}

void BackupExporterTest::writeBackupCarriesTheStoredValues()
{
    PersistenceController controller(true);
    ManagedObjectContext& context = controller.container().viewContext();
    PoemBackup full = poem(uuid(1), QStringLiteral("Voll"));
    full.category = QStringLiteral("Natur");
    // 400 ms into the second; the read-back check below expects the date as the whole second.
    full.date = utc("2023-05-01T00:00:00").addMSecs(400);
    // Eight bytes with four trailing NULs; the length argument keeps them, where the char*
    // constructor would stop at the first NUL.
    full.richTextData = QByteArray("rtfd\0\0\0\0", 8);
    // The chopped one-character string is empty but present, and the written backup must keep it
    // present.
    full.writerNotes = QString(u'x').chopped(1); // empty, still present
    full.externalId = QStringLiteral("E-1");
    full.isPublished = true;
    PoemBackup trashed = poem(uuid(2), QStringLiteral("Im Papierkorb"));
    trashed.deletedAt = utc("2024-02-02T00:00:00");
    // Default-constructed: every optional field is absent, so writing must cope with a poem that
    // has no id, title or times.
    PoemBackup bare;
    QList<Poem*> poems;
    for (const PoemBackup& p : {full, trashed, bare})
        poems.append(insert(context, p));
    context.save();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("backup.json"));
    // One second of slack before the write, since the export time is checked to fall between this
    // moment and the end of the write.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    QCOMPARE(writeBackup(poems, path), 3);
    const Backup backup = BackupCodec::readFile(path);
    QCOMPARE(backup.app, QStringLiteral("quillStead"));
    QCOMPARE(backup.schemaVersion, qint64(3));
    QCOMPARE(backup.poemCount, qint64(3));
    QVERIFY(backup.exportedAt >= before && backup.exportedAt <= QDateTime::currentDateTimeUtc());
    for (int i = 0; i < 3; ++i) {
        // Each written entry names its store object's URI, in the order the poems were passed.
        QCOMPARE(backup.poems[i].objectURI, poems[i]->objectID().uriRepresentation());
        QVERIFY(backup.poems[i].matches(*poems[i]));
    }
    QVERIFY(backup.poems[0].writerNotes.has_value());
    QCOMPARE(backup.poems[0].date, utc("2023-05-01T00:00:00"));

    // The parent folder does not exist, and the test expects a quill::Error rather than a silent
    // failure.
    QVERIFY_THROWS_EXCEPTION(quill::Error, writeBackup(poems, dir.filePath(QStringLiteral("missing/backup.json"))));
}

namespace {

// Two poems, the second with rich text, written by writeBackup into `path`.
void writeTwoPoems(const QString& path)
{
    PersistenceController controller(true);
    ManagedObjectContext& context = controller.container().viewContext();
    insert(context, poem(uuid(1), QStringLiteral("Eins")));
    PoemBackup rich = poem(uuid(2), QStringLiteral("Zwei"));
    // 20000 bytes of rich text; the preview tests expect this poem's data to stay in the file
    // instead of being read in at preview time.
    rich.richTextData = QByteArray(20000, 'r');
    insert(context, rich);
    context.save();
    writeBackup(allPoems(context), path);
}

// Whether the file is mapped into this process.
bool isMapped(const QString& path)
{
    // The Linux proc file that lists this process's memory mappings together with the paths of
    // mapped files.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("/proc/self/maps is not readable");
    // The canonical path is used because the temporary folder may sit behind a symbolic link and
    // the listing shows resolved paths; the check is a plain substring search over the whole
    // listing.
    return maps.readAll().contains(QFileInfo(path).canonicalFilePath().toUtf8());
}

} // namespace

void BackupExporterTest::restoreFromAFileChangedSinceThePreview_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("fails");
    // Cut to a third of its length while the preview still refers into it.
    QTest::newRow("truncated") << "truncate" << true;
    // Same size but other bytes and a newer modification time, so neither check alone catches the
    // change.
    QTest::newRow("rewritten in place, same size") << "rewrite" << true;
    // A new file of that name (as an atomic save makes it) leaves the one that was read intact.
    QTest::newRow("replaced by another file") << "replace" << false;
}

void BackupExporterTest::restoreFromAFileChangedSinceThePreview()
{
    QFETCH(QString, change);
    QFETCH(bool, fails);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("backup.json"));
    writeTwoPoems(path);
    PersistenceController controller(true);
    ManagedObjectContext& context = controller.container().viewContext();
    std::optional<Preview> preview = previewRestore(path, allPoems(context));
    QCOMPARE(preview->createCount, 2);
    // The rich text of the second poem is still a reference into the file, read only when the
    // restore needs it.
    QVERIFY(preview->backup.poems[1].richTextData.isInFile());

    QFile file(path);
    // Reads the whole file first so the changes below know its original size.
    const QByteArray original = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    if (change == u"truncate") {
        QVERIFY(file.resize(original.size() / 3));
    } else if (change == u"rewrite") {
        // The wait gives the rewrite a modification time of its own.
        QTest::qWait(20); // a modification time of its own
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.write(QByteArray(original.size(), ' ')) == original.size());
        file.close();
    } else {
        // Removing the name and creating a new file under it leaves the old file's contents
        // reachable through the existing mapping, so the restore reads the old data.
        QVERIFY(QFile::remove(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{}");
        file.close();
    }

    if (!fails) {
        QCOMPARE(restore(preview->backup, context, RestoreMode::missingOnly).created, 2);
        QCOMPARE(poemWithId(context, uuid(2))->richTextData(), QByteArray(20000, 'r'));
        return;
    }
    try {
        restore(preview->backup, context, RestoreMode::missingOnly);
        QFAIL("the restore read a changed file");
    } catch (const quill::Error& error) {
        // The exact user-facing message, naming the field, the poem and the file name.
        QCOMPARE(error.description(),
                 QStringLiteral("„richTextData“ in Gedicht 2 kann nicht gelesen werden: "
                                "Die Datei „backup.json“ wurde seit dem Lesen verändert."));
    }
    // Nothing of the restore is left for a save.
    QVERIFY(context.insertedObjects().isEmpty());
    QVERIFY(allPoems(context).isEmpty());
}

void BackupExporterTest::fileIsUnmappedOnceThePreviewIsDropped()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("backup.json"));
    writeTwoPoems(path);
    PersistenceController controller(true);
    ManagedObjectContext& context = controller.container().viewContext();
    std::optional<Preview> preview = previewRestore(path, allPoems(context));
    // Taking the preview maps the backup file into the process.
    QVERIFY(isMapped(path));
    QCOMPARE(restore(preview->backup, context, RestoreMode::missingOnly).created, 2);
    // Dropping the preview releases the mapping, and the restored rich text must already be owned
    // by the context by then.
    preview.reset();
    QVERIFY(!isMapped(path));
    // The restored rich text came from the file and lives on in the store.
    QCOMPARE(poemWithId(context, uuid(2))->richTextData(), QByteArray(20000, 'r'));
}

void BackupExporterTest::cleanedPrefix_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("cleaned");
    // A space becomes one hyphen and the trailing punctuation vanishes.
    QTest::newRow("words and punctuation") << "pre restore!"
                                           << "pre-restore";
    QTest::newRow("the five prefixes stay") << "pre-csv-import"
                                            << "pre-csv-import";
    // Capitals are lower-cased, the Ü in the next row as well.
    QTest::newRow("capitals") << "DAILY"
                              << "daily";
    QTest::newRow("umlaut") << "Überprüfung"
                            << "überprüfung";
    // An underscore and a run of two spaces each become a single hyphen.
    QTest::newRow("underscore separates") << "a_b  c"
                                          << "a-b-c";
    // A prefix of only separators cleans to an empty string.
    QTest::newRow("separators only") << "-- !"
                                     << "";
    QTest::newRow("empty") << ""
                           << "";
}

void BackupExporterTest::cleanedPrefix()
{
    QFETCH(QString, prefix);
    QFETCH(QString, cleaned);
    QCOMPARE(BackupExporter::cleanedPrefix(prefix), cleaned);
}

void BackupExporterTest::safetyBackupsNeverReplaceEachOther()
{
    PersistenceController controller(true);
    ManagedObjectContext& context = controller.container().viewContext();
    const QList<PoemBackup> poems{poem(uuid(1), QStringLiteral("Eins")), poem(std::nullopt, std::nullopt)};

    const QString folder = ApplicationFolder::path() + QStringLiteral("/Safety Backups");
    // The test expects no application folder at the start, so the first write has to create it
    // together with its safety-backup subfolder.
    QVERIFY(!QFileInfo::exists(ApplicationFolder::path()));
    const QDateTime moment(QDate(2024, 5, 7), QTime(9, 3, 2), Qt::LocalTime);
    // Local time 09:03:02 on 2024-05-07 gives 2024-05-07-090302, the stamp every file name below
    // starts from.
    QCOMPARE(timestamp(moment), QStringLiteral("2024-05-07-090302"));

    // Three in the same second, each with a different number of poems.
    const auto write = [&](const QString& prefix) {
        // A fresh snapshot for each write holds the context's poems at that moment, the unsaved
        // inserts included.
        Snapshot snapshot(context);
        return *writeAutomaticSafetyBackup(snapshot, prefix, moment);
    };
    QStringList names;
    // The first pass writes an empty backup, then one poem and then two are added before the next
    // writes.
    for (int count = 0; count < 3; ++count) {
        if (count > 0)
            insert(context, poems[count - 1]);
        const SafetyBackup safety = write(QStringLiteral("Pre Restore"));
        QCOMPARE(QFileInfo(safety.url).absolutePath(), folder);
        QCOMPARE(safety.count, count);
        QCOMPARE(BackupCodec::readFile(safety.url).poems.size(), count);
        names << QFileInfo(safety.url).fileName();
    }
    // Each takes the next free second, so the names sort in the order they were written.
    QCOMPARE(names,
             (QStringList{"pre-restore-2024-05-07-090302.json", "pre-restore-2024-05-07-090303.json",
                          "pre-restore-2024-05-07-090304.json"}));
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), names);
    // "!" cleans to an empty prefix, so the name starts with the hyphen; as no file has that name
    // yet, 090302 is free for it.
    QCOMPARE(QFileInfo(write(QStringLiteral("!")).url).fileName(), QStringLiteral("-2024-05-07-090302.json"));
    // A second of an earlier program's numbered file ("…-2.json") is taken too.
    QVERIFY(QFile::rename(folder + QStringLiteral("/pre-restore-2024-05-07-090304.json"),
                          folder + QStringLiteral("/pre-restore-2024-05-07-090304-2.json")));
    // Traced: 090302 and 090303 are taken, 090304 is taken by the numbered file, so the write
    // moves on to 090305.
    QCOMPARE(QFileInfo(write(QStringLiteral("pre-restore")).url).fileName(),
             QStringLiteral("pre-restore-2024-05-07-090305.json"));
    // Five files: pre-restore at 090302, 090303 and 090304-2, the bare-prefix file and the new
    // 090305.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 5);
}

// A snapshot of a context holds every poem as it was when it was made, the saved ones too,
// though only what was not saved yet is taken then: writing it lists the rest, so it can
// never come out as an empty backup.
void BackupExporterTest::snapshotIsListedWhereItIsWritten()
{
    StoreOnDisk store;
    QList<Poem*> saved;
    for (int i = 0; i < 5; ++i) {
        PoemBackup values = poem(uuid(i), QStringLiteral("Gedicht %1").arg(i));
        // i % 3 spreads the change times over 2024-02-01, 02-02 and 02-03, giving ties as well as
        // an order.
        values.updatedAt = utc("2024-02-01T10:00:00").addDays(i % 3);
        // Each poem gets rich text of its own length and letter, so a mix-up would show in the
        // output.
        values.richTextData = QByteArray(1000 + i, char('a' + i));
        saved << insert(store.context, values);
    }
    store.context.save();
    // Not saved when the snapshot is made: a change, a deletion and a new poem.
    saved[1]->setTitle(QStringLiteral("Gedicht 1, geändert"));
    saved[1]->setUpdatedAt(utc("2024-03-01T00:00:00"));
    store.context.deleteObject(saved[4]);
    insert(store.context, poem(uuid(9), QStringLiteral("Neu")));

    // An unreadable file gives an empty array, which makes the comparison fail instead of aborting
    // the test.
    const auto poemsIn = [](const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QJsonArray();
        return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("poems")).toArray();
    };
    const QString expectedPath = store.dir.filePath(QStringLiteral("jetzt.json"));
    FetchRequest newestFirst = Poem::fetchRequest();
    newestFirst.sortDescriptors = {SortDescriptor(QStringLiteral("updatedAt"), false)};
    // Five poems: the four kept ones and the new one; the poem whose deletion is still pending is
    // not fetched.
    QCOMPARE(writeBackup(store.context.fetch(newestFirst), expectedPath), 5);
    const QJsonArray expected = poemsIn(expectedPath);
    QCOMPARE(expected.size(), 5);

    Snapshot safetySnapshot(store.context);
    Snapshot fileSnapshot(store.context);
    // Saved after the snapshots: not in them.
    saved[0]->setTitle(QStringLiteral("Später"));
    store.context.save();

    const QDateTime moment(QDate(2024, 5, 7), QTime(9, 3, 2), Qt::LocalTime);
    // The result is not needed; the file is checked in the folder below.
    [[maybe_unused]] const auto written = writeAutomaticSafetyBackup(safetySnapshot, QStringLiteral("pre-test"), moment);
    const QString folder = automaticBackupDirectory();
    // Exactly one file with this prefix, named after the moment passed in.
    QCOMPARE(QDir(folder).entryList({QStringLiteral("pre-test-*")}, QDir::Files),
             QStringList{QStringLiteral("pre-test-2024-05-07-090302.json")});
    // The safety backup holds the same JSON poems in the same order as writing the live fetch
    // before the later save.
    QCOMPARE(poemsIn(folder + QStringLiteral("/pre-test-2024-05-07-090302.json")), expected);

    const QString path = store.dir.filePath(QStringLiteral("snapshot.json"));
    QCOMPARE(writeBackup(fileSnapshot, path), 5);
    QCOMPARE(poemsIn(path), expected);
}

void BackupExporterTest::safetyBackupHoldsTheArchiveAsItIsAnswered_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("askedFor");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("title");
    QTest::newRow("nothing changed") << "" << false << 1 << "Eins";
    QTest::newRow("saved meanwhile") << "saved" << false << 1 << "Eins, importiert";
    QTest::newRow("changed meanwhile, not saved") << "changed" << false << 1 << "Eins, importiert";
    QTest::newRow("saved meanwhile, the moment asked for") << "saved" << true << 1 << "Eins";
}

// What is saved or changed while a safety backup is written (an import ending meanwhile) is in
// the file the answer names, so the operation waiting for it overwrites nothing the backup
// lacks; the file of the pass it overtook goes once it is whole, so one file stays. The daily
// backup holds the moment it was asked for.
void BackupExporterTest::safetyBackupHoldsTheArchiveAsItIsAnswered()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, askedFor);
    QFETCH(int, files);
    QFETCH(QString, title);
    // Clears the folder so the file count below sees only this row's files.
    QDir(ApplicationFolder::path()).removeRecursively();
    StoreOnDisk store;
    Poem* eins = insert(store.context, poem(uuid(1), QStringLiteral("Eins")));
    insert(store.context, poem(uuid(2), QStringLiteral("Zwei")));
    store.context.save();

    QObject receiver;
    std::optional<SafetyBackupOutcome> answer;
    // The busy pool stays alive while the edits below are made and is reset before waiting for the
    // answer.
    auto busy = std::make_unique<BusyWorkerPool>();
    // The outcome is delivered through the receiver; Holds selects whether the file holds the
    // moment the backup was asked for or the state when it is answered.
    writeAutomaticSafetyBackupInBackground(
        store.context, QStringLiteral("pre-test"), &receiver, [&answer](const SafetyBackupOutcome& outcome) { answer = outcome; },
        IfEmpty::write, askedFor ? Holds::askedFor : Holds::answer);
    if (!meanwhile.isEmpty()) {
        eins->setTitle(QStringLiteral("Eins, importiert"));
        if (meanwhile == u"saved")
            store.context.save();
    }
    busy.reset();
    // QTRY_VERIFY keeps the event loop running until the callback has stored an outcome or the
    // default timeout passes.
    QTRY_VERIFY(answer.has_value());
    QVERIFY(!answer->failure);
    // One file remains even when a pass overtook another one.
    QCOMPARE(QDir(automaticBackupDirectory()).entryList({QStringLiteral("pre-test-*")}, QDir::Files).size(), files);
    QCOMPARE(answer->written->count, 2);
    const Backup written = BackupCodec::readFile(answer->written->url);
    QCOMPARE(written.poems.size(), 2);
    QStringList titles;
    for (const PoemBackup& p : written.poems)
        titles << p.title.value_or(QString());
    // The expected title must be among the written ones; on failure all titles are printed.
    QVERIFY2(titles.contains(title), qPrintable(titles.join(u", ")));
}

// QTEST_GUILESS_MAIN provides a QCoreApplication, whose event loop the background safety backup
// needs to deliver its answer.
QTEST_GUILESS_MAIN(BackupExporterTest)
#include "tst_BackupExporter.moc"
