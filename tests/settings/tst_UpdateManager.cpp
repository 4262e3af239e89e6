/*
 * Tests UpdateManager through a real UpdaterController whose feed is a local file written into a
 * temporary folder. managerFor builds the controller from a feed address, a current version and a
 * user driver that appends each CheckResult to a list. Tests therefore see check outcomes only
 * through that list, and wait for it with QTRY_COMPARE, which polls the event loop until the
 * expected count appears. The stored automatic choice and last check time live in UserDefaults.
 * These are cleared before each test, and the clock is fixed inside a test and reset after it, so
 * start-up checks and recorded dates are predictable. Feed parsing is also tested directly through
 * the static newestVersionInFeed.
 */
#include "SettingsTestFixture.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "settings/UpdateManager.h"
#include "settings/UpdaterController.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Writes contents to appcast.xml inside dir, replacing any earlier file, and returns that path,
// which stays valid only as long as dir exists.
QString writeFeed(const QTemporaryDir& dir, const QByteArray& contents)
{
    const QString path = dir.filePath(QStringLiteral("appcast.xml"));
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(contents);
    return path;
}

// Its three items give versions in two ways: as an element, and as an enclosure attribute.
// Compared part by part as numbers, 1.10 is the newest, because its second part 10 beats the 9 of
// 1.9 and the 2 of 1.2.3, although as text 1.9 would sort last.
const QByteArray kFeed = "<?xml version=\"1.0\"?>"
                         "<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
                         "<item><sparkle:shortVersionString>1.9</sparkle:shortVersionString></item>"
                         "<item><enclosure url=\"x\" sparkle:shortVersionString=\"1.10\"/></item>"
                         "<item><sparkle:shortVersionString>1.2.3</sparkle:shortVersionString></item>"
                         "</channel></rss>";

// When results is given, it collects every result the updater hands its user driver. The default
// version 1.2 is older than the newest version in kFeed, so a successful check against kFeed
// offers an update.
std::unique_ptr<UpdateManager> managerFor(const QString& feed, QList<UpdaterController::CheckResult>* results = nullptr,
                                          const QString& version = QStringLiteral("1.2"))
{
    auto updater = std::make_unique<UpdaterController>(UpdaterController::Configuration{feed, QStringLiteral("key")});
    updater->setCurrentVersion(version);
    // The lambda holds only the pointer, so each test declares its list before the manager; the
    // manager is then destroyed first and never appends to a dead list.
    updater->setUserDriver([results](const UpdaterController::CheckResult& result) {
        if (results)
            results->append(result);
    });
    return std::make_unique<UpdateManager>(std::move(updater));
}

} // namespace

class UpdateManagerTest : public QObject {
    Q_OBJECT

private slots:
    // Without this, an automatic choice or check date stored by one test could start or suppress a
    // check in the next.
    void init() { clearUserDefaults(); }
    // Undoes any Clock::setFixed so a fixed time never leaks into later tests.
    void cleanup() { quill::Clock::reset(); }

    void feedAddressDecidesWhetherChecksArePossible_data();
    void feedAddressDecidesWhetherChecksArePossible();
    void automaticChoiceIsKeptByTheUpdaterAndReportedBack();
    void checkRecordsTheDateAndComparesVersions_data();
    void checkRecordsTheDateAndComparesVersions();
    void automaticCheckAtStartAtMostOnceADay();
    void feedThatIsNoFeedIsAFailedCheck_data();
    void feedThatIsNoFeedIsAFailedCheck();
    void newestVersionInFeed_data();
    void newestVersionInFeed();
    void versionsOfAnySizeCompare_data();
    void versionsOfAnySizeCompare();
    void feedThatIsNoFileFailsAtOnce_data();
    void feedThatIsNoFileFailsAtOnce();
};

// In these rows, only a file: URL or an absolute path makes the feed checkable; empty, remote and
// relative addresses do not.
void UpdateManagerTest::feedAddressDecidesWhetherChecksArePossible_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<bool>("canCheck");
    QTemporaryDir dir;
    QTest::newRow("none") << QString() << false;
    QTest::newRow("file url") << QStringLiteral("file:///srv/updates/appcast.xml") << true;
    QTest::newRow("absolute path") << QStringLiteral("/srv/updates/appcast.xml") << true;
    // Remote addresses are never fetched by this updater.
    QTest::newRow("https") << QStringLiteral("https://example.org/appcast.xml") << false;
    QTest::newRow("relative") << QStringLiteral("appcast.xml") << false;
}

