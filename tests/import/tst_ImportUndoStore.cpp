/*
 * Tests the store that keeps what a text import replaced, so the import can be undone: a list of
 * items, each holding a poem id, a title, and optional previous plain and rich text. The store
 * writes either a compact JSON list or, through a Journal, a header line followed by one JSON list
 * per batch. load accepts both forms and joins batches in order. Further tests cover removing
 * leftover temporary copies, keeping and restoring the earlier record around an import, marking a
 * record spent, and settling at start an import that ended early, using the poem database. Every
 * test begins with an emptied application folder.
 */
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "import/ImportUndoStore.h"
#include "platform/Error.h"
#include "support/TestFiles.h"

#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Fixed ids let tests compare expected file bytes and loaded items exactly. poemA is reused for
// several items because the store keeps duplicate ids as they are.
const QUuid poemA(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
const QUuid poemB(QStringLiteral("{0b8c2d4e-1f3a-4b5c-9d6e-7f8091a2b3c4}"));

} // namespace

class ImportUndoStoreTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void savesCompactForm();
    void roundTripKeepsBytesAndOrder();
    void missingFileAndClear();
    void acceptedVariants_data();
    void acceptedVariants();
    void badRecordsDoNotLoad_data();
    void badRecordsDoNotLoad();
    void journalLines_data();
    void journalLines();
    void journalWritesWhatEachBatchAdds();
    void journalThatCannotBeWrittenStartsAfresh();
    void leftoverCopiesGo_data();
    void leftoverCopiesGo();
    void keptRecordComesBackAsItWas_data();
    void keptRecordComesBackAsItWas();
    void startSettlesAnImportEndedBeforeItsFirstSave_data();
    void startSettlesAnImportEndedBeforeItsFirstSave();
};

void ImportUndoStoreTest::init()
{
    QDir(TestFiles::applicationFolder()).removeRecursively();
}

void ImportUndoStoreTest::savesCompactForm()
{
    QCOMPARE(ImportUndoStore::fileURL(), TestFiles::applicationFolder() + QStringLiteral("/last_text_import_undo.json"));
    // The second item has a null title and neither previous value. It is written with an empty
    // title and without the two optional keys, while the rich bytes abc become the base64 YWJj.
    ImportUndoStore::save({{poemA, QStringLiteral("(ohne Titel)"), QStringLiteral("Zeile 1\nZeile/2"), QByteArray("abc")},
                           {poemA, QString(), std::nullopt, std::nullopt}});
    // Compact form: no white space, keys sorted, ids upper-case without braces, and the slash
    // escaped.
    QCOMPARE(TestFiles::read(ImportUndoStore::fileURL()),
             QByteArray(R"json([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","previousRichTextData":"YWJj",)json"
                        R"json("previousText":"Zeile 1\nZeile\/2","title":"(ohne Titel)"},)json"
                        R"json({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":""}])json"));
}

void ImportUndoStoreTest::roundTripKeepsBytesAndOrder()
{
    QByteArray rich;
    // char(i * 7) wraps modulo 256. Since 7 and 256 share no factor, the first 256 values already
    // cover every byte value, including zero and bytes that are invalid in UTF-8.
    for (int i = 0; i < 1000; ++i)
        rich.append(char(i * 7));
    // The second and third items set an empty text against an absent one, and absent rich data
    // against empty rich data. The round trip must keep each distinction and the list order.
    const QList<ImportUndoItem> items = {
        {QUuid::createUuid(), QStringLiteral("Grüße"), QStringLiteral("Text ✓\t\u0001"), rich},
        {poemA, QStringLiteral("B"), QString(), std::nullopt},
        {poemA, QStringLiteral("B"), std::nullopt, QByteArray()},
    };
    ImportUndoStore::save(items);
    QCOMPARE(ImportUndoStore::load(), items);

    // Saving replaces the record as a whole.
    ImportUndoStore::save({items[1]});
    QCOMPARE(ImportUndoStore::load(), QList<ImportUndoItem>{items[1]});
}

