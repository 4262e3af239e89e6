#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "app/PoemTextWriter.h"
#include "support/RawConnection.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// The writer of typed texts: a text is in the store whole or not at all, plain and rich text
// of the same moment, whenever the program ends.
class PoemTextWriterTest : public QObject {
    Q_OBJECT

private slots:
    void aKillDuringWritesLeavesOneWholeText_data();
    void aKillDuringWritesLeavesOneWholeText();
};

namespace {

// Text number `n`: a long plain text and a longer rich text, both telling their number.
constexpr int kTextCharacters = 300000;
constexpr int kRichBytes = 3 * 1024 * 1024;

PoemTextWriter::Text textNumber(int n)
{
    const QString mark = QString::number(n);
    const QString plain = mark + QLatin1Char(':') + QString(kTextCharacters, QChar(u'a' + n % 26));
    const QByteArray rich = mark.toLatin1() + ':' + QByteArray(kRichBytes, char('A' + n % 26));
    return {plain, rich};
}

// The number a stored text tells, when it is whole; -1 otherwise.
int numberOf(const QString& stored, int expectedLength, QChar fill)
{
    const qsizetype colon = stored.indexOf(QLatin1Char(':'));
    bool ok = false;
    const int n = stored.left(colon).toInt(&ok);
    if (colon < 0 || !ok || stored.size() - colon - 1 != expectedLength)
        return -1;
    return stored.mid(colon + 1).count(fill) == expectedLength ? n : -1;
}

} // namespace

void PoemTextWriterTest::aKillDuringWritesLeavesOneWholeText_data()
{
    QTest::addColumn<int>("killAfterMilliseconds");
    QTest::newRow("at once") << 0;
    QTest::newRow("after 15 ms") << 15;
    QTest::newRow("after 60 ms") << 60;
    QTest::newRow("after 150 ms") << 150;
    QTest::newRow("after 400 ms") << 400;
}

// A child process writes one text after the other into a poem until it is killed; the store
// then holds one of them, the first included, plain and rich text of the same one, whole.
void PoemTextWriterTest::aKillDuringWritesLeavesOneWholeText()
{
    QFETCH(int, killAfterMilliseconds);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quillStead.sqlite"));
    qint64 row = 0;
    {
        PersistenceController controller(path);
        ManagedObjectContext& context = controller.container().viewContext();
        Poem* poem = context.insertNewPoem();
        poem->setId(QUuid::createUuid());
        const PoemTextWriter::Text first = textNumber(0);
        poem->setText(first.plainText);
        poem->setRichTextData(first.richTextData);
        context.save();
        RawConnection raw(path);
        row = raw.rows(QStringLiteral("SELECT pk FROM Poem")).value(0).toLongLong();
    }
    QVERIFY(row > 0);

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        PoemTextWriter writer(path, nullptr);
        for (int n = 1;; ++n) {
            writer.submit({row, QDateTime::currentDateTimeUtc(), [n] { return textNumber(n); }});
            writer.waitUntilIdle();
            const std::optional<PoemTextWriter::Result> result = writer.take();
            if (!result || result->error)
                _exit(1);
        }
    }
    QTest::qSleep(killAfterMilliseconds);
    ::kill(child, SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFSIGNALED(status), "the writing process ended before it was killed");

    RawConnection raw(path);
    QCOMPARE(raw.rows(QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
    const QStringList stored = raw.rows(QStringLiteral("SELECT text, CAST(richTextData AS TEXT) FROM Poem"));
    QCOMPARE(stored.size(), 1);
    const qsizetype split = stored.first().indexOf(QLatin1Char('|'));
    const QString plain = stored.first().left(split);
    const QString rich = stored.first().mid(split + 1);
    const int n = numberOf(plain, kTextCharacters, plain.isEmpty() ? QChar() : plain.back());
    QVERIFY2(n >= 0, "the plain text is not whole");
    QCOMPARE(numberOf(plain, kTextCharacters, QChar(u'a' + n % 26)), n);
    QCOMPARE(numberOf(rich, kRichBytes, QChar(u'A' + n % 26)), n);
}

QTEST_GUILESS_MAIN(PoemTextWriterTest)
#include "tst_PoemTextWriter.moc"
