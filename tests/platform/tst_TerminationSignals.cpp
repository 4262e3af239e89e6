// Signals that ask the program to end arrive as a Qt signal on the main loop, and the
// process goes on running until the quit path ends it.

#include "platform/TerminationSignals.h"

#include <QSignalSpy>
#include <QtTest>

#include <csignal>

class TerminationSignalsTest : public QObject {
    Q_OBJECT
private slots:
    void signalReachesTheMainLoop_data();
    void signalReachesTheMainLoop();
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

QTEST_GUILESS_MAIN(TerminationSignalsTest)
#include "tst_TerminationSignals.moc"