void ImportUndoStoreTest::missingFileAndClear()
{
    // A missing file loads as an empty list, not as an error.
    QVERIFY(ImportUndoStore::load().isEmpty());
    ImportUndoStore::clear(); // nothing to remove
    ImportUndoStore::save({{poemA, QStringLiteral("A"), std::nullopt, std::nullopt}});
    QCOMPARE(ImportUndoStore::load().size(), 1);
    ImportUndoStore::clear();
    // clear removes the file itself rather than writing an empty list.
    QVERIFY(!QFileInfo::exists(ImportUndoStore::fileURL()));
    QVERIFY(ImportUndoStore::load().isEmpty());
}

void ImportUndoStoreTest::acceptedVariants_data()
{
    // Rows hold raw file bytes and the number of items that must load. Every item found must be
    // poemA with neither previous value.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("count");
    QTest::newRow("empty list") << QByteArray("[]") << 0;
    // A JSON null for an optional value loads the same as an absent key.
    QTest::newRow("null values are absent") << QByteArray(
        R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"A","previousText":null,"previousRichTextData":null}])")
                                            << 1;
    QTest::newRow("unknown keys and white space")
        << QByteArray(" [ {\"title\" : \"A\", \"extra\": [1], \"id\" : \"6f9619ff-8b86-d011-b42d-00c04fc964ff\"} ]\n") << 1;
}

void ImportUndoStoreTest::acceptedVariants()
{
    QFETCH(QByteArray, content);
    QFETCH(int, count);
    QVERIFY(TestFiles::write(ImportUndoStore::fileURL(), content));
    const QList<ImportUndoItem> items = ImportUndoStore::load();
    QCOMPARE(items.size(), count);
    for (const ImportUndoItem& item : items) {
        QCOMPARE(item.id, poemA);
        QCOMPARE(item.previousText, std::nullopt);
        QCOMPARE(item.previousRichTextData, std::nullopt);
    }
}

void ImportUndoStoreTest::badRecordsDoNotLoad_data()
{
    // good holds one valid element with rich data, which the rows break by replacement.
    const QByteArray good = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"A","previousRichTextData":"YWJj"})";
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    // An object at the top is rejected, because the plain form must be a list even when it holds
    // one item.
    QTest::newRow("object at the top") << good << QStringLiteral("keine JSON-Liste");
    QTest::newRow("truncated") << QByteArray("[" + good) << QStringLiteral("Kein gültiges JSON");
    QTest::newRow("element not an object") << QByteArray("[" + good + ",\"x\"]") << QStringLiteral("kein JSON-Objekt");
    QTest::newRow("id missing") << QByteArray(R"([{"title":"A"}])") << QStringLiteral("„id“ fehlt");
    QTest::newRow("title missing") << QByteArray(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF"}])")
                                   << QStringLiteral("„title“ fehlt");
    // title is required, and null counts as the wrong type here, unlike the optional keys, where
    // null means absent.
    QTest::newRow("title null") << QByteArray(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":null}])")
                                << QStringLiteral("„title“ ist kein Text");
    QTest::newRow("id not a UUID") << QByteArray(R"([{"id":"6F9619FF","title":"A"}])") << QStringLiteral("keine UUID");
    // Decoding is strict: a character outside the base64 alphabet, missing padding and an embedded
    // line break each fail.
    QTest::newRow("bytes not base64") << QByteArray("[" + QByteArray(good).replace("YWJj", "YW?j") + "]")
                                      << QStringLiteral("kein gültiges Base64");
    QTest::newRow("bytes without padding") << QByteArray("[" + QByteArray(good).replace("YWJj", "YQ") + "]")
                                           << QStringLiteral("kein gültiges Base64");
    // The JSON escape becomes a real line feed inside the string, so the decoder sees a newline
    // between the two groups.
    QTest::newRow("bytes with line break") << QByteArray("[" + QByteArray(good).replace("YWJj", "YWJj\\nYWJj") + "]")
                                           << QStringLiteral("kein gültiges Base64");
    QTest::newRow("text as number") << QByteArray(
        R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"A","previousText":3}])")
                                    << QStringLiteral("„previousText“ ist kein Text");
}

