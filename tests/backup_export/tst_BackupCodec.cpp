/*
 * Tests BackupCodec, which turns JSON backup documents into Backup values and back, through Qt
 * Test slots. Round-trip slots check decoded fields against a fixture file and require encode to
 * give back the exact input bytes. Data-driven slots pass small documents, built with withPoem and
 * withRoot, to decode. They check either the parsed values or that a quill::Error is thrown whose
 * description holds a given fragment. Other slots stream a large backup to disk with write and
 * read it back with readFile, check that readFile leaves rich-text payloads in the file, and check
 * that writing to a full device fails with the sink's reason.
 */
#include "backup_export/BackupCodec.h"
#include "platform/AtomicFileSink.h"
#include "platform/Error.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using BackupExporter::Backup;
using BackupExporter::PoemBackup;

namespace {

// Reads a named file from the backup folder of the test data directory. If the file cannot be
// opened, qFatal stops the whole run instead of letting a test go on with empty input.
QByteArray fixture(const QString& name)
{
    // QUILL_TEST_DATA has to be a string literal, because it is joined to the next literal at
    // compile time.
    QFile file(QStringLiteral(QUILL_TEST_DATA "/backup/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// The string carries no zone, and setTimeSpec then reads its clock time as UTC, so
// utc("2024-05-17T14:03:22") is the same instant as the decoded "…14:03:22Z". Local time plays no
// part.
QDateTime utc(const char* iso)
{
    QDateTime d = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    d.setTimeSpec(Qt::UTC);
    return d;
}

// A minimal valid document whose one poem has the given members after the required ones.
QByteArray withPoem(const QByteArray& members)
{
    // With empty members no comma is added, so withPoem({}) gives a poem holding only objectURI,
    // inPodcast and isPublished. For "title":"T" the poem ends in ,"title":"T"}]}. poemCount 1
    // matches the single poem.
    return R"({"app":"quillStead","exportedAt":"2024-05-17T14:03:22Z","poemCount":1,"schemaVersion":3,"poems":[{"objectURI":"x","inPodcast":false,"isPublished":false)"
        + (members.isEmpty() ? QByteArray() : "," + members) + "}]}";
}

// Wraps the members in braces without any checks, so rows can build roots with members left out or
// set to null.
QByteArray withRoot(const QByteArray& members)
{
    return "{" + members + "}";
}

} // namespace

// Each private slot is one test case, and each slot ending in _data supplies the rows for the slot
// of the same name without that suffix.
class BackupCodecTest : public QObject {
    Q_OBJECT
private slots:
    void fixtureReadsAndWritesBackByteForByte();
    void writesOnlyPresentMembers();
    void acceptsWhatThePlatformReads_data();
    void acceptsWhatThePlatformReads();
    void rejectsAndNamesTheFault_data();
    void rejectsAndNamesTheFault();
    void readsAFileLargerThanQtsTreeLimit();
    void readFileLeavesRichTextsInTheFile();
    void fullDeviceFailsTheWriterWithItsReason();
};

// The byte-for-byte compare at the end pins the writer's member order, indentation and escaping to
// the fixture, not only to the decoded values.
void BackupCodecTest::fixtureReadsAndWritesBackByteForByte()
{
    const QByteArray bytes = fixture(QStringLiteral("archive.json"));
    const Backup backup = BackupCodec::decode(bytes);

    QCOMPARE(backup.app, QStringLiteral("quillStead"));
    QCOMPARE(backup.schemaVersion, qint64(3));
    QCOMPARE(backup.exportedAt, utc("2024-05-17T14:03:22"));
    QCOMPARE(backup.poems.size(), 5);

    const PoemBackup& full = backup.poems[0];
    QCOMPARE(full.id, QUuid(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")));
    QCOMPARE(full.externalId, QStringLiteral("A-17/3"));
    const std::optional<QByteArray> rich = full.richTextData.bytes();
    // The literal needs its explicit length of 8 because it holds NUL bytes. When this QVERIFY
    // fails it returns, so the dereferences of rich below only run with a value present.
    QVERIFY(rich && rich->startsWith(QByteArray("rtfd\0\0\0\0", 8)));
    QVERIFY(rich->contains("Pasted Graphic.png"));
    QVERIFY(rich->contains("\x89PNG"));
    // The expected notes hold typographic quotes, a newline, a tab, a double quote and a
    // backslash, so the re-encode below tests string escaping.
    QCOMPARE(full.writerNotes,
             QStringLiteral("Zweite Strophe: „Wie ist die Welt so stille“ – prüfen.\n\tTab und \"Anführung\" \\ Rückstrich"));
    QVERIFY(full.isPublished && !full.inPodcast);

    QCOMPARE(backup.poems[1].deletedAt, utc("2024-04-30T07:30:00"));
    const PoemBackup& withoutId = backup.poems[2];
    // Absent members decode to empty optionals, not to default values.
    QVERIFY(!withoutId.id && !withoutId.createdAt && !withoutId.updatedAt && !withoutId.date);
    const PoemBackup& keyless = backup.poems[3];
    QVERIFY(!keyless.id && !keyless.title && !keyless.titleNormalized);
    // An empty string is present, not absent.
    QVERIFY(backup.poems[4].title.has_value() && backup.poems[4].title->isEmpty());

    QCOMPARE(BackupCodec::encode(backup), bytes);
}

// The expected text shows keys in alphabetical order, two-space indent, " : " between key and
// value, and an empty poems list written as "[\n\n  ]".
void BackupCodecTest::writesOnlyPresentMembers()
{
    Backup backup;
    backup.app = QStringLiteral("quillStead");
    backup.schemaVersion = 3;
    backup.exportedAt = utc("2024-01-02T03:04:05");
    QCOMPARE(BackupCodec::encode(backup),
             QByteArray("{\n  \"app\" : \"quillStead\",\n  \"exportedAt\" : \"2024-01-02T03:04:05Z\",\n"
                        "  \"poemCount\" : 0,\n  \"poems\" : [\n\n  ],\n  \"schemaVersion\" : 3\n}"));
    // Relies on Backup's operator== to show that an empty backup survives a round trip.
    QCOMPARE(BackupCodec::decode(BackupCodec::encode(backup)), backup);

    PoemBackup bare;
    bare.objectURI = QStringLiteral("x-coredata://S/Poem/p9");
    // A fraction of a second is dropped on the way out.
    PoemBackup dated = bare;
    dated.createdAt = utc("2024-01-02T03:04:05").addMSecs(999);
    backup.poems = {bare, dated};
    backup.poemCount = 2;
    const QByteArray json = BackupCodec::encode(backup);
    // A poem with only its required members writes just those three, alphabetically at six-space
    // indent, with each slash escaped as \/.
    QVERIFY(json.contains("    {\n      \"inPodcast\" : false,\n      \"isPublished\" : false,\n"
                          "      \"objectURI\" : \"x-coredata:\\/\\/S\\/Poem\\/p9\"\n    }"));
    QVERIFY(json.contains("\"createdAt\" : \"2024-01-02T03:04:05Z\""));
    // Absent optionals are left out, never written as null.
    QVERIFY(!json.contains("null"));
}

// Each row pairs a document with a check label, and the label picks which assertions the test slot
// applies.
void BackupCodecTest::acceptsWhatThePlatformReads_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("check");
    QTest::newRow("other app and schema 2") << QByteArray(
        R"({"app":"Else","exportedAt":"2024-05-17T14:03:22Z","poemCount":0,"poems":[],"schemaVersion":2})")
                                            << "schema2";
    // The reader accepts any app name and schema version, and it does not compare poemCount with
    // the length of the list.
    QTest::newRow("schema 4 and poemCount unequal to the list")
        << QByteArray(R"({"app":"quillStead","exportedAt":"2024-05-17T14:03:22Z","poemCount":7,"poems":[],"schemaVersion":4})")
        << "count7";
    // 7.0 is taken as the whole number 7, while 1.5 is rejected among the faults below.
    QTest::newRow("whole number written with a fraction")
        << QByteArray(R"({"app":"a","exportedAt":"2024-05-17T14:03:22Z","poemCount":7.0,"poems":[],"schemaVersion":3})")
        << "count7";
    QTest::newRow("unknown members, nested too") << withPoem(R"("mood":{"x":[1,null]},"title":"T")") << "titleT";
    // An explicit null for an optional member reads the same as leaving the member out.
    QTest::newRow("optional members null") << withPoem(R"("id":null,"title":null,"date":null,"richTextData":null)") << "bare";
    // 16:03:22 at +02:00 is 14:03:22 UTC, which is what the "date" branch expects.
    QTest::newRow("offset date") << withPoem(R"("date":"2024-05-17T16:03:22+02:00")") << "date";
    QTest::newRow("lower-case UUID") << withPoem(R"("id":"6f9619ff-8b86-d011-b42d-00c04fc964ff")") << "id";
    // The base64 "//8=" decodes to the two bytes 0xFF 0xFF, with its slashes left unescaped.
    QTest::newRow("unescaped slash in base64") << withPoem(R"("richTextData":"//8=")") << "bytes";
    // A UTF-8 byte-order mark before the document is skipped.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + withPoem({}) << "bare";
}

void BackupCodecTest::acceptsWhatThePlatformReads()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, check);
    const Backup backup = BackupCodec::decode(json);
    if (check == u"schema2") {
        QCOMPARE(backup.app, QStringLiteral("Else"));
        QCOMPARE(backup.schemaVersion, qint64(2));
    } else if (check == u"count7") {
        QCOMPARE(backup.poemCount, qint64(7));
        QVERIFY(backup.poems.isEmpty());
    } else {
        // Every label other than schema2 and count7 expects exactly one poem.
        QCOMPARE(backup.poems.size(), 1);
        const PoemBackup& poem = backup.poems[0];
        if (check == u"titleT")
            QCOMPARE(poem.title, QStringLiteral("T"));
        else if (check == u"bare")
            QVERIFY(!poem.id && !poem.title && !poem.date && !poem.richTextData);
        else if (check == u"date")
            QCOMPARE(poem.date, utc("2024-05-17T14:03:22"));
        else if (check == u"id")
            QCOMPARE(poem.id, QUuid(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")));
        else if (check == u"bytes")
            QCOMPARE(poem.richTextData, QByteArray("\xff\xff", 2));
    }
}

// Each row gives a faulty document and a fragment that the error description must contain.
void BackupCodecTest::rejectsAndNamesTheFault_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("not JSON") << QByteArray("quillStead backup") << "Ungültiges JSON";
    QTest::newRow("empty file") << QByteArray() << "Die Daten sind leer";
    QTest::newRow("root is a list") << QByteArray("[]") << "kein JSON-Objekt";
    // chopped(3) removes the closing "}]}", which leaves the poem, the list and the root open.
    QTest::newRow("truncated") << withPoem({}).chopped(3) << "Ungültiges JSON";
    const QByteArray root =
        R"("app":"quillStead","exportedAt":"2024-05-17T14:03:22Z","poemCount":0,"poems":[],"schemaVersion":3)";
    for (const char* key : {"app", "exportedAt", "poemCount", "poems", "schemaVersion"}) {
        QByteArray members = root;
        const qsizetype at = members.indexOf(QByteArray("\"") + key + "\"");
        const qsizetype end = members.indexOf(',', at);
        QByteArray missing = members;
        missing.remove(at, (end < 0 ? members.size() : end + 1) - at);
        if (missing.endsWith(','))
            missing.chop(1);
        QTest::addRow("root without %s", key)
            << withRoot(missing) << QStringLiteral("Der Schlüssel „%1“ fehlt").arg(QLatin1String(key));
        QByteArray nulled = members;
        // Replaces key and value, stopping before the comma, with "key":null, so the document
        // stays valid JSON.
        nulled.replace(at, (end < 0 ? members.size() : end) - at, QByteArray("\"") + key + "\":null");
        QTest::addRow("root %s null", key) << withRoot(nulled)
                                           << QStringLiteral("„%1“ darf nicht null sein").arg(QLatin1String(key));
    }
    // Poems are counted from 1 in messages, so the second poem's fault names Gedicht 2.
    QTest::newRow("poem without objectURI") << QByteArray(
        R"({"app":"a","exportedAt":"2024-05-17T14:03:22Z","poemCount":2,"schemaVersion":3,"poems":[{"objectURI":"x","inPodcast":false,"isPublished":false},{"inPodcast":false,"isPublished":false}]})")
                                            << "Der Schlüssel „objectURI“ fehlt in Gedicht 2";
    QTest::newRow("poem without isPublished") << QByteArray(
        R"({"app":"a","exportedAt":"2024-05-17T14:03:22Z","poemCount":1,"schemaVersion":3,"poems":[{"objectURI":"x","inPodcast":false}]})")
                                              << "Der Schlüssel „isPublished“ fehlt in Gedicht 1";
    QTest::newRow("inPodcast null") << QByteArray(
        R"({"app":"a","exportedAt":"2024-05-17T14:03:22Z","poemCount":1,"schemaVersion":3,"poems":[{"objectURI":"x","inPodcast":null,"isPublished":false}]})")
                                    << "„inPodcast“ in Gedicht 1 darf nicht null sein";
    // Type faults name both the expected JSON type and the one found.
    QTest::newRow("Boolean as string") << withPoem({}).replace("\"inPodcast\":false", "\"inPodcast\":\"false\"")
                                       << "„inPodcast“ in Gedicht 1 muss ein Wahrheitswert sein, ist aber ein Text";
    QTest::newRow("Boolean as number") << withPoem({}).replace("\"isPublished\":false", "\"isPublished\":0")
                                       << "muss ein Wahrheitswert sein, ist aber eine Zahl";
    QTest::newRow("number as title") << withPoem(R"("title":12)")
                                     << "„title“ in Gedicht 1 muss ein Text sein, ist aber eine Zahl";
    QTest::newRow("string as poemCount") << withPoem({}).replace("\"poemCount\":1", "\"poemCount\":\"1\"")
                                         << "„poemCount“ muss eine Zahl sein, ist aber ein Text";
    QTest::newRow("fractional poemCount") << withPoem({}).replace("\"poemCount\":1", "\"poemCount\":1.5")
                                          << "„poemCount“ muss eine ganze Zahl sein: 1.5";
    // The first replace turns the list into an object {"a":{…}}, and the second closes it with
    // "}}}" instead of "}]}".
    QTest::newRow("poems is an object") << withPoem({}).replace("\"poems\":[", "\"poems\":{\"a\":").replace("}]}", "}}}")
                                        << "„poems“ muss eine Liste sein, ist aber ein Objekt";
    QTest::newRow("poem is a string") << withRoot(
        R"("app":"a","exportedAt":"2024-05-17T14:03:22Z","poemCount":1,"poems":["p"],"schemaVersion":3)")
                                      << "Gedicht 1 ist kein JSON-Objekt, sondern ein Text";
    // Whole-second times with Z or an offset pass. A fraction, a missing zone, a date alone, a
    // blank instead of T, or month 13 are rejected.
    QTest::newRow("date with fraction")
        << withPoem(R"("updatedAt":"2024-05-17T14:03:22.500Z")")
        << "„updatedAt“ in Gedicht 1 ist kein Datum der Form 2024-05-17T14:03:22Z: „2024-05-17T14:03:22.500Z“";
    QTest::newRow("date without zone") << withPoem(R"("date":"2024-05-17T14:03:22")") << "kein Datum";
    QTest::newRow("day only") << withPoem(R"("date":"2024-05-17")") << "kein Datum";
    QTest::newRow("blank for T") << withPoem(R"("date":"2024-05-17 14:03:22Z")") << "kein Datum";
    QTest::newRow("month 13") << withPoem(R"("date":"2024-13-17T14:03:22Z")") << "kein Datum";
    QTest::newRow("exportedAt as number") << withPoem({}).replace("\"exportedAt\":\"2024-05-17T14:03:22Z\"",
                                                                  "\"exportedAt\":1715954602")
                                          << "„exportedAt“ muss ein Text sein, ist aber eine Zahl";
    // The text is seven characters long, which is not a multiple of four.
    QTest::newRow("invalid base64") << withPoem(R"("richTextData":"cnRmZA=")")
                                    << "„richTextData“ in Gedicht 1 ist kein gültiges Base64";
    // The JSON escape \n puts a real line break into the text, and a line break is not accepted
    // inside base64.
    QTest::newRow("base64 with line break") << withPoem(R"("richTextData":"cnRm\nZA==")") << "kein gültiges Base64";
    QTest::newRow("UUID in braces") << withPoem(R"("id":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}")")
                                    << "„id“ in Gedicht 1 ist keine gültige UUID";
    QTest::newRow("UUID too short") << withPoem(R"("id":"6F9619FF-8B86-D011-B42D")") << "keine gültige UUID";
}

void BackupCodecTest::rejectsAndNamesTheFault()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, fragment);
    // QFAIL is reached only if decode returns instead of throwing quill::Error.
    try {
        BackupCodec::decode(json);
        QFAIL("the backup should be rejected");
    } catch (const quill::Error& error) {
        // The actual description is passed as the failure message, so a mismatch shows the real
        // text.
        QVERIFY2(error.description().contains(fragment), qPrintable(error.description()));
        // Every message says where the reader stood.
        QVERIFY2(error.description().contains(QStringLiteral("(Zeile ")), qPrintable(error.description()));
    }
}

void BackupCodecTest::readsAFileLargerThanQtsTreeLimit()
{
    // Two poems with 50 MB of pictures each: about 135 MB of JSON.
    Backup backup;
    backup.app = QStringLiteral("quillStead");
    backup.schemaVersion = 3;
    backup.exportedAt = utc("2024-05-17T14:03:22");
    // The two fill bytes differ, so swapping or duplicating a poem on the way back would fail the
    // equality check.
    for (char fill : {'\x01', '\xfe'}) {
        PoemBackup poem;
        poem.objectURI = QStringLiteral("x");
        poem.richTextData = QByteArray(50 * 1024 * 1024, fill);
        backup.poems.append(poem);
    }
    backup.poemCount = 2;
    // The temporary directory and the file in it are deleted when dir goes out of scope at the end
    // of the test.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.json"));
    {
        // Written piece by piece, as the backup writer does.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(BackupCodec::write(backup, file));
    }
    // Base64 turns each 50 MiB into about 66.7 MiB, so two poems come to about 133 MiB, above this
    // 130 MiB bound.
    QVERIFY(QFileInfo(path).size() > 130 * 1024 * 1024);
    QVERIFY(BackupCodec::readFile(path) == backup);

    // The pieces add up to the bytes of encode().
    backup.poems = {backup.poems[0], backup.poems[0], backup.poems[1]};
    for (PoemBackup& poem : backup.poems)
        poem.richTextData = poem.richTextData.bytes()->left(900 * 1024);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(BackupCodec::write(backup, buffer));
    QCOMPARE(buffer.data(), BackupCodec::encode(backup));
}

// After readFile, isInFile reports that the payload stays in the file, and bytes() still gives the
// decoded data. Comparing with decode shows that equality does not depend on where the bytes are
// kept.
void BackupCodecTest::readFileLeavesRichTextsInTheFile()
{
    // The second poem's base64 has its slashes escaped, as our writer and others do.
    const QByteArray json = "{\"app\":\"quillStead\",\"exportedAt\":\"2024-05-17T14:03:22Z\",\"poemCount\":2,"
                            "\"schemaVersion\":3,\"poems\":["
                            "{\"objectURI\":\"a\",\"inPodcast\":false,\"isPublished\":false,\"richTextData\":\"cnRmZA==\"},"
                            "{\"objectURI\":\"b\",\"inPodcast\":false,\"isPublished\":false,\"richTextData\":\"\\/\\/8=\"}]}";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("backup.json"));
    // The file closes when the lambda returns, so readFile sees the full contents. Truncate lets
    // the second save replace the first.
    auto save = [&](const QByteArray& bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    save(json);
    const Backup backup = BackupCodec::readFile(path);
    QVERIFY(backup.poems[0].richTextData.isInFile());
    QCOMPARE(backup.poems[0].richTextData.bytes(), QByteArray("rtfd"));
    // The escaped "\/\/8=" must still give 0xFF 0xFF, so reading from the file has to undo JSON
    // escapes.
    QVERIFY(backup.poems[1].richTextData.isInFile());
    QCOMPARE(backup.poems[1].richTextData.bytes(), QByteArray("\xff\xff", 2));
    QCOMPARE(backup, BackupCodec::decode(json));

    // Left in the file, but checked when read: one bad text still makes the file unreadable.
    save(QByteArray(json).replace("cnRmZA==", "cnRm*A=="));
    try {
        BackupCodec::readFile(path);
        QFAIL("an invalid base64 text was accepted");
    } catch (const quill::Error& error) {
        QVERIFY2(error.description().contains(QStringLiteral("„richTextData“ in Gedicht 1 ist kein gültiges Base64")),
                 error.what());
    }
}

void BackupCodecTest::fullDeviceFailsTheWriterWithItsReason()
{
    // On Linux every write to /dev/full fails with ENOSPC. The test is skipped where the device
    // cannot be opened.
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly))
        QSKIP("/dev/full is not available");
    Backup backup = BackupCodec::decode(fixture(QStringLiteral("archive.json")));
    // The sink is built on the open descriptor, so full has to stay open while write runs.
    AtomicFileSink sink(full.handle());
    QVERIFY(!BackupCodec::write(backup, sink));
    // The platform's message for a full disk has to come through as the sink's error string.
    QCOMPARE(sink.errorString(), QStringLiteral("Auf dem Datenträger ist nicht genug Platz."));
}

// QTEST_GUILESS_MAIN provides main with a QCoreApplication. The moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(BackupCodecTest)
#include "tst_BackupCodec.moc"
