// Signals that ask the program to end arrive as a Qt signal on the main loop, and the
// process goes on running until the quit path ends it.

#include "platform/TerminationSignals.h"

#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

class TerminationSignalsTest : public QObject {
    Q_OBJECT
private slots:
    void signalReachesTheMainLoop_data();
    void signalReachesTheMainLoop();
    void writePastTheFileSizeLimitIsAnError();
};

void TerminationSignalsTest::signalReachesTheMainLoop_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TerminationSignalsTest::signalReachesTheMainLoop()
{
    QFETCH(int, signalNumber);
    TerminationSignals signals_;
    QSignalSpy spy(&signals_, &TerminationSignals::terminationRequested);
    QCOMPARE(::raise(signalNumber), 0); // without the handler this would end the test program
    QVERIFY(spy.wait(2000));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().first().toInt(), signalNumber);
}

void TerminationSignalsTest::writePastTheFileSizeLimitIsAnError()
{
    TerminationSignals signals_;
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("gross.bin")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray block(8192, 'x');
    rlimit previous = {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    limited.rlim_cur = 4096;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const ssize_t first = ::write(file.handle(), block.constData(), size_t(block.size()));
    // Without SIGXFSZ ignored this write ends the test program.
    const ssize_t second = ::write(file.handle(), block.constData(), size_t(block.size()));
    const int error = errno;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &previous), 0);
    QCOMPARE(first, ssize_t(4096));
    QCOMPARE(second, ssize_t(-1));
    QCOMPARE(error, EFBIG);
}

QTEST_GUILESS_MAIN(TerminationSignalsTest)
#include "tst_TerminationSignals.moc"