void ImportUndoStoreTest::badRecordsDoNotLoad()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QVERIFY(TestFiles::write(ImportUndoStore::fileURL(), content));
    try {
        ImportUndoStore::load();
        QFAIL("loaded a damaged record");
    } catch (const quill::Error& error) {
        QVERIFY2(error.description().contains(message), qPrintable(error.description()));
    }
}

void ImportUndoStoreTest::journalLines_data()
{
    // The journal form begins with this header line. Every batch after it is one JSON list on its
    // own line, ending in a line feed.
    const QByteArray header = "#quillStead import undo journal\n";
    const QByteArray a = R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"A","previousText":"a"}])";
    const QByteArray bc = R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"B"},)"
                          R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"C","previousRichTextData":"YWJj"}])";
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("message");
    // A header alone is a journal with no batches and loads as an empty list.
    QTest::newRow("no batch yet") << header << QStringList() << QString();
    QTest::newRow("two batches") << QByteArray(header + a + '\n' + bc + '\n') << QStringList{"A", "B", "C"} << QString();
    // The program ended while the last batch was written, before its save.
    QTest::newRow("last batch cut off") << QByteArray(header + a + '\n' + bc.left(40)) << QStringList{"A"} << QString();
    // A batch counts only once its line feed is written. A complete last list without one is
    // dropped like a cut one, and the load does not fail.
    QTest::newRow("last batch without its line feed") << QByteArray(header + a + '\n' + bc) << QStringList{"A"} << QString();
    // Damage is tolerated only in the last, unterminated line. A broken line followed by a line
    // feed makes the whole load fail.
    QTest::newRow("damaged batch before the last")
        << QByteArray(header + bc.left(40) + '\n' + a + '\n') << QStringList() << QStringLiteral("Kein gültiges JSON");
    QTest::newRow("batch not a list") << QByteArray(header + R"({"id":"x"})" + '\n') << QStringList()
                                      << QStringLiteral("keine JSON-Liste");
}

void ImportUndoStoreTest::journalLines()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, titles);
    QFETCH(QString, message);
    QVERIFY(TestFiles::write(ImportUndoStore::fileURL(), content));
    try {
        QStringList loaded;
        for (const ImportUndoItem& item : ImportUndoStore::load())
            loaded << item.title;
        // Reaching this point with a message set means a damaged journal was loaded.
        QVERIFY2(message.isEmpty(), "loaded a damaged record");
        QCOMPARE(loaded, titles);
    } catch (const quill::Error& error) {
        // A failure in a row that expects none, or with a different message, fails the row.
        QVERIFY2(!message.isEmpty() && error.description().contains(message), qPrintable(error.description()));
    }
}

