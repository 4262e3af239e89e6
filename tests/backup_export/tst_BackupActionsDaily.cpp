#include "BackupActionsSupport.h"
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "backup_export/BackupActions.h"
#include "backup_export/BackupCodec.h"
#include "platform/ApplicationFolder.h"
#include "platform/PanelService.h"
#include "platform/UserDefaults.h"
#include "support/BusyWorkerPool.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using namespace BackupActionsSupport;

class BackupActionsDailyTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void dailyBackup();
    void dailyBackupIsASnapshot_data();
    void dailyBackupIsASnapshot();
    void dailyBackupOvertakenByANewerStatus_data();
    void dailyBackupOvertakenByANewerStatus();
    void dailyBackupHoldsWhatTheWindowHolds();
    void quitAsTheDailyBackupEnds();
    void quitWhileTheDailyBackupIsWrittenCountsForTheDay();
    void wholeDailyFileOfTodayCountsForTheDay_data();
    void wholeDailyFileOfTodayCountsForTheDay();

private:
    QTemporaryDir m_dir;
};

void BackupActionsDailyTest::init()
{
    resetBackupState();
}

void BackupActionsDailyTest::cleanup()
{
    PanelService::setShared(nullptr);
}

void BackupActionsDailyTest::dailyBackup()
{
    Window window;
    const QString today = BackupActions::automaticBackupDayString();

    // No poems: nothing, and no day stored.
    window.actions.runDailyAutomaticBackupIfNeeded();
    window.actions.waitForDailyBackup();
    QVERIFY(window.statuses.isEmpty());
    QVERIFY(!UserDefaults::contains(QStringLiteral("lastAutomaticBackupDay")));

    // Switched off: nothing, the stored day untouched.
    window.add(QStringLiteral("Im Papierkorb"), true);
    UserDefaults::setValue(QStringLiteral("automaticDailyBackupEnabled"), false);
    UserDefaults::setValue(QStringLiteral("lastAutomaticBackupDay"), QStringLiteral("2999-01-01"));
    window.actions.runDailyAutomaticBackupIfNeeded();
    window.actions.waitForDailyBackup();
    QVERIFY(window.statuses.isEmpty());

    // A failed backup stores no day.
    UserDefaults::setValue(QStringLiteral("automaticDailyBackupEnabled"), true);
    QDir().mkpath(ApplicationFolder::path());
    writeFile(safetyFolder(), "im Weg");
    window.actions.runDailyAutomaticBackupIfNeeded();
    window.actions.waitForDailyBackup();
    QVERIFY(window.status().startsWith(QStringLiteral("Automatische Tagessicherung fehlgeschlagen: ")));
    QCOMPARE(window.lastBackupURL, std::nullopt);
    QCOMPARE(UserDefaults::string(QStringLiteral("lastAutomaticBackupDay")), QStringLiteral("2999-01-01"));

    // Any other stored day, a later one too, leads to a backup; the trash counts. It is
    // written on a thread of its own and reported back on the main thread.
    QFile::remove(safetyFolder());
    const qsizetype before = window.statuses.size();
    window.actions.runDailyAutomaticBackupIfNeeded();
    QTRY_VERIFY(!window.actions.isDailyBackupRunning());
    QTRY_COMPARE(window.statuses.size(), before + 1);
    QCOMPARE(safetyBackups(QStringLiteral("daily")).size(), 1);
    const QString file = safetyBackups(QStringLiteral("daily")).first();
    QCOMPARE(window.status(), QStringLiteral("Automatische Tagessicherung erstellt: 1 Gedichte gespeichert. Datei: ") + file);
    QCOMPARE(window.lastBackupURL, safetyFolder() + u'/' + file);
    QCOMPARE(UserDefaults::string(QStringLiteral("lastAutomaticBackupDay")), today);

    // Once a day.
    const qsizetype statuses = window.statuses.size();
    window.actions.runDailyAutomaticBackupIfNeeded();
    window.actions.waitForDailyBackup();
    QCOMPARE(window.statuses.size(), statuses);
    QCOMPARE(safetyBackups(QStringLiteral("daily")).size(), 1);
}