void UpdateManagerTest::feedAddressDecidesWhetherChecksArePossible()
{
    QFETCH(QString, feed);
    QFETCH(bool, canCheck);
    auto manager = managerFor(feed);
    QCOMPARE(manager->canCheckForUpdates(), canCheck);
    if (!canCheck) {
        // A check asked for anyway changes nothing.
        manager->checkForUpdates();
        // Gives a wrongly started check 20 ms to record its date before the test confirms that
        // nothing was recorded, neither on the manager nor under SULastCheckTime in UserDefaults.
        QTest::qWait(20);
        QVERIFY(!manager->lastUpdateCheckDate());
        QVERIFY(!UserDefaults::contains(QStringLiteral("SULastCheckTime")));
    }
}

void UpdateManagerTest::automaticChoiceIsKeptByTheUpdaterAndReportedBack()
{
    {
        auto manager = managerFor(QString());
        QVERIFY(!manager->automaticallyChecksForUpdates());
        // The spy counts changed signals, showing that only a real change of value emits one.
        QSignalSpy changed(manager.get(), &UpdateManager::changed);
        manager->setAutomaticallyChecksForUpdates(true);
        QCOMPARE(changed.count(), 1);
        QVERIFY(manager->automaticallyChecksForUpdates());
        // Asking again for the value it holds reports nothing new.
        manager->setAutomaticallyChecksForUpdates(true);
        QCOMPARE(changed.count(), 1);
    }
    // A new process starts with the stored choice.
    auto manager = managerFor(QString());
    QVERIFY(manager->automaticallyChecksForUpdates());
    manager->setAutomaticallyChecksForUpdates(false);
    QVERIFY(!managerFor(QString())->automaticallyChecksForUpdates());
}

void UpdateManagerTest::checkRecordsTheDateAndComparesVersions_data()
{
    QTest::addColumn<QString>("ourVersion");
    QTest::addColumn<bool>("updateAvailable");
    // Against the newest listed 1.10: 1.2 is older since 2 < 10, 1.10 is equal, and 2.0 is newer
    // in its first part. Only the older row expects an update.
    QTest::newRow("older") << QStringLiteral("1.2") << true;
    QTest::newRow("same") << QStringLiteral("1.10") << false;
    QTest::newRow("newer") << QStringLiteral("2.0") << false;
}

void UpdateManagerTest::checkRecordsTheDateAndComparesVersions()
{
    QFETCH(QString, ourVersion);
    QFETCH(bool, updateAvailable);
    QTemporaryDir dir;
    const QString feed = writeFeed(dir, kFeed);
    const QDateTime now(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);
    quill::Clock::setFixed(now);
    QList<UpdaterController::CheckResult> results;
    // Passes the feed as a file: URL, whereas other tests pass the plain path; both forms are
    // accepted.
    auto manager = managerFor(QUrl::fromLocalFile(feed).toString(), &results, ourVersion);
    QVERIFY(!manager->lastUpdateCheckDate());

    manager->checkForUpdates();
    QTRY_COMPARE(results.size(), 1);
    // Counts as user-initiated because checkForUpdates was called directly, not at start.
    QVERIFY(results[0].userInitiated);
    QVERIFY(results[0].succeeded);
    QCOMPARE(results[0].newestVersion, QStringLiteral("1.10"));
    QCOMPARE(results[0].updateAvailable, updateAvailable);
    // The recorded date is exactly the fixed clock time, so it comes from quill::Clock.
    QCOMPARE(manager->lastUpdateCheckDate(), now);
    QVERIFY(manager->canCheckForUpdates());
    // The date survives a restart.
    QCOMPARE(managerFor(QUrl::fromLocalFile(feed).toString())->lastUpdateCheckDate(), now);
}

