/*
 * Checks that the import report store writes a report as indented JSON with sorted keys at a fixed
 * path in the application folder, and reads it back into an equal report. It also checks that
 * damaged files are refused and left on disk. Each test starts from an emptied application folder,
 * so load sees only what that test saved or wrote. A good load returns the report and a missing
 * file returns nullopt. Any other failure throws quill::Error, whose description starts with a
 * fixed German prefix and names the fault.
 */
#include "import/ImportReportStore.h"
#include "platform/Error.h"
#include "support/TestFiles.h"

#include <QtTest>

namespace {

// One well-formed item that the rows below edit by byte replacement. Its upper-case bare id and
// its status word are the exact forms the store writes, and it loads as an Imported item.
const QByteArray validItem =
    R"({"fileName":"a.pdf","id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","poemTitle":"A","reason":"ok","status":"Übernommen"})";

// Wraps one raw item text into a full report with a fixed UTC creation time. rest supplies the
// remaining top-level keys, so rows can drop or mistype summary and title. Example:
// reportWith("1") gives an items list holding the number 1.
QByteArray reportWith(const QByteArray& item, const QByteArray& rest = R"("summary":"s","title":"t")")
{
    return R"({"createdAt":"2024-05-17T14:03:22Z","items":[)" + item + "]," + rest + "}";
}

} // namespace

class ImportReportStoreTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void savesThePlatformForm();
    void roundTripAndReplace();
    void loadsWithoutFileAsNothing();
    void badFilesDoNotLoad_data();
    void badFilesDoNotLoad();
    void acceptedVariants_data();
    void acceptedVariants();
};

void ImportReportStoreTest::init()
{
    // Removing the whole folder before each test keeps one test's files from reaching the next,
    // and it lets save prove that it creates the folder.
    QDir(TestFiles::applicationFolder()).removeRecursively();
}

void ImportReportStoreTest::savesThePlatformForm()
{
    QCOMPARE(ImportReportStore::fileURL(), TestFiles::applicationFolder() + QStringLiteral("/last_import_report.json"));
    ImportReport report;
    // QTimeZone(7200) is an offset of two hours east of UTC, so 16:03:22.789 local is 14:03:22.789
    // UTC. The file must hold 14:03:22Z with the milliseconds dropped.
    report.createdAt = QDateTime(QDate(2024, 5, 17), QTime(16, 3, 22, 789), QTimeZone(7200));
    report.title = QStringLiteral("Letzter Textimport");
    report.summary = QStringLiteral("Import fertig (DOCX/PDF): 1 gesetzt.\nLog: \"x\"");
    // The id is given braced and lower-case, but the file holds it upper-case and without braces.
    // Status Skipped is written as the German word seen in expected.
    report.items.append(ImportReport::Item(QUuid(QStringLiteral("{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}")),
                                           ImportReport::Item::Status::Skipped, QStringLiteral("Ordner/Grüße.pdf"),
                                           QStringLiteral("Grüße"), QStringLiteral("Hat Text")));
    ImportReportStore::save(report);

    // Expected layout: two-space indentation, keys in alphabetical order, and a spaced colon
    // between key and value. Slashes are escaped, non-ASCII letters stay raw UTF-8, and the
    // summary's line break and quotes are escaped.
    const QByteArray expected = R"({
  "createdAt" : "2024-05-17T14:03:22Z",
  "items" : [
    {
      "fileName" : "Ordner\/Grüße.pdf",
      "id" : "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",
      "poemTitle" : "Grüße",
      "reason" : "Hat Text",
      "status" : "Übersprungen"
    }
  ],
  "summary" : "Import fertig (DOCX\/PDF): 1 gesetzt.\nLog: \"x\"",
  "title" : "Letzter Textimport"
})";
    QCOMPARE(QString::fromUtf8(TestFiles::read(ImportReportStore::fileURL())), QString::fromUtf8(expected));

    // Fractions of a second are not stored.
    const std::optional<ImportReport> loaded = ImportReportStore::load();
    QVERIFY(loaded);
    // The loaded time equals the same instant in whole seconds, even though the saved value
    // carried a +02:00 offset and milliseconds.
    QCOMPARE(loaded->createdAt, QDateTime(QDate(2024, 5, 17), QTime(14, 3, 22), Qt::UTC));
    QCOMPARE(loaded->items, report.items);
    QCOMPARE(loaded->summary, report.summary);
}