// The daily backup holds the archive as it was when it started, though poems are saved while
// it is written; a quit while it is written waits for it and leaves a whole file, nothing else.
void BackupActionsDailyTest::dailyBackupIsASnapshot()
{
    QFETCH(bool, quitAtOnce);
    QStringList statuses;
    {
        PersistenceController controller(
            m_dir.filePath(quitAtOnce ? QStringLiteral("quit.sqlite") : QStringLiteral("saved.sqlite")));
        ManagedObjectContext& context = controller.container().viewContext();
        QList<Poem*> poems;
        for (int i = 0; i < 40; ++i) {
            Poem* p = context.insertNewPoem();
            p->setId(QUuid::createUuid());
            p->setTitle(QStringLiteral("Gedicht %1").arg(i));
            p->setUpdatedAt(utc("2024-01-01T00:00:00").addSecs(i));
            p->setRichTextData(QByteArray(200 * 1024, char('a' + i % 26)));
            poems.append(p);
        }
        context.save();
        QWidget widget;
        auto actions = std::make_unique<BackupActions>(
            &widget, context,
            BackupActions::Hooks{.fetchAllPoems = [&](bool) { return context.fetch(Poem::fetchRequest()); },
                                 .setScanStatus = [&](const QString& status) { statuses << status; },
                                 .setLastBackupURL = [](const std::optional<QString>&) {},
                                 .restoreDidFinish = [] {}});
        actions->runDailyAutomaticBackupIfNeeded();
        if (quitAtOnce) {
            actions.reset();
        } else {
            // Saved while the file is written: the backup keeps what was there before.
            poems[3]->setTitle(QStringLiteral("Geändert"));
            poems[3]->setRichTextData(QByteArrayLiteral("neu"));
            poems[7]->setRichTextData(std::nullopt);
            context.save();
            Poem* added = context.insertNewPoem();
            added->setId(QUuid::createUuid());
            added->setTitle(QStringLiteral("Später"));
            context.save();
            actions->waitForDailyBackup();
        }
    }
    const QStringList files = QDir(safetyFolder()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first().startsWith(QStringLiteral("daily-")) && files.first().endsWith(QStringLiteral(".json")));
    const BackupExporter::Backup backup = BackupCodec::readFile(safetyFolder() + u'/' + files.first());
    QCOMPARE(backup.poems.size(), 40);
    for (const BackupExporter::PoemBackup& poem : backup.poems) {
        const int i = poem.title->mid(8).toInt();
        QVERIFY2(poem.title->startsWith(QStringLiteral("Gedicht ")), qPrintable(*poem.title));
        QCOMPARE(poem.richTextData.bytes(), std::optional<QByteArray>(QByteArray(200 * 1024, char('a' + i % 26))));
    }
    if (quitAtOnce) {
        QVERIFY(statuses.isEmpty()); // nobody left to tell
    } else {
        QCOMPARE(statuses,
                 QStringList{QStringLiteral("Automatische Tagessicherung erstellt: 40 Gedichte gespeichert. Datei: ")
                             + files.first()});
    }
}

void BackupActionsDailyTest::dailyBackupIsASnapshot_data()
{
    QTest::addColumn<bool>("quitAtOnce");
    QTest::newRow("poems saved while it is written") << false;
    QTest::newRow("quit while it is written") << true;
}

void BackupActionsDailyTest::dailyBackupOvertakenByANewerStatus_data()
{
    QTest::addColumn<bool>("written");
    QTest::newRow("daily backup written") << true;
    QTest::newRow("daily backup failed") << false;
}