void UpdateManagerTest::automaticCheckAtStartAtMostOnceADay()
{
    QTemporaryDir dir;
    const QString feed = writeFeed(dir, kFeed);
    // Enabled before any manager exists, so the manager's construction itself must start a check.
    UserDefaults::setValue(QStringLiteral("SUEnableAutomaticChecks"), true);
    const QDateTime first(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);
    quill::Clock::setFixed(first);
    QList<UpdaterController::CheckResult> results;
    auto manager = managerFor(feed, &results);
    // The mirrored values hold the updater's, not the start values.
    QVERIFY(manager->automaticallyChecksForUpdates());
    // The start check arrives without any checkForUpdates call and is marked as not
    // user-initiated.
    QTRY_COMPARE(results.size(), 1);
    QVERIFY(!results[0].userInitiated);

    // One hour after the recorded check, a new manager must not check again; the 50 ms wait gives
    // a wrongly started check time to show up in the shared list.
    quill::Clock::setFixed(first.addSecs(3600));
    auto sameDay = managerFor(feed, &results);
    QTest::qWait(50);
    QCOMPARE(results.size(), 1);

    // A full day later the start check runs again, adding the second result.
    quill::Clock::setFixed(first.addDays(1));
    auto nextDay = managerFor(feed, &results);
    QTRY_COMPARE(results.size(), 2);

    // A feed that cannot be read is a failed check, not a crash.
    QFile::remove(feed);
    // The first manager is reused here; the check fails on the missing file, and the failure is
    // reported as the third result.
    manager->checkForUpdates();
    QTRY_COMPARE(results.size(), 3);
    QVERIFY(!results[2].succeeded);
}

void UpdateManagerTest::feedThatIsNoFeedIsAFailedCheck_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<bool>("succeeded");
    // Half of kFeed stops in the middle of its markup. The no-versions row is well-formed, so it
    // succeeds yet offers no update.
    QTest::newRow("cut short") << kFeed.left(kFeed.size() / 2) << false;
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("not xml") << QByteArray("404 Not Found") << false;
    QTest::newRow("no versions") << QByteArray("<rss><channel/></rss>") << true;
}

void UpdateManagerTest::feedThatIsNoFeedIsAFailedCheck()
{
    QFETCH(QByteArray, feed);
    QFETCH(bool, succeeded);
    QTemporaryDir dir;
    QList<UpdaterController::CheckResult> results;
    auto manager = managerFor(writeFeed(dir, feed), &results);
    manager->checkForUpdates();
    QTRY_COMPARE(results.size(), 1);
    // A broken feed never passes for "quillStead ist auf dem neuesten Stand."
    QCOMPARE(results[0].succeeded, succeeded);
    // No row may offer an update, and after a failed check the manager can still check again.
    QVERIFY(!results[0].updateAvailable);
    QVERIFY(manager->canCheckForUpdates());
}

void UpdateManagerTest::newestVersionInFeed_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<QString>("newest");
    QTest::newRow("elements and attributes") << kFeed << QStringLiteral("1.10");
    QTest::newRow("no versions") << QByteArray("<rss><channel/></rss>") << QString();
    QTest::newRow("broken xml") << QByteArray("<rss><channel><item>") << QString();
    QTest::newRow("not a version") << QByteArray(
        "<rss xmlns:sparkle=\"s\"><sparkle:shortVersionString>neu</sparkle:shortVersionString></rss>")
                                   << QString();
    // Only the number is taken: nothing that follows it is ever shown.
    QTest::newRow("markup after the number") << QByteArray(
        "<rss xmlns:sparkle=\"s\"><item sparkle:shortVersionString=\"2.0&lt;h1&gt;Gro&#223;&lt;/h1&gt;&lt;a href='x'&gt;hier&lt;/a&gt;\"/></rss>")
                                             << QStringLiteral("2.0");
    // Surrounding spaces are trimmed and everything from the hyphen on is dropped, leaving 3.1.4.
    QTest::newRow("suffix") << QByteArray(
        "<rss xmlns:sparkle=\"s\"><sparkle:shortVersionString> 3.1.4-beta 2 </sparkle:shortVersionString></rss>")
                            << QStringLiteral("3.1.4");
    // Each part is read as a number, so 01.002 becomes 1.2.
    QTest::newRow("leading zeros") << QByteArray(
        "<rss xmlns:sparkle=\"s\"><sparkle:shortVersionString>01.002</sparkle:shortVersionString></rss>")
                                   << QStringLiteral("1.2");
    // Both values exceed any 64-bit integer, yet the 21-digit one still wins over the 20-digit
    // one.
    QTest::newRow("huge") << QByteArray(
        "<rss xmlns:sparkle=\"s\"><sparkle:shortVersionString>999999999999999999999</sparkle:shortVersionString>"
        "<sparkle:shortVersionString>99999999999999999999</sparkle:shortVersionString></rss>")
                          << QStringLiteral("999999999999999999999");
    // A 101-digit version is refused outright, while the 21-digit one above is accepted.
    QTest::newRow("over-long") << QByteArray("<rss xmlns:sparkle=\"s\"><sparkle:shortVersionString>" + QByteArray(101, '9')
                                             + "</sparkle:shortVersionString></rss>")
                               << QString();
}

