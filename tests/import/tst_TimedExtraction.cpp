#include "import/TimedExtraction.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

namespace {

using namespace std::chrono_literals;

// A worker the test drives by hand: it reports work and answers when told to.
class DrivenBackend : public ExtractionBackend {
public:
    Ticket start(const QString&, std::function<void()> working, std::function<void(Result)> done) override
    {
        m_working = std::move(working);
        m_done = std::move(done);
        return ++m_ticket;
    }
    void abandon(Ticket ticket) override { abandoned << ticket; }

    void work() { m_working(); }
    void answer(const QString& text) { m_done(Result{text, std::nullopt, QString()}); }

    QList<Ticket> abandoned;

private:
    std::function<void()> m_working;
    std::function<void(Result)> m_done;
    Ticket m_ticket = 0;
};

constexpr auto timeout = 300ms;

} // namespace

class TimedExtractionTest : public QObject {
    Q_OBJECT

private slots:
    void timeRunsFromTheLastSignOfWork_data();
    void timeRunsFromTheLastSignOfWork();
    void anExtractionEndsOnce();
};

void TimedExtractionTest::timeRunsFromTheLastSignOfWork_data()
{
    // When (ms after the start) the worker begins or reports a page read, and when it answers
    // (-1: never); the time-out is 300 ms.
    QTest::addColumn<QList<int>>("workAt");
    QTest::addColumn<int>("answerAt");
    QTest::addColumn<bool>("timedOut");
    QTest::newRow("answers in time") << QList<int>{0} << 100 << false;
    QTest::newRow("reads on far beyond the time-out") << QList<int>{0, 150, 300, 450, 600, 750, 900, 1050, 1200} << 1300 << false;
    QTest::newRow("waits for a worker first") << QList<int>{700} << 900 << false;
    QTest::newRow("stops reading") << QList<int>{0, 150, 300, 450} << -1 << true;
    QTest::newRow("hangs from the start") << QList<int>{0} << -1 << true;
    QTest::newRow("answers too late") << QList<int>{0, 150} << 600 << true;
}

void TimedExtractionTest::timeRunsFromTheLastSignOfWork()
{
    QFETCH(QList<int>, workAt);
    QFETCH(int, answerAt);
    QFETCH(bool, timedOut);
    DrivenBackend backend;
    TimedExtraction extraction(backend, timeout);
    QObject schedule;
    QElapsedTimer clock;
    qint64 lastWork = -1;
    std::optional<ExtractionBackend::Result> result;
    qint64 endedAt = -1;
    for (const int at : std::as_const(workAt)) {
        QTimer::singleShot(at, Qt::PreciseTimer, &schedule, [&] {
            lastWork = clock.elapsed();
            backend.work();
        });
    }
    if (answerAt >= 0)
        QTimer::singleShot(answerAt, Qt::PreciseTimer, &schedule, [&] { backend.answer(QStringLiteral("Gedicht")); });
    clock.start();
    extraction.start(QStringLiteral("/lang.pdf"), [&](ExtractionBackend::Result r) {
        result = std::move(r);
        endedAt = clock.elapsed();
    });
    QVERIFY(extraction.isRunning());
    QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
    QVERIFY(!extraction.isRunning());
    QCOMPARE(result->timedOut, timedOut);
    if (timedOut) {
        QCOMPARE(result->text, std::nullopt);
        QCOMPARE(backend.abandoned, QList<ExtractionBackend::Ticket>{1});
        // Cut no sooner than the time-out after the last sign of work (a coarse timer may come
        // a twentieth early).
        QVERIFY2(endedAt >= lastWork + 280, qPrintable(QStringLiteral("%1 after %2").arg(endedAt).arg(lastWork)));
    } else {
        QCOMPARE(result->text, QStringLiteral("Gedicht"));
        QVERIFY(backend.abandoned.isEmpty());
    }
    // What the worker still sends afterwards is not heard.
    QTest::qWait(std::max(0, answerAt - int(clock.elapsed())) + 50);
    QVERIFY(result.has_value());
}

void TimedExtractionTest::anExtractionEndsOnce()
{
    DrivenBackend backend;
    int answers = 0;
    {
        TimedExtraction extraction(backend, timeout);
        extraction.start(QStringLiteral("/a.docx"), [&](ExtractionBackend::Result) { ++answers; });
        backend.work();
        backend.answer(QStringLiteral("eins"));
        backend.answer(QStringLiteral("zwei"));
        backend.work();
        QTest::qWait(400);
        QCOMPARE(answers, 1);
        QVERIFY(backend.abandoned.isEmpty());
    }
    // Destroyed while the file is read: the read is abandoned, and no answer comes.
    auto extraction = std::make_unique<TimedExtraction>(backend, timeout);
    extraction->start(QStringLiteral("/b.docx"), [&](ExtractionBackend::Result) { ++answers; });
    backend.work();
    extraction.reset();
    QCOMPARE(backend.abandoned, QList<ExtractionBackend::Ticket>{2});
    QTest::qWait(400);
    QCOMPARE(answers, 1);

    // The owner may delete the extraction from within its answer.
    auto* owned = new TimedExtraction(backend, timeout);
    QPointer<TimedExtraction> watch(owned);
    owned->start(QStringLiteral("/c.docx"), [&](ExtractionBackend::Result) { delete owned; });
    backend.answer(QStringLiteral("drei"));
    QVERIFY(!watch);
    QCOMPARE(backend.abandoned, QList<ExtractionBackend::Ticket>{2});
}

QTEST_GUILESS_MAIN(TimedExtractionTest)
#include "tst_TimedExtraction.moc"
