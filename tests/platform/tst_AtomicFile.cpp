/*
 * Tests the German reason texts FileErrorText gives for errno values and the sink path behind JSON
 * output. AtomicFileSink must carry a failing device's errno and text back through
 * JsonStreamWriter::drainTo and stay failed afterwards. AtomicFile::write, when a FileSizeLimit
 * makes its callback fail, must throw a quill::Error naming the path and the reason. The file
 * already at that path must keep its bytes, and no temporary file may remain beside it.
 */
#include "platform/AtomicFile.h"
#include "platform/AtomicFileSink.h"
#include "platform/Error.h"
#include "platform/FileErrorText.h"
#include "platform/JsonStreamWriter.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

class AtomicFileTest : public QObject {
    Q_OBJECT
private slots:
    void reasons_data();
    void reasons();
    void fullDeviceReachesTheStreamsError();
    void failedWriteNamesTheReasonAndKeepsTheOldFile();
};

void AtomicFileTest::reasons_data()
{
    QTest::addColumn<int>("errorNumber");
    QTest::addColumn<QString>("text");
    QTest::newRow("disk full") << ENOSPC << "Auf dem Datenträger ist nicht genug Platz.";
    QTest::newRow("no permission") << EACCES << "Die Berechtigung dafür fehlt.";
    QTest::newRow("read-only") << EROFS << "Der Datenträger ist schreibgeschützt.";
    // Without a text of its own: the number and the system's words.
    QTest::newRow("fallback") << ENOTSOCK << "Systemfehler " + QString::number(ENOTSOCK) + " (";
}

void AtomicFileTest::reasons()
{
    QFETCH(int, errorNumber);
    QFETCH(QString, text);
    // startsWith lets the fallback row match although the system's words after "(" vary by
    // platform; on failure the full text is printed.
    QVERIFY2(FileErrorText::describe(errorNumber).startsWith(text), qPrintable(FileErrorText::describe(errorNumber)));
}

void AtomicFileTest::fullDeviceReachesTheStreamsError()
{
    // /dev/full opens normally but fails every write with ENOSPC, giving a real full-disk error
    // without filling a disk.
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly))
        QSKIP("/dev/full is not available");
    // The sink writes straight to the descriptor of the open QFile, which stays open for the whole
    // test.
    AtomicFileSink sink(full.handle());
    JsonStreamWriter out;
    out.beginArray();
    out.value(QStringLiteral("Gedicht"));
    out.endArray();
    // drainTo reports the failed write as false, and the sink keeps the errno it saw.
    QVERIFY(!out.drainTo(sink));
    QCOMPARE(sink.errorNumber(), ENOSPC);
    QCOMPARE(sink.errorString(), QStringLiteral("Auf dem Datenträger ist nicht genug Platz."));
    // Once failed, it stays failed.
    QCOMPARE(sink.write("x", 1), qint64(-1));
}

void AtomicFileTest::failedWriteNamesTheReasonAndKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("backup.json"));
    // The first write succeeds and puts "alt" in place; the failing write below must leave it
    // intact.
    AtomicFile::write(path, QByteArray("alt"));

    QString message;
    {
        // The limit object lives only inside these braces, so it covers just the write below; the
        // callback asks for 8 × 16384 = 131072 bytes, twice the 65536-byte limit, so some write
        // falls short.
        const FileSizeLimit limit(64 * 1024);
        try {
            AtomicFile::write(path, [](QIODevice& file) {
                const QByteArray piece(16 * 1024, 'x');
                for (int i = 0; i < 8; ++i) {
                    // A short write ends the callback with false, which AtomicFile::write turns
                    // into the exception caught below.
                    if (file.write(piece) != piece.size())
                        return false;
                }
                return true;
            });
        } catch (const quill::Error& error) {
            message = error.description();
        }
    }
    QCOMPARE(
        message,
        QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: Die Datei ist zu groß für den Datenträger.").arg(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("alt"));
    // Listing hidden files as well shows that no temporary copy was left next to backup.json.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("backup.json")});
}

QTEST_GUILESS_MAIN(AtomicFileTest)
#include "tst_AtomicFile.moc"