void UpdateManagerTest::newestVersionInFeed()
{
    QFETCH(QByteArray, feed);
    QFETCH(QString, newest);
    // value_or maps a feed with no readable version to an empty string, so the rows expecting none
    // compare against QString().
    QCOMPARE(UpdaterController::newestVersionInFeed(feed).value_or(QString()), newest);
}

void UpdateManagerTest::versionsOfAnySizeCompare_data()
{
    QTest::addColumn<QString>("ours");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<bool>("updateAvailable");
    QTest::addColumn<QString>("shown");
    // 18446744073709551616 is 2^64, one past the largest unsigned 64-bit value, so equality must
    // hold beyond that range. In the trailing-zero row, 1 equals 1.0, while the shown version
    // keeps the listed text. Unreadable versions on either side fail the check and show nothing.
    QTest::newRow("huge is newer") << "1.2"
                                   << "999999999999999999999" << true << true << "999999999999999999999";
    QTest::newRow("huge against huge") << "999999999999999999999"
                                       << "1000000000000000000000.0" << true << true << "1000000000000000000000.0";
    QTest::newRow("same huge") << "18446744073709551616.1"
                               << "18446744073709551616.1" << true << false << "18446744073709551616.1";
    QTest::newRow("trailing zero") << "1"
                                   << "1.0" << true << false << "1.0";
    QTest::newRow("listed not a version") << "1.2"
                                          << "Version zwei" << false << false << "";
    QTest::newRow("ours not a version") << "entwicklung"
                                        << "1.2" << false << false << "";
}

void UpdateManagerTest::versionsOfAnySizeCompare()
{
    QFETCH(QString, ours);
    QFETCH(QString, listed);
    QFETCH(bool, succeeded);
    QFETCH(bool, updateAvailable);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    // The listed text goes into the element unescaped, as the only version in the feed.
    const QString feed = writeFeed(dir,
                                   "<rss xmlns:sparkle=\"s\"><item><sparkle:shortVersionString>" + listed.toUtf8()
                                       + "</sparkle:shortVersionString></item></rss>");
    QList<UpdaterController::CheckResult> results;
    auto manager = managerFor(feed, &results, ours);
    manager->checkForUpdates();
    QTRY_COMPARE(results.size(), 1);
    // A version that cannot be read never passes for "quillStead ist auf dem neuesten Stand."
    QCOMPARE(results[0].succeeded, succeeded);
    QCOMPARE(results[0].updateAvailable, updateAvailable);
    QCOMPARE(results[0].newestVersion, shown);
}

void UpdateManagerTest::feedThatIsNoFileFailsAtOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO without a writer") << "fifo";
    QTest::newRow("folder") << "folder";
    QTest::newRow("device") << "device";
    QTest::newRow("over the size limit") << "large";
}

void UpdateManagerTest::feedThatIsNoFileFailsAtOnce()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("appcast.xml"));
    // The FIFO has no writer, so a plain blocking open would never return.
    if (kind == u"fifo") {
        // Opening it to read would wait for a writer for ever.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == u"device") {
        // /dev/zero never ends, so it could be read forever.
        path = QStringLiteral("/dev/zero");
    } else {
        QByteArray big = kFeed;
        // Inserting 4 MiB of spaces (4194304 bytes) before </channel> keeps the XML valid, so only
        // the size can cause the failure.
        big.insert(big.indexOf("</channel>"), QByteArray(4 * 1024 * 1024, ' '));
        writeFeed(dir, big);
    }
    QList<UpdaterController::CheckResult> results;
    auto manager = managerFor(path, &results);
    manager->checkForUpdates();
    QTRY_COMPARE(results.size(), 1);
    // The check fails in every row, and the manager can still check again afterward.
    QVERIFY(!results[0].succeeded);
    QVERIFY(manager->canCheckForUpdates());
}

// The moc include is needed because UpdateManagerTest declares Q_OBJECT inside this .cpp file.
QTEST_MAIN(UpdateManagerTest)
#include "tst_UpdateManager.moc"
