#include "import/ImportUndoStore.h"
#include "platform/Error.h"
#include "support/TestFiles.h"

#include <QtTest>

namespace {

const QUuid poemA(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));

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
};

void ImportUndoStoreTest::init()
{
    QDir(TestFiles::applicationFolder()).removeRecursively();
}

void ImportUndoStoreTest::savesCompactForm()
{
    QCOMPARE(ImportUndoStore::fileURL(), TestFiles::applicationFolder() + QStringLiteral("/last_text_import_undo.json"));
    ImportUndoStore::save({{poemA, QStringLiteral("(ohne Titel)"), QStringLiteral("Zeile 1\nZeile/2"), QByteArray("abc")},
                           {poemA, QString(), std::nullopt, std::nullopt}});
    QCOMPARE(TestFiles::read(ImportUndoStore::fileURL()),
             QByteArray(R"json([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","previousRichTextData":"YWJj",)json"
                        R"json("previousText":"Zeile 1\nZeile\/2","title":"(ohne Titel)"},)json"
                        R"json({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":""}])json"));
}

void ImportUndoStoreTest::roundTripKeepsBytesAndOrder()
{
    QByteArray rich;
    for (int i = 0; i < 1000; ++i)
        rich.append(char(i * 7));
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
    QVERIFY(ImportUndoStore::load().isEmpty());
    ImportUndoStore::clear(); // nothing to remove
    ImportUndoStore::save({{poemA, QStringLiteral("A"), std::nullopt, std::nullopt}});
    QCOMPARE(ImportUndoStore::load().size(), 1);
    ImportUndoStore::clear();
    QVERIFY(!QFileInfo::exists(ImportUndoStore::fileURL()));
    QVERIFY(ImportUndoStore::load().isEmpty());
}

void ImportUndoStoreTest::acceptedVariants_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("count");
    QTest::newRow("empty list") << QByteArray("[]") << 0;
    QTest::newRow("null values are absent")
        << QByteArray(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"A","previousText":null,"previousRichTextData":null}])") << 1;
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
    const QByteArray good = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"A","previousRichTextData":"YWJj"})";
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("object at the top") << good << QStringLiteral("keine JSON-Liste");
    QTest::newRow("truncated") << QByteArray("[" + good) << QStringLiteral("Kein gültiges JSON");
    QTest::newRow("element not an object") << QByteArray("[" + good + ",\"x\"]") << QStringLiteral("kein JSON-Objekt");
    QTest::newRow("id missing") << QByteArray(R"([{"title":"A"}])") << QStringLiteral("„id“ fehlt");
    QTest::newRow("title missing") << QByteArray(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF"}])")
                                   << QStringLiteral("„title“ fehlt");
    QTest::newRow("title null") << QByteArray(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":null}])")
                                << QStringLiteral("„title“ ist kein Text");
    QTest::newRow("id not a UUID") << QByteArray(R"([{"id":"6F9619FF","title":"A"}])") << QStringLiteral("keine UUID");
    QTest::newRow("bytes not base64") << QByteArray("[" + QByteArray(good).replace("YWJj", "YW?j") + "]")
                                      << QStringLiteral("kein gültiges Base64");
    QTest::newRow("bytes without padding") << QByteArray("[" + QByteArray(good).replace("YWJj", "YQ") + "]")
                                           << QStringLiteral("kein gültiges Base64");
    QTest::newRow("bytes with line break") << QByteArray("[" + QByteArray(good).replace("YWJj", "YWJj\\nYWJj") + "]")
                                           << QStringLiteral("kein gültiges Base64");
    QTest::newRow("text as number") << QByteArray(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"A","previousText":3}])")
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

QTEST_GUILESS_MAIN(ImportUndoStoreTest)
#include "tst_ImportUndoStore.moc"
