#include "app/PoemRichText.h"
#include "import/DocumentTextExtractor.h"
#include "import/ExtractionWorkerPool.h"
#include "support/TestFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace {

const QString extractFixtures = QStringLiteral(QUILL_TEST_DATA "/extract/");

// Starts one file and waits for its answer.
ExtractionBackend::Result extractOne(ExtractionWorkerPool& pool, const QString& path)
{
    std::optional<ExtractionBackend::Result> result;
    pool.start(path, [&](ExtractionBackend::Result r) { result = std::move(r); });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 30000))
        qFatal("no answer from the extraction worker");
    return *result;
}

// A stand-in worker program: a shell script.
QString script(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    TestFiles::write(path, "#!/bin/sh\n" + body + '\n');
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

bool processAlive(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}

// A PDF whose reading takes long, in a small file: many pages share one content stream of
// text lines set below the page (read and measured, then dropped).
void writeLongPdf(const QString& path, int pages)
{
    QByteArray content = "BT /F1 11 Tf 72 -2000 Td 14 TL";
    for (int line = 0; line < 200; ++line)
        content += " (Zeile " + QByteArray::number(line) + " eines sehr langen Dokuments) '";
    content += " ET";
    QByteArrayList objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "", // the page tree, below
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    QByteArray kids;
    for (int page = 0; page < pages; ++page) {
        kids += QByteArray::number(5 + page) + " 0 R ";
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
                   "/Resources << /Font << /F1 3 0 R >> >> >>";
    }
    objects[1] = "<< /Type /Pages /Count " + QByteArray::number(pages) + " /Kids [" + kids + "] >>";
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype table = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : std::as_const(offsets))
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(table) + "\n%%EOF\n";
    TestFiles::write(path, pdf);
}

// Set in the environment of this test program started again as a stand-in for the program: it
// hands the file (second line) to one worker (the program on the first line), then waits.
const char programVariable[] = "QUILL_TEST_WORKER_PROGRAM_STAND_IN";

[[noreturn]] void actAsProgram()
{
    static int argc = 1;
    static char name[] = "tst_ExtractionWorkerPool";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QStringList setting = qEnvironmentVariable(programVariable).split(QLatin1Char('\n'));
    ExtractionWorkerPool::setWorkerProgram(setting.value(0));
    ExtractionWorkerPool pool(1);
    // An answer would mean the file was read before the program could be killed.
    pool.start(setting.value(1), [](ExtractionBackend::Result) { QCoreApplication::exit(3); });
    std::_Exit(app.exec());
}

} // namespace

class ExtractionWorkerPoolTest : public QObject {
    Q_OBJECT

public:
    static void initMain()
    {
        if (qEnvironmentVariableIsSet(programVariable))
            actAsProgram();
    }

private slots:
    void init() { ExtractionWorkerPool::setWorkerProgram(QStringLiteral(QUILL_BUILD_DIR "/quillStead-extract")); }
    void workerAnswersAsTheExtractorDoes_data();
    void workerAnswersAsTheExtractorDoes();
    void workersAreReusedAndBounded();
    void abandonedWorkerIsKilled();
    void brokenWorkersFailTheirFileOnly_data();
    void brokenWorkersFailTheirFileOnly();
    void workersKilledWhileWaitingCostNoFile();
    void workerMemoryIsBounded();
    void workersEndWithTheProgram();
    void aFileBeginsWhenAWorkerTakesIt();
    void aLongPdfReportsItsPages();
};