void ImportUndoStoreTest::journalWritesWhatEachBatchAdds()
{
    // A plain record from an earlier import, which the journal must replace on its first write.
    ImportUndoStore::save({{QUuid::createUuid(), QStringLiteral("Frühere Einfuhr"), QStringLiteral("alt"), std::nullopt}});
    QList<ImportUndoItem> items;
    // batch appends count items, numbered by the list length. Every third item, starting with item
    // 0, gets 100 bytes of rich data. Example: batch(3) on an empty list gives G0 with rich data,
    // then G1 and G2 without.
    const auto batch = [&items](int count) {
        for (int i = 0; i < count; ++i) {
            const int n = int(items.size());
            items.append({QUuid::createUuid(), QStringLiteral("G%1").arg(n), QStringLiteral("Text %1\nmit Zeilen").arg(n),
                          n % 3 ? std::nullopt : std::optional<QByteArray>(QByteArray(100, char(n)))});
        }
    };
    const QString path = ImportUndoStore::fileURL();
    ImportUndoStore::Journal journal;
    QCOMPARE(ImportUndoStore::load().size(), 1); // nothing written before the first batch

    batch(50);
    journal.write(items);
    QCOMPARE(ImportUndoStore::load(), items); // the earlier import's record is replaced
    const QByteArray first = TestFiles::read(path);
    // The first write starts the file with the journal header in place of the plain list.
    QVERIFY(first.startsWith("#quillStead import undo journal\n"));

    // Each batch adds one line with its own items; what is there stays byte for byte.
    QList<qint64> added;
    for (int round = 0; round < 3; ++round) {
        const qint64 before = QFileInfo(path).size();
        batch(50);
        journal.write(items);
        // added collects the bytes each write appended. Since the file only grows by appending,
        // the difference in size is that batch's line.
        added << QFileInfo(path).size() - before;
        QCOMPARE(ImportUndoStore::load(), items);
    }
    // The first 50-item write is still the untouched start of the file after three more writes.
    QVERIFY(TestFiles::read(path).startsWith(first));
    // The third round appends under 10 percent more than the first, so each write costs only its
    // 50 new items, not the whole list of up to 200.
    QVERIFY2(added[2] < added[0] * 1.1, qPrintable(QStringLiteral("%1 %2").arg(added[0]).arg(added[2])));
    // Five line feeds: the header and four batch lines.
    QCOMPARE(TestFiles::read(path).count('\n'), 5);

    // The same items again write nothing.
    const QByteArray four = TestFiles::read(path);
    journal.write(items);
    QCOMPARE(TestFiles::read(path), four);

    // A batch whose save failed is taken back: the journal goes back to the batches before.
    const QList<ImportUndoItem> saved = items;
    batch(30);
    journal.write(items);
    items = saved;
    journal.write(items);
    // Byte equality shows that the 30-item line was cut away, not hidden behind a later line.
    QCOMPARE(TestFiles::read(path), four);
    batch(20);
    journal.write(items);
    QCOMPARE(ImportUndoStore::load(), items);

    // Items taken back and as many others in their place: the journal finds the change.
    items.resize(200);
    batch(20);
    journal.write(items);
    QCOMPARE(ImportUndoStore::load(), items);
    // The first 200 items are unchanged, so the file keeps the four-batch start and only its last
    // line differs.
    QVERIFY(TestFiles::read(path).startsWith(four));
    // Back to a count that no write ended at.
    items.resize(75);
    journal.write(items);
    QCOMPARE(ImportUndoStore::load(), items);
    // Writes ended at 50, 100, 150, 200 and 220. Going back to 75 keeps the 50-item first batch as
    // the file's start, and the load still gives exactly 75 items.
    QVERIFY(TestFiles::read(path).startsWith(first));
    batch(5);
    // batch(5) adds five new items on top of the cut list, bringing it to 80.
    journal.write(items);
    QCOMPARE(ImportUndoStore::load(), items);

    // The plain form replaces the journal with the same items.
    journal.close();
    ImportUndoStore::save(items);
    // The plain form starts with the list bracket instead of the header.
    QVERIFY(TestFiles::read(path).startsWith('['));
    QCOMPARE(ImportUndoStore::load(), items);
}

