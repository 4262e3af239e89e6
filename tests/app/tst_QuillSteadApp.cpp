/*
 * Starts the built quillStead executable as a child process and checks its exit code and standard
 * error. Before each test, `init` deletes the default store file with its `-wal` and `-shm`
 * companions and requires that the program has been built. `runProgram` waits up to 20 seconds and
 * reports a hang or a crash as exit code -1. One test plants a file that is no database; the other
 * holds the store and the single-instance channel in this process to play the running program.
 */
#include "app/L10n.h"
#include "app/PersistenceController.h"
#include "app/SingleInstance.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

// Starts the real program, as a person would, against the test's own data folder.
class QuillSteadAppTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void damagedStoreEndsTheProgramWithTheLoadMessage();
    void secondStartRaisesTheRunningProgram();

private:
    struct Outcome {
        int exitCode;
        QString standardError;
    };
    static Outcome runProgram();
};

void QuillSteadAppTest::init()
{
    const QString path = PersistenceController::defaultStorePath();
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    QVERIFY2(QFile::exists(QStringLiteral(QUILL_BUILD_DIR "/quillStead")), "build the quillStead program first");
}

QuillSteadAppTest::Outcome QuillSteadAppTest::runProgram()
{
    QProcess program;
    program.start(QStringLiteral(QUILL_BUILD_DIR "/quillStead"), {});
    if (!program.waitForFinished(20000)) {
        program.kill();
        program.waitForFinished();
        return {-1, QStringLiteral("the program did not end")};
    }
    // A crash maps to -1, so `exitCode > 0` passes only on a normal exit with an error code.
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromUtf8(program.readAllStandardError())};
}

void QuillSteadAppTest::damagedStoreEndsTheProgramWithTheLoadMessage()
{
    const QString path = PersistenceController::defaultStorePath();
    QDir().mkpath(QFileInfo(path).path());
    // 12 bytes repeated 1000 times: 12000 bytes without a database header.
    const QByteArray damaged = QByteArray("kein SQLite ").repeated(1000);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }

    const Outcome outcome = runProgram();

    QVERIFY(outcome.exitCode > 0);
    const QString expected = QStringLiteral("Core Data load failed: ")
        + L10n::localized(QStringLiteral("Die Gedichtablage konnte nicht geöffnet werden."))
        + QStringLiteral(", {path = \"%1\"; reason = \"file is not a database\"}").arg(path);
    QVERIFY2(outcome.standardError.contains(expected), qPrintable(outcome.standardError));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The program must leave the damaged file byte for byte as it was.
    QCOMPARE(file.readAll(), damaged);
}

void QuillSteadAppTest::secondStartRaisesTheRunningProgram()
{
    // This test process plays the running program: it holds the store and listens.
    PersistenceController running(PersistenceController::defaultStorePath());
    {
        SingleInstance channel;
        // The channel listens under the store path. A second start must emit `raiseRequested` and
        // then exit with 0.
        QVERIFY(channel.listen(PersistenceController::defaultStorePath()));
        QSignalSpy raised(&channel, &SingleInstance::raiseRequested);
        QProcess program;
        program.start(QStringLiteral(QUILL_BUILD_DIR "/quillStead"), {});
        QVERIFY(raised.wait(20000));
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
    }

    // Without anyone listening the second start says so and ends.
    const Outcome outcome = runProgram();
    QVERIFY(outcome.exitCode > 0);
    QVERIFY2(outcome.standardError.contains(L10n::localized(QStringLiteral("quillStead läuft bereits."))),
             qPrintable(outcome.standardError));
}

QTEST_GUILESS_MAIN(QuillSteadAppTest)
#include "tst_QuillSteadApp.moc"