void ImportReportStoreTest::roundTripAndReplace()
{
    ImportReport first;
    first.createdAt = QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5), Qt::UTC);
    first.title = QStringLiteral("Letzter Bildimport");
    first.items = {
        ImportReport::Item(ImportReport::Item::Status::Imported, QStringLiteral("a.png"), QStringLiteral("A"),
                           QStringLiteral("Bild angehängt")),
        ImportReport::Item(ImportReport::Item::Status::Failed, QStringLiteral("b.png"), QString(), QStringLiteral("x"))};
    // Items built without an id are each given one, and these two must differ so the round trip
    // can show that ids survive.
    QVERIFY(first.items[0].id != first.items[1].id);
    ImportReportStore::save(first);
    // Comparing the optional with a report relies on ImportReport equality over every field,
    // including the empty summary and the null poem title of the second item.
    QCOMPARE(ImportReportStore::load(), first);

    // The second report replaces the first; no items is an empty list.
    ImportReport second;
    second.createdAt = QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC);
    second.title = QStringLiteral("Letzter Textimport");
    ImportReportStore::save(second);
    // An empty items list is written as an opening and a closing bracket with an empty line
    // between them.
    QVERIFY(TestFiles::read(ImportReportStore::fileURL()).contains("\"items\" : [\n\n  ],"));
    QCOMPARE(ImportReportStore::load(), second);

    // The folder is made again when it was removed.
    QDir(TestFiles::applicationFolder()).removeRecursively();
    // save must recreate the removed application folder by itself.
    ImportReportStore::save(first);
    QCOMPARE(ImportReportStore::load(), first);
}

void ImportReportStoreTest::loadsWithoutFileAsNothing()
{
    // With no file, load returns nullopt rather than throwing or returning an empty report.
    QCOMPARE(ImportReportStore::load(), std::nullopt);
}

void ImportReportStoreTest::badFilesDoNotLoad_data()
{
    // Each row holds raw file content and a fragment the error description must contain. Several
    // fragments are partial, so such a row checks only the kind of fault.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("not JSON") << QByteArray("{\"createdAt\":") << QStringLiteral("Kein gültiges JSON");
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("Kein gültiges JSON");
    // The byte 0xFF never occurs in UTF-8, so the parser rejects the content before any key is
    // looked at.
    QTest::newRow("invalid UTF-8") << QByteArray("{\"title\":\"\xff\"}") << QStringLiteral("Kein gültiges JSON");
    QTest::newRow("array at the top") << QByteArray("[]") << QStringLiteral("kein JSON-Objekt");
    QTest::newRow("summary missing") << reportWith(validItem, R"("title":"t")") << QStringLiteral("„summary“ fehlt");
    QTest::newRow("title not a string") << reportWith(validItem, R"("summary":"s","title":1)")
                                        << QStringLiteral("„title“ ist kein Text");
    QTest::newRow("items not a list") << QByteArray(
        R"({"createdAt":"2024-05-17T14:03:22Z","items":{},"summary":"s","title":"t"})")
                                      << QStringLiteral("„items“ ist keine Liste");
    QTest::newRow("item not an object") << reportWith("1") << QStringLiteral("kein JSON-Objekt");
    // Status words must match exactly, letter case included, and the message quotes the rejected
    // word.
    QTest::newRow("status lower case") << reportWith(QByteArray(validItem).replace("Übernommen", "übernommen"))
                                       << QStringLiteral("Unbekannter Status „übernommen“");
    QTest::newRow("status in English") << reportWith(QByteArray(validItem).replace("Übernommen", "imported"))
                                       << QStringLiteral("Unbekannter Status");
    QTest::newRow("id not a UUID") << reportWith(QByteArray(validItem).replace("0F1E2D3C-", "0F1E2D3C"))
                                   << QStringLiteral("„id“ ist keine UUID");
    // Braces around the id are rejected on load. The file form is the bare UUID only.
    QTest::newRow("id with braces") << reportWith(
        QByteArray(validItem).replace("\"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\"", "\"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}\""))
                                    << QStringLiteral("keine UUID");
    QTest::newRow("reason missing") << reportWith(QByteArray(validItem).replace(R"("reason":"ok",)", ""))
                                    << QStringLiteral("„reason“ fehlt");
    // createdAt must carry Z or an offset, have no fractional seconds, name a real calendar day
    // and be a JSON string. Each of these rows breaks one of those rules.
    QTest::newRow("date without zone") << reportWith(validItem).replace("22Z", "22") << QStringLiteral("kein Datum");
    QTest::newRow("date with fractions") << reportWith(validItem).replace("22Z", "22.5Z") << QStringLiteral("kein Datum");
    QTest::newRow("impossible date") << reportWith(validItem).replace("05-17", "02-30") << QStringLiteral("kein Datum");
    QTest::newRow("date as number") << reportWith(validItem).replace("\"2024-05-17T14:03:22Z\"", "1715954602")
                                    << QStringLiteral("kein Text");
}