void ImportUndoStoreTest::journalThatCannotBeWrittenStartsAfresh()
{
    QList<ImportUndoItem> items{{poemA, QStringLiteral("A"), QStringLiteral("a"), std::nullopt}};
    ImportUndoStore::Journal journal;
    // This write puts the header and the one-item batch on disk before the file size is limited.
    journal.write(items);
    // 200 items of 500 characters each make the next batch far larger than the 1000 extra bytes
    // allowed below.
    for (int i = 0; i < 200; ++i)
        items.append({QUuid::createUuid(), QStringLiteral("B%1").arg(i), QString(500, QLatin1Char('x')), std::nullopt});
    {
        // The disk is full in the middle of a batch: the write fails, and the record leads
        // back over the batches written whole only.
        std::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, writing past RLIMIT_FSIZE fails with an error instead of ending
        // the process. saved keeps the old limit so it can be put back.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        // The limit allows the current file plus 1000 bytes, so the new batch line breaks off
        // partway through.
        limit.rlim_cur = rlim_t(QFileInfo(ImportUndoStore::fileURL()).size() + 1000);
        setrlimit(RLIMIT_FSIZE, &limit);
        bool failed = false;
        try {
            journal.write(items);
        } catch (const quill::Error& error) {
            failed = true;
            QVERIFY2(error.description().contains(QStringLiteral("konnte nicht geschrieben werden")), error.what());
        }
        // Puts the old limit back so the following writes can grow the file again.
        setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY(failed);
    }
    // Only the batch written whole loads. The partial line lacks its line feed and is dropped.
    QCOMPARE(ImportUndoStore::load(), items.mid(0, 1));
    // The next write writes the whole record anew.
    journal.write(items);
    // After the failed write the journal writes the whole record anew, so all 201 items load.
    QCOMPARE(ImportUndoStore::load(), items);
}

void ImportUndoStoreTest::leftoverCopiesGo_data()
{
    // Rows name when cleanup must happen: at start through removeLeftovers, inside a plain save,
    // or on the first journal write.
    QTest::addColumn<QString>("moment");
    QTest::newRow("start") << "start";
    QTest::newRow("record written") << "save";
    QTest::newRow("journal begun") << "journal";
}