void ExtractionWorkerPoolTest::workerAnswersAsTheExtractorDoes_data()
{
    QTest::addColumn<QString>("file");
    for (const char* name :
         {"kurzes_gedicht.docx", "formatiert.docx", "strophen.pdf", "kaputt.pdf", "leer.docx", "kein_zip.docx"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void ExtractionWorkerPoolTest::workerAnswersAsTheExtractorDoes()
{
    QFETCH(QString, file);
    const QString path = extractFixtures + file;
    ExtractionWorkerPool pool(4);
    const ExtractionBackend::Result result = extractOne(pool, path);
    try {
        const DocumentTextExtractor::ExtractedDocument expected = DocumentTextExtractor::extractDocument(path);
        QCOMPARE(result.text, expected.text);
        QCOMPARE(result.richTextData.has_value(), bool(expected.richText));
        if (result.richTextData) {
            const std::unique_ptr<QTextDocument> decoded = PoemRichText::decode(*result.richTextData);
            QVERIFY(decoded);
            QCOMPARE(decoded->toPlainText(), expected.richText->toPlainText());
        }
    } catch (const quill::Error& error) {
        QCOMPARE(result.text, std::nullopt);
        QCOMPARE(result.errorDescription, error.description());
    }
}

void ExtractionWorkerPoolTest::workersAreReusedAndBounded()
{
    ExtractionWorkerPool pool(2);
    int answered = 0;
    for (int i = 0; i < 6; ++i) {
        pool.start(extractFixtures + QStringLiteral("kurzes_gedicht.docx"),
                   [&](ExtractionBackend::Result r) { answered += r.text ? 1 : 0; });
    }
    QCOMPARE(pool.processCount(), 2);
    QVERIFY(QTest::qWaitFor([&] { return answered == 6; }, 30000));
    QCOMPARE(pool.processCount(), 2);
    extractOne(pool, extractFixtures + QStringLiteral("strophen.pdf"));
    QCOMPARE(pool.processCount(), 2);
}

void ExtractionWorkerPoolTest::abandonedWorkerIsKilled()
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    ExtractionWorkerPool::setWorkerProgram(
        script(dir, QStringLiteral("haengt"), "echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 600"));
    ExtractionWorkerPool pool(1);
    bool answered = false;
    const ExtractionBackend::Ticket ticket =
        pool.start(QStringLiteral("/x.pdf"), [&](ExtractionBackend::Result) { answered = true; });
    QVERIFY(QTest::qWaitFor([&] { return !TestFiles::read(pidFile).trimmed().isEmpty(); }, 10000));
    const qint64 pid = TestFiles::read(pidFile).trimmed().toLongLong();
    QVERIFY(processAlive(pid));
    pool.abandon(ticket);
    QCOMPARE(pool.processCount(), 0);
    QVERIFY(QTest::qWaitFor([&] { return !processAlive(pid); }, 10000));
    QTest::qWait(50);
    QVERIFY(!answered);

    // The next file gets a fresh worker.
    ExtractionWorkerPool::setWorkerProgram(QStringLiteral(QUILL_BUILD_DIR "/quillStead-extract"));
    QVERIFY(extractOne(pool, extractFixtures + QStringLiteral("kurzes_gedicht.docx")).text);

    // A pool that ends (the program quits) kills a worker that still hangs.
    QFile::remove(pidFile);
    ExtractionWorkerPool::setWorkerProgram(
        script(dir, QStringLiteral("haengt2"), "echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 600"));
    auto quitting = std::make_unique<ExtractionWorkerPool>(1);
    quitting->start(QStringLiteral("/y.pdf"), [&](ExtractionBackend::Result) { answered = true; });
    QVERIFY(QTest::qWaitFor([&] { return !TestFiles::read(pidFile).trimmed().isEmpty(); }, 10000));
    const qint64 second = TestFiles::read(pidFile).trimmed().toLongLong();
    quitting.reset();
    QVERIFY(!processAlive(second));
    QVERIFY(!answered);
}

void ExtractionWorkerPoolTest::brokenWorkersFailTheirFileOnly_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("description");
    const QString ended = QStringLiteral("Extraktion fehlgeschlagen: Der Leseprozess wurde unerwartet beendet.");
    const QString invalid = QStringLiteral("Extraktion fehlgeschlagen: Der Leseprozess hat eine ungültige Antwort geschickt.");
    QTest::newRow("crash") << QByteArray("kill -SEGV $$") << ended;
    QTest::newRow("exits without answer") << QByteArray("exit 0") << ended;
    QTest::newRow("foreign output") << QByteArray("echo 'Speicherzugriffsfehler'; exec sleep 600") << invalid;
    QTest::newRow("bad payload") << QByteArray("printf 'QSXF\\000\\000\\000\\001Z'; exec sleep 600") << invalid;
    QTest::newRow("reads, then crashes") << QByteArray("printf 'QSXF\\000\\000\\000\\001P'; kill -SEGV $$") << ended;
    QTest::newRow("two answers") << QByteArray("printf 'QSXF\\000\\000\\000\\005E\\000\\000\\000\\000QSXF'; exec sleep 600")
                                 << invalid;
    QTest::newRow("missing program") << QByteArray()
                                     << QStringLiteral(
                                            "Extraktion fehlgeschlagen: Der Leseprozess konnte nicht gestartet werden.");
}

void ExtractionWorkerPoolTest::brokenWorkersFailTheirFileOnly()
{
    QFETCH(QByteArray, body);
    QTemporaryDir dir;
    ExtractionWorkerPool::setWorkerProgram(body.isEmpty() ? dir.filePath(QStringLiteral("fehlt"))
                                                          : script(dir, QStringLiteral("kaputt"), body));
    ExtractionWorkerPool pool(2);
    const ExtractionBackend::Result result = extractOne(pool, QStringLiteral("/x.pdf"));
    QCOMPARE(result.text, std::nullopt);
    QTEST(result.errorDescription, "description");
    QCOMPARE(pool.processCount(), 0);

    // The same with workers started ahead: the file still fails, after at most one more worker.
    pool.prestart();
    QTest::qWait(100);
    const ExtractionBackend::Result ahead = extractOne(pool, QStringLiteral("/x.pdf"));
    QCOMPARE(ahead.text, std::nullopt);
    QTEST(ahead.errorDescription, "description");
    QCOMPARE(pool.processCount(), 0);

    // The pool goes on with a sound worker.
    ExtractionWorkerPool::setWorkerProgram(QStringLiteral(QUILL_BUILD_DIR "/quillStead-extract"));
    QVERIFY(extractOne(pool, extractFixtures + QStringLiteral("strophen.pdf")).text);
}

void ExtractionWorkerPoolTest::workersKilledWhileWaitingCostNoFile()
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pids"));
    ExtractionWorkerPool::setWorkerProgram(script(
        dir, QStringLiteral("leser"), "echo $$ >> '" + pidFile.toUtf8() + "'\nexec '" QUILL_BUILD_DIR "/quillStead-extract'"));
    ExtractionWorkerPool pool(2);
    pool.prestart();
    QVERIFY(QTest::qWaitFor([&] { return TestFiles::read(pidFile).split('\n').size() > 2; }, 10000));
    QTest::qWait(300);
    // Both waiting workers are killed (kill -9, or the out-of-memory killer); the files are
    // handed out before the program has noticed.
    for (const QByteArray& pid : TestFiles::read(pidFile).split('\n')) {
        if (!pid.trimmed().isEmpty())
            ::kill(pid_t(pid.trimmed().toLongLong()), SIGKILL);
    }
    QList<ExtractionBackend::Result> results;
    for (int i = 0; i < 3; ++i)
        pool.start(extractFixtures + QStringLiteral("kurzes_gedicht.docx"),
                   [&](ExtractionBackend::Result r) { results.append(r); });
    QVERIFY(QTest::qWaitFor([&] { return results.size() == 3; }, 30000));
    for (const ExtractionBackend::Result& result : std::as_const(results)) {
        QVERIFY2(result.text, qPrintable(result.errorDescription));
        QVERIFY(!result.text->isEmpty());
    }
    // The dead workers are gone. Whether one or two sound ones remain depends on when the
    // program noticed the second death: noticed after the first new worker had done two files,
    // the third goes to that one, and no second worker is needed.
    QVERIFY2(pool.processCount() == 1 || pool.processCount() == 2, qPrintable(QString::number(pool.processCount())));
}