void ImportReportStoreTest::badFilesDoNotLoad()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    // The file is written directly rather than through save, so load meets exactly these bytes.
    QVERIFY(TestFiles::write(ImportReportStore::fileURL(), content));
    try {
        ImportReportStore::load();
        QFAIL("loaded a damaged report");
    } catch (const quill::Error& error) {
        // QVERIFY2 prints the full description on failure, which shows the current wording when a
        // fragment no longer matches.
        QVERIFY2(error.description().startsWith(QStringLiteral("Der Importbericht konnte nicht gelesen werden: ")),
                 qPrintable(error.description()));
        QVERIFY2(error.description().contains(message), qPrintable(error.description()));
    }
    // The damaged file stays until the next save.
    QCOMPARE(TestFiles::read(ImportReportStore::fileURL()), content);
}

void ImportReportStoreTest::acceptedVariants_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QDateTime>("createdAt");
    // Every accepted row must give this one instant. The offset row expresses it as 16:03:22 at
    // +02:00.
    const QDateTime stored(QDate(2024, 5, 17), QTime(14, 3, 22), Qt::UTC);
    // A top-level key the store does not know is ignored rather than rejected.
    QTest::newRow("unknown key") << reportWith(validItem, R"("summary":"s","title":"t","version":2)") << stored;
    QTest::newRow("zone offset") << reportWith(validItem).replace("14:03:22Z", "16:03:22+02:00") << stored;
    QTest::newRow("lower-case id") << reportWith(QByteArray(validItem).replace("A5B4C3D2E1F0", "a5b4c3d2e1f0")) << stored;
}

void ImportReportStoreTest::acceptedVariants()
{
    QFETCH(QByteArray, content);
    QFETCH(QDateTime, createdAt);
    QVERIFY(TestFiles::write(ImportReportStore::fileURL(), content));
    const std::optional<ImportReport> report = ImportReportStore::load();
    QVERIFY(report);
    QCOMPARE(report->createdAt, createdAt);
    QCOMPARE(report->items.size(), 1);
    QCOMPARE(report->items[0].status, ImportReport::Item::Status::Imported);
    // The lower-case row still yields this UUID, because QUuid compares values, not text.
    QCOMPARE(report->items[0].id, QUuid(QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0")));
}

QTEST_GUILESS_MAIN(ImportReportStoreTest)
#include "tst_ImportReportStore.moc"