// A manual backup is reported while the daily one is still being written: the daily result,
// written or failed, replaces neither the status nor the file it names. A written daily
// backup still counts for the day; a failed one does not, so the next appearance tries again.
void BackupActionsDailyTest::dailyBackupOvertakenByANewerStatus()
{
    QFETCH(bool, written);
    Window window;
    window.add(QStringLiteral("Eins"));
    if (!written) {
        QDir().mkpath(ApplicationFolder::path());
        writeFile(safetyFolder(), "im Weg");
    }
    auto busy = std::make_unique<BusyWorkerPool>(); // the daily file waits for a free thread
    window.actions.runDailyAutomaticBackupIfNeeded();
    QVERIFY(window.actions.isDailyBackupRunning());
    const QString manual = m_dir.filePath(QStringLiteral("manuell.json"));
    window.actions.exportBackup(manual);
    busy->release();
    window.actions.waitForDailyBackup();
    QCOMPARE(window.statuses, QStringList{QStringLiteral("Sicherung erstellt: 1 Gedichte gespeichert. Datei: manuell.json")});
    QCOMPARE(window.lastBackupURL, std::optional<QString>(manual));
    QCOMPARE(safetyBackups(QStringLiteral("daily")).size(), written ? 1 : 0);
    QCOMPARE(UserDefaults::string(QStringLiteral("lastAutomaticBackupDay")),
             written ? std::optional<QString>(BackupActions::automaticBackupDayString()) : std::nullopt);
}

// The daily backup holds the poems as the window holds them when it starts, changes not saved
// yet included and in the window's order, the same as a backup written right then, though the
// window's thread does not go through the archive for it: its own fetch of every poem is not
// asked for.
void BackupActionsDailyTest::dailyBackupHoldsWhatTheWindowHolds()
{
    PersistenceController controller(m_dir.filePath(QStringLiteral("window.sqlite")));
    ManagedObjectContext& context = controller.container().viewContext();
    QList<Poem*> poems;
    const auto add = [&](const QString& title, std::optional<QDateTime> updatedAt) {
        Poem* p = context.insertNewPoem();
        p->setId(QUuid::createUuid());
        p->setTitle(title);
        p->setText(title + QStringLiteral("\n\nzweite Strophe"));
        p->setUpdatedAt(updatedAt);
        p->setRichTextData(title.toUtf8().repeated(100));
        poems.append(p);
        return p;
    };
    add(QStringLiteral("Alt"), utc("2023-01-01T00:00:00"));
    add(QStringLiteral("Gleichzeitig A"), utc("2024-01-01T00:00:00"));
    add(QStringLiteral("Ohne Zeit"), std::nullopt);
    add(QStringLiteral("Gleichzeitig B"), utc("2024-01-01T00:00:00"));
    add(QStringLiteral("Im Papierkorb"), utc("2024-02-01T00:00:00"))->setDeletedAt(utc("2024-02-02T00:00:00"));
    add(QStringLiteral("Wird gelöscht"), utc("2024-03-01T00:00:00"));
    add(QStringLiteral("Text geändert"), utc("2022-01-01T00:00:00"));
    context.save();
    // Not saved: a changed title, a changed rich text, a deletion and two new poems.
    poems[0]->setTitle(QStringLiteral("Alt, ungespeichert geändert"));
    poems[0]->setUpdatedAt(utc("2024-01-01T00:00:00"));
    poems[6]->setRichTextData(QByteArrayLiteral("neuer Text"));
    context.deleteObject(poems[5]);
    add(QStringLiteral("Neu gleichzeitig"), utc("2024-01-01T00:00:00"));
    add(QStringLiteral("Neu ohne Zeit"), std::nullopt);

    int fetches = 0;
    QStringList statuses;
    QWidget widget;
    BackupActions actions(&widget, context,
                          BackupActions::Hooks{.fetchAllPoems =
                                                   [&](bool includeDeleted) {
                                                       ++fetches;
                                                       FetchRequest request = Poem::fetchRequest();
                                                       if (!includeDeleted)
                                                           request.predicate = [](const Poem& p) { return !p.deletedAt(); };
                                                       request.sortDescriptors = {
                                                           SortDescriptor(QStringLiteral("updatedAt"), false)};
                                                       return context.fetch(request);
                                                   },
                                               .setScanStatus = [&](const QString& status) { statuses << status; },
                                               .setLastBackupURL = [](const std::optional<QString>&) {},
                                               .restoreDidFinish = [] {}});
    // What a backup written now holds.
    const QString expectedPath = m_dir.filePath(QStringLiteral("jetzt.json"));
    actions.exportBackup(expectedPath);
    QCOMPARE(fetches, 1);

    actions.runDailyAutomaticBackupIfNeeded();
    QCOMPARE(fetches, 1);
    // Saved while it is written: not in it.
    poems[1]->setTitle(QStringLiteral("Später geändert"));
    context.save();
    actions.waitForDailyBackup();
    const QStringList files = safetyBackups(QStringLiteral("daily"));
    QCOMPARE(files.size(), 1);
    QCOMPARE(statuses.last(),
             QStringLiteral("Automatische Tagessicherung erstellt: 8 Gedichte gespeichert. Datei: ") + files.first());

    const auto poemsOf = [](const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QJsonArray();
        return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("poems")).toArray();
    };
    const QJsonArray expected = poemsOf(expectedPath);
    const QJsonArray daily = poemsOf(safetyFolder() + u'/' + files.first());
    QCOMPARE(expected.size(), 8);
    QStringList titles;
    for (const QJsonValue& poem : expected)
        titles << poem.toObject().value(QStringLiteral("title")).toString();
    QCOMPARE(titles,
             (QStringList{"Im Papierkorb", "Alt, ungespeichert geändert", "Gleichzeitig A", "Gleichzeitig B", "Neu gleichzeitig",
                          "Text geändert", "Ohne Zeit", "Neu ohne Zeit"}));
    QCOMPARE(daily, expected);
}