// One file must not take the machine: a worker's address space has a limit of its own.
void ExtractionWorkerPoolTest::workerMemoryIsBounded()
{
    QProcess worker;
    worker.start(QStringLiteral(QUILL_BUILD_DIR "/quillStead-extract"), {});
    QVERIFY(worker.waitForStarted());
    const QString limits = QStringLiteral("/proc/%1/limits").arg(worker.processId());
    const auto addressSpace = [&] {
        for (const QByteArray& line : TestFiles::read(limits).split('\n')) {
            if (line.startsWith("Max address space"))
                return line.simplified().split(' ').value(3);
        }
        return QByteArray();
    };
    // Set once the worker has started up.
    QTRY_COMPARE_WITH_TIMEOUT(addressSpace(), QByteArray::number(2LL * 1024 * 1024 * 1024), 20000);
    worker.closeWriteChannel();
    QVERIFY(worker.waitForFinished(10000));
    QCOMPARE(worker.exitCode(), 0);
}

void ExtractionWorkerPoolTest::workersEndWithTheProgram()
{
    // Processes left without their parent come to this test program, which can then see how
    // they ended.
    QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    const QString worker = script(dir, QStringLiteral("leser"),
                                  "echo $$ > '" + pidFile.toUtf8() + "'\nexec '" QUILL_BUILD_DIR "/quillStead-extract'");
    const QString pdf = dir.filePath(QStringLiteral("lang.pdf"));
    writeLongPdf(pdf, 40000);

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(programVariable), worker + QLatin1Char('\n') + pdf);
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(program.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return !TestFiles::read(pidFile).trimmed().isEmpty(); }, 20000));
    const pid_t pid = pid_t(TestFiles::read(pidFile).trimmed().toLongLong());
    QTest::qWait(1000); // the worker is reading the file
    QCOMPARE(program.state(), QProcess::Running);
    QVERIFY(processAlive(pid));

    // The program is killed in the middle of the file: the worker ends with it, long before
    // the file would be done.
    ::kill(pid_t(program.processId()), SIGKILL);
    QVERIFY(program.waitForFinished(10000));
    int status = 0;
    const bool ended = QTest::qWaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 5000);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    QVERIFY2(ended, "the worker outlived its program");
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGKILL);
}

