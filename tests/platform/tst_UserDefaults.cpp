/*
 * Checks that UserDefaults, which keep what they have read, still see changes made through
 * themselves, on another thread, through a separate QSettings on the same INI file, or by
 * replacing that file from outside. Each test starts from init, which empties the file and sets
 * poemFooterPlace to Weimar. The last test shows that a write the disk refuses keeps the new value
 * in the program while the file stays as it was.
 */
#include "platform/UserDefaults.h"

#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"

#include <QSaveFile>
#include <QSettings>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

std::unique_ptr<QSettings> otherSettingsObject()
{
    // Each call makes a new QSettings on the INI file for this organization and application, so
    // its writes go around UserDefaults; the tests take this to be the file UserDefaults use.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("quillStead"),
                                       QStringLiteral("quillStead"));
}

void onAnotherThread(const std::function<void()>& work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    // Waits up to ten seconds, so the work is done once this returns.
    QVERIFY(thread->wait(10000));
}

} // namespace

// The user defaults keep what they have read; these are the changes they must still see.
class UserDefaultsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void changeInTheProgramIsReadAtOnce_data();
    void changeInTheProgramIsReadAtOnce();
    void changeByAnotherProgramIsRead();
    void failedWriteHoldsUntilTheEnd();
};

void UserDefaultsTest::init()
{
    otherSettingsObject()->clear();
    UserDefaults::setValue(QStringLiteral("poemFooterPlace"), QStringLiteral("Weimar"));
}

using Change = std::function<void()>;
// Needed so that the table column can hold a std::function.
Q_DECLARE_METATYPE(Change)

void UserDefaultsTest::changeInTheProgramIsReadAtOnce_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QVariant>("expected");
    const QString key = QStringLiteral("poemFooterPlace");
    QTest::newRow("written here") << Change([key] { UserDefaults::setValue(key, QStringLiteral("Jena")); })
                                  << QVariant(QStringLiteral("Jena"));
    QTest::newRow("removed here") << Change([key] { UserDefaults::remove(key); }) << QVariant();
    QTest::newRow("written on another thread")
        << Change([key] { onAnotherThread([key] { UserDefaults::setValue(key, QStringLiteral("Jena")); }); })
        << QVariant(QStringLiteral("Jena"));
    QTest::newRow("written through another settings object")
        << Change([key] { otherSettingsObject()->setValue(key, QStringLiteral("Jena")); }) << QVariant(QStringLiteral("Jena"));
    QTest::newRow("cleared through another settings object") << Change([] { otherSettingsObject()->clear(); }) << QVariant();
}

// Read on this thread and on another before and after the change, so that both have their
// values when it comes.
void UserDefaultsTest::changeInTheProgramIsReadAtOnce()
{
    QFETCH(Change, change);
    QFETCH(QVariant, expected);
    const QString key = QStringLiteral("poemFooterPlace");
    QVariant elsewhere;
    QThread worker;
    QObject there;
    there.moveToThread(&worker);
    worker.start();
    // Stops and joins the worker on every exit, including the early return of a failed QCOMPARE.
    const auto stopWorker = qScopeGuard([&] {
        worker.quit();
        worker.wait();
    });
    const auto readThere = [&] {
        // Blocks until the read has run on the worker thread, so elsewhere is set before it is
        // compared.
        QMetaObject::invokeMethod(
            &there, [&] { elsewhere = UserDefaults::value(key); }, Qt::BlockingQueuedConnection);
    };
    QCOMPARE(UserDefaults::value(key), QVariant(QStringLiteral("Weimar")));
    // Reading before the change lets both threads hold the old value, so the later reads show
    // whether that value was dropped.
    readThere();
    QCOMPARE(elsewhere, QVariant(QStringLiteral("Weimar")));

    change();

    QCOMPARE(UserDefaults::value(key), expected);
    readThere();
    QCOMPARE(elsewhere, expected);
}

// Another program (a second window of the program, an editor) writes the file: the change is
// read within a few seconds.
void UserDefaultsTest::changeByAnotherProgramIsRead()
{
    const QString key = QStringLiteral("poemFooterPlace");
    QCOMPARE(UserDefaults::value(key), QVariant(QStringLiteral("Weimar")));
    QSaveFile file(otherSettingsObject()->fileName());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\npoemFooterPlace=Rudolstadt\n");
    QVERIFY(file.commit());
    // Polls for up to five seconds and lets events run between tries, since a change from outside
    // is seen only after a while.
    QTRY_COMPARE_WITH_TIMEOUT(UserDefaults::value(key), QVariant(QStringLiteral("Rudolstadt")), 5000);
}

// A change the disk does not take holds in the program until it ends, and the file keeps what
// it had.
void UserDefaultsTest::failedWriteHoldsUntilTheEnd()
{
    const QString key = QStringLiteral("poemFooterPlace");
    const QString path = otherSettingsObject()->fileName();
    const QByteArray before = TestFiles::read(path);
    QVERIFY(before.contains("Weimar"));
    const UserDefaults::WriteCheck check;
    {
        // While full is in scope the write fails; the scope ends before the checks so the file can
        // be read normally.
        const FileSizeLimit full(16);
        QVERIFY(!UserDefaults::setValue(key, QStringLiteral("Jena")));
    }
    QVERIFY(check.failed());
    QCOMPARE(TestFiles::read(path), before);
    QCOMPARE(UserDefaults::value(key), QVariant(QStringLiteral("Jena")));
}

QTEST_GUILESS_MAIN(UserDefaultsTest)
#include "tst_UserDefaults.moc"