void ImportUndoStoreTest::leftoverCopiesGo()
{
    // What a program killed just before the record's final rename leaves beside it, and what
    // else lies there under similar names: the poet's own copies of the record among them.
    QFETCH(QString, moment);
    const QDir folder(TestFiles::applicationFolder());
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    const QList<ImportUndoItem> items{{poemA, QStringLiteral("A"), QStringLiteral("alt"), std::nullopt}};
    ImportUndoStore::save(items);
    // A leftover copy is the prefix followed by six letters or digits. The two leftover names are
    // removed, while names with five or seven characters or a dash, other prefixes and longer
    // names stay.
    const QString prefix = ImportUndoStore::temporaryCopyPrefix;
    const QStringList leftovers{prefix + QStringLiteral("a1B2c3"), prefix + QStringLiteral("ZZ09zz")};
    for (const QString& name : leftovers)
        TestFiles::write(folder.filePath(name), QByteArray(1 << 16, 'x'));
    const QStringList others{QStringLiteral("last_text_import_undo.json.backup"),
                             QStringLiteral("last_text_import_undo.json.a1B2c3"),
                             prefix + QStringLiteral("a1B2c"),
                             prefix + QStringLiteral("a1B2c3d"),
                             prefix + QStringLiteral("a1-2c3"),
                             QStringLiteral("last_text_import_undo.damaged-20260101-101010.json"),
                             QStringLiteral("last_import_report.json.a1B2c3"),
                             QStringLiteral("x") + prefix + QStringLiteral("a1B2c3")};
    for (const QString& name : others)
        TestFiles::write(folder.filePath(name), "bleibt");
    // A folder, a link and a second name of someone's file are no copies of ours; nor is such
    // a file elsewhere.
    QVERIFY(folder.mkpath(prefix + QStringLiteral("Ordner")));
    // A file with a leftover-like name in another folder must stay, even when a symbolic link to
    // it lies in the application folder.
    const QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(prefix + QStringLiteral("q1w2e3"));
    TestFiles::write(outside, "fremd");
    QVERIFY(QFile::link(outside, folder.filePath(prefix + QStringLiteral("Link12"))));
    const QString poetsFile = folder.filePath(QStringLiteral("Gedichte.txt"));
    TestFiles::write(poetsFile, "eigen");
    const QString hardLink = folder.filePath(prefix + QStringLiteral("Hard12"));
    // ::link makes a hard link, giving the poet's file a second name shaped like a leftover. The
    // checks below require that name to stay.
    QCOMPARE(::link(QFile::encodeName(poetsFile).constData(), QFile::encodeName(hardLink).constData()), 0);

    if (moment == QLatin1String("start")) {
        ImportUndoStore::removeLeftovers();
        QCOMPARE(ImportUndoStore::load(), items);
    } else if (moment == QLatin1String("save")) {
        // Saving an empty list still removes the leftover copies.
        ImportUndoStore::save({});
    } else {
        ImportUndoStore::Journal journal;
        journal.write(items);
    }

    for (const QString& name : leftovers)
        QVERIFY2(!QFileInfo::exists(folder.filePath(name)), qPrintable(name));
    for (const QString& name : others)
        QCOMPARE(TestFiles::read(folder.filePath(name)), QByteArray("bleibt"));
    QVERIFY(QFileInfo(folder.filePath(prefix + QStringLiteral("Ordner"))).isDir());
    QVERIFY(QFileInfo(folder.filePath(prefix + QStringLiteral("Link12"))).isSymLink());
    QCOMPARE(TestFiles::read(outside), QByteArray("fremd"));
    QCOMPARE(TestFiles::read(hardLink), QByteArray("eigen"));
    QCOMPARE(TestFiles::read(poetsFile), QByteArray("eigen"));
    // The writes themselves leave no copy behind.
    const QStringList copies = folder.entryList({prefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    const QStringList expected{prefix + QStringLiteral("Hard12"), prefix + QStringLiteral("a1B2c"),
                               prefix + QStringLiteral("a1B2c3d"), prefix + QStringLiteral("a1-2c3")};
    QCOMPARE(QSet<QString>(copies.begin(), copies.end()), QSet<QString>(expected.begin(), expected.end()));
}

void ImportUndoStoreTest::keptRecordComesBackAsItWas_data()
{
    // Rows pick the record present before the import: none, a plain list, a spent one, or a closed
    // journal.
    QTest::addColumn<QString>("record");
    QTest::newRow("none") << "none";
    QTest::newRow("plain") << "plain";
    QTest::newRow("spent") << "spent";
    QTest::newRow("journal") << "journal";
}

void ImportUndoStoreTest::keptRecordComesBackAsItWas()
{
    // An import keeps the record, replaces it, then is taken back: the record is again what it
    // was, a spent one still spent.
    QFETCH(QString, record);
    const QList<ImportUndoItem> earlier{{poemA, QStringLiteral("A"), QStringLiteral("alt"), std::nullopt},
                                        {poemB, QStringLiteral("B"), std::nullopt, QByteArray("rtf")}};
    // optional so that only the journal row constructs one. close ends it after a single batch.
    std::optional<ImportUndoStore::Journal> journal;
    if (record == QLatin1String("journal")) {
        journal.emplace();
        journal->write(earlier);
        journal->close();
    } else if (record != QLatin1String("none")) {
        ImportUndoStore::save(earlier);
    }
    // markSpent leaves the file on disk, yet the spent record loads as an empty list, as the final
    // check shows.
    if (record == QLatin1String("spent"))
        ImportUndoStore::markSpent();
    const std::optional<QByteArray> bytes =
        record == QLatin1String("none") ? std::nullopt : std::optional<QByteArray>(TestFiles::read(ImportUndoStore::fileURL()));
    const QList<ImportUndoItem> loaded = ImportUndoStore::load();

    // keepPrevious captures the current record before the import's save overwrites it.
    // restorePrevious puts back the exact bytes, or no file when none existed.
    const ImportUndoStore::PreviousRecord previous = ImportUndoStore::keepPrevious();
    ImportUndoStore::save({{poemB, QStringLiteral("B"), QStringLiteral("neu"), std::nullopt}});
    ImportUndoStore::restorePrevious(previous);

    QCOMPARE(QFileInfo::exists(ImportUndoStore::fileURL()), bool(bytes));
    if (bytes)
        QCOMPARE(TestFiles::read(ImportUndoStore::fileURL()), *bytes);
    QCOMPARE(ImportUndoStore::load(), loaded);
    // Only the none and spent rows load empty, which also proves that markSpent hides the items.
    QCOMPARE(loaded.isEmpty(), record == QLatin1String("none") || record == QLatin1String("spent"));
}

void ImportUndoStoreTest::startSettlesAnImportEndedBeforeItsFirstSave_data()
{
    QTest::addColumn<QString>("earlier");
    // applied says whether the import changed a poem after its first save.
    QTest::addColumn<bool>("applied");
    // Three earlier states, each with two outcomes, give six rows.
    for (const char* earlier : {"none", "plain", "spent"}) {
        QTest::addRow("%s, nothing saved", earlier) << earlier << false;
        QTest::addRow("%s, saved", earlier) << earlier << true;
    }
}

// An import kept the earlier record, wrote its own and ended before (or right after) its first
// save: the start gives the earlier record back when no poem of the new one changed, and keeps
// the new one otherwise. A spent earlier record is not offered again either way.
void ImportUndoStoreTest::startSettlesAnImportEndedBeforeItsFirstSave()
{
    QFETCH(QString, earlier);
    QFETCH(bool, applied);
    // Poem B is stored with the text that the new record lists first as its previous text.
    PersistenceController controller(true);
    ManagedObjectContext& context = controller.container().viewContext();
    Poem* poem = context.insertNewPoem();
    poem->setId(poemB);
    poem->setText(QStringLiteral("vorher"));
    context.save();
    const QList<ImportUndoItem> earlierItems{{poemA, QStringLiteral("A"), QStringLiteral("alt"), std::nullopt}};
    if (earlier != u"none")
        ImportUndoStore::save(earlierItems);
    if (earlier == u"spent")
        ImportUndoStore::markSpent();

    // The returned PreviousRecord is dropped, so settleInterruptedImport has only the files on
    // disk and the context to work from.
    ImportUndoStore::keepPrevious();
    // Two items for the same poem: the first holds its text before the import, the second an
    // intermediate text.
    const QList<ImportUndoItem> items{{poemB, QStringLiteral("B"), QStringLiteral("vorher"), std::nullopt},
                                      {poemB, QStringLiteral("B"), QStringLiteral("zwischendurch"), std::nullopt}};
    ImportUndoStore::save(items);
    if (applied) {
        // Changing and saving the poem means the import took effect, so settling must keep the new
        // record.
        poem->setText(QStringLiteral("importiert"));
        context.save();
    }

    ImportUndoStore::settleInterruptedImport(context);
    // Expected: applied keeps the new items. Otherwise a plain earlier record comes back, and a
    // spent or absent one leaves nothing.
    const QList<ImportUndoItem> expected = applied ? items : earlier == u"plain" ? earlierItems : QList<ImportUndoItem>();
    QCOMPARE(ImportUndoStore::load(), expected);
    // The file exists only when a record survives. A spent earlier record is not written back.
    QCOMPARE(QFileInfo::exists(ImportUndoStore::fileURL()), applied || earlier == u"plain");
    // When a record survives, exactly one file with the record's name prefix remains, so no kept
    // copy lies beside it.
    QCOMPARE(QDir(TestFiles::applicationFolder()).entryList({QStringLiteral("last_text_import_undo*")}, QDir::Files).size(),
             applied || earlier == u"plain" ? 1 : 0);
    // Settled once: a second start changes nothing.
    ImportUndoStore::settleInterruptedImport(context);
    QCOMPARE(ImportUndoStore::load(), expected);
}

QTEST_GUILESS_MAIN(ImportUndoStoreTest)
#include "tst_ImportUndoStore.moc"