void ExtractionWorkerPoolTest::aFileBeginsWhenAWorkerTakesIt()
{
    // One worker that answers every file after a second (the real worker behind a pause).
    QTemporaryDir dir;
    ExtractionWorkerPool::setWorkerProgram(
        script(dir, QStringLiteral("langsam"), "sleep 1\nexec '" QUILL_BUILD_DIR "/quillStead-extract'"));
    ExtractionWorkerPool pool(1);
    QStringList events;
    for (const QString& name : {QStringLiteral("erste"), QStringLiteral("zweite")}) {
        pool.start(
            extractFixtures + QStringLiteral("kurzes_gedicht.docx"),
            [&events, name] { events << name + QStringLiteral(" begonnen"); },
            [&events, name](ExtractionBackend::Result r) {
                events << name + (r.text ? QStringLiteral(" fertig") : r.errorDescription);
            });
    }
    // The second file waits: it has not begun while the first one is read.
    QVERIFY(QTest::qWaitFor([&] { return events.contains(QStringLiteral("erste begonnen")); }, 10000));
    QVERIFY(!events.contains(QStringLiteral("zweite begonnen")));
    QVERIFY(QTest::qWaitFor([&] { return events.size() == 4; }, 30000));
    QCOMPARE(events, (QStringList{"erste begonnen", "erste fertig", "zweite begonnen", "zweite fertig"}));

    // A worker that is already running begins at once.
    bool begun = false;
    bool done = false;
    pool.start(
        extractFixtures + QStringLiteral("kurzes_gedicht.docx"), [&] { begun = true; },
        [&](ExtractionBackend::Result) { done = true; });
    QVERIFY(begun);
    QVERIFY(QTest::qWaitFor([&] { return done; }, 30000));
}

void ExtractionWorkerPoolTest::aLongPdfReportsItsPages()
{
    // The worker tells while it reads the pages, not only when it has begun (the pages' lines
    // lie below the page: the reading finds no text in the end).
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("lang.pdf"));
    writeLongPdf(pdf, 6000);
    ExtractionWorkerPool pool(1);
    QList<qint64> working;
    std::optional<ExtractionBackend::Result> result;
    QElapsedTimer clock;
    clock.start();
    pool.start(
        pdf, [&] { working << clock.elapsed(); }, [&](ExtractionBackend::Result r) { result = std::move(r); });
    QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 120000));
    QCOMPARE(result->errorDescription, DocumentTextExtractor::ExtractError::emptyText().description());
    // Begun, the first page, and then more while the pages are read (about four a second).
    QVERIFY2(working.size() >= 3 + working.last() / 1000,
             qPrintable(QStringLiteral("%1 in %2 ms").arg(working.size()).arg(working.last())));
}

QTEST_MAIN(ExtractionWorkerPoolTest)
#include "tst_ExtractionWorkerPool.moc"