// A quit right as a daily backup is written: the file is whole, nobody is told, and the
// answer on its way reaches nothing of the actions that are gone (run under a thread checker
// too).
void BackupActionsDailyTest::quitAsTheDailyBackupEnds()
{
    PersistenceController controller(m_dir.filePath(QStringLiteral("quit-at-end.sqlite")));
    ManagedObjectContext& context = controller.container().viewContext();
    Poem* poem = context.insertNewPoem();
    poem->setId(QUuid::createUuid());
    poem->setTitle(QStringLiteral("Abendlied"));
    context.save();
    QStringList statuses;
    QWidget widget;
    const int quits = 25;
    for (int i = 0; i < quits; ++i) {
        // Each quit leaves its own file; it is taken away so the next start writes again.
        QDir(safetyFolder()).removeRecursively();
        UserDefaults::remove(QStringLiteral("lastAutomaticBackupDay"));
        auto actions = std::make_unique<BackupActions>(
            &widget, context,
            BackupActions::Hooks{.fetchAllPoems = [&](bool) { return context.fetch(Poem::fetchRequest()); },
                                 .setScanStatus = [&](const QString& status) { statuses << status; },
                                 .setLastBackupURL = [](const std::optional<QString>&) {},
                                 .restoreDidFinish = [] {}});
        actions->runDailyAutomaticBackupIfNeeded();
        if (i % 2) {
            // The writing is over and its answer about to be sent.
            QDeadlineTimer deadline(10000);
            while (actions->isDailyBackupRunning() && !deadline.hasExpired()) { }
        }
        actions.reset();
        QCoreApplication::processEvents();
        // One whole file, nothing else, and its day is stored.
        QCOMPARE(QDir(safetyFolder()).entryList({QStringLiteral("daily-*.json")}, QDir::Files).size(), 1);
        QCOMPARE(QDir(safetyFolder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        QCOMPARE(UserDefaults::string(QStringLiteral("lastAutomaticBackupDay")), BackupActions::automaticBackupDayString());
    }
    quill::workerPool()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY(statuses.isEmpty());
}

// A quit while the daily backup is written waits for the file and stores its day, so the next
// start of the same day writes no second file. Nobody is told of the file.
void BackupActionsDailyTest::quitWhileTheDailyBackupIsWrittenCountsForTheDay()
{
    PersistenceController controller(m_dir.filePath(QStringLiteral("quit-day.sqlite")));
    ManagedObjectContext& context = controller.container().viewContext();
    for (int i = 0; i < 200; ++i) {
        Poem* poem = context.insertNewPoem();
        poem->setId(QUuid::createUuid());
        poem->setTitle(QStringLiteral("Gedicht %1").arg(i));
        poem->setRichTextData(QByteArray(20 * 1024, char('a' + i % 26)));
    }
    context.save();
    QStringList statuses;
    QWidget widget;
    const auto start = [&] {
        return std::make_unique<BackupActions>(&widget, context,
                                               BackupActions::Hooks{[&](bool) { return context.fetch(Poem::fetchRequest()); },
                                                                    [&](const QString& status) { statuses << status; },
                                                                    [](const std::optional<QString>&) {}, [] {}});
    };
    auto actions = start();
    actions->runDailyAutomaticBackupIfNeeded();
    QVERIFY(actions->isDailyBackupRunning());
    actions.reset(); // the quit
    QCOMPARE(UserDefaults::string(QStringLiteral("lastAutomaticBackupDay")), BackupActions::automaticBackupDayString());
    QCOMPARE(safetyBackups(QStringLiteral("daily")).size(), 1);
    QCOMPARE(BackupCodec::readFile(safetyFolder() + u'/' + safetyBackups(QStringLiteral("daily")).first()).poems.size(), 200);

    // The next start, the same day.
    actions = start();
    actions->runDailyAutomaticBackupIfNeeded();
    QVERIFY(!actions->isDailyBackupRunning());
    actions->waitForDailyBackup();
    QCOMPARE(safetyBackups(QStringLiteral("daily")).size(), 1);
    quill::workerPool()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY(statuses.isEmpty());
}

void BackupActionsDailyTest::wholeDailyFileOfTodayCountsForTheDay_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("counts");
    const QString today = BackupExporter::timestamp().left(10);
    const QString yesterday = BackupExporter::timestamp(QDateTime::currentDateTime().addDays(-1)).left(10);
    QTest::newRow("whole file of today") << QStringLiteral("daily-%1-000001.json").arg(today) << true << true;
    QTest::newRow("second file of a second") << QStringLiteral("daily-%1-235959-2.json").arg(today) << true << true;
    QTest::newRow("file of yesterday") << QStringLiteral("daily-%1-120000.json").arg(yesterday) << true << false;
    QTest::newRow("file still being written") << QStringLiteral("daily-%1-000001.json.aB3dEf").arg(today) << true << false;
    QTest::newRow("file cut off") << QStringLiteral("daily-%1-000001.json").arg(today) << false << false;
    QTest::newRow("other safety backup of today") << QStringLiteral("pre-restore-%1-000001.json").arg(today) << true << false;
}

// A daily file of today that is whole counts as today's backup though its day was never stored
// (the program was killed right after writing it): the start stores the day and writes nothing.
void BackupActionsDailyTest::wholeDailyFileOfTodayCountsForTheDay()
{
    QFETCH(QString, name);
    QFETCH(bool, whole);
    QFETCH(bool, counts);
    Window window;
    window.add(QStringLiteral("Eins"));
    QDir().mkpath(safetyFolder());
    BackupExporter::Backup backup;
    backup.app = QStringLiteral("quillStead");
    backup.schemaVersion = 3;
    backup.exportedAt = utc("2024-06-01T00:00:00");
    const QByteArray bytes = BackupCodec::encode(backup);
    writeFile(safetyFolder() + u'/' + name, whole ? bytes : bytes.left(bytes.size() / 2));
    const qsizetype before = safetyBackups(QStringLiteral("daily")).size();

    window.actions.runDailyAutomaticBackupIfNeeded();
    window.actions.waitForDailyBackup();
    QCOMPARE(safetyBackups(QStringLiteral("daily")).size(), counts ? before : before + 1);
    QCOMPARE(UserDefaults::string(QStringLiteral("lastAutomaticBackupDay")), BackupActions::automaticBackupDayString());
    QCOMPARE(window.statuses.size(), counts ? 0 : 1);
}

QTEST_MAIN(BackupActionsDailyTest)
#include "tst_BackupActionsDaily.moc"
