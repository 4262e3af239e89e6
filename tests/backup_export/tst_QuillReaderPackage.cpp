/*
 * Checks the reader package in two layers. `QuillReaderPackageCodec` turns a `QuillReaderPackage`
 * into indented JSON with sorted keys and reads it back, rejecting unknown alignments and missing
 * required fields. `QuillReaderPackageExporter` builds packages from stored `Poem` objects: it
 * leaves out trashed poems, sorts by title and merges category names. For each poem it fills a
 * `ReaderPoem` with trimmed and normalised strings, an excerpt, re-encoded rich text and alignment
 * runs. The local `Store` adds poems to a `PersistenceController`'s view context, and the package
 * tests fetch them back before exporting.
 */
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "app/PoemRichText.h"
#include "backup_export/BackupCodec.h"
#include "backup_export/QuillReaderPackageCodec.h"
#include "backup_export/QuillReaderPackageExporter.h"
#include "platform/Error.h"
#include "platform/RichTextFormat.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

using Alignment = QuillReaderPackage::TextAlignment;
using Run = QuillReaderPackage::ParagraphAlignment;
using ReaderPoem = QuillReaderPackage::ReaderPoem;
namespace Exporter = QuillReaderPackageExporter;

namespace {

// `fromString` without a zone yields local time. `setTimeSpec(Qt::UTC)` then keeps the same clock
// digits but marks them as UTC, so expectations do not depend on the machine's time zone.
QDateTime utc(const char* iso)
{
    QDateTime d = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    d.setTimeSpec(Qt::UTC);
    return d;
}

// A rich text of paragraphs, each with its alignment.
QByteArray richText(const QList<std::pair<QString, RichTextFormat::Alignment>>& paragraphs)
{
    // Uses the cursor's initial block for the first paragraph and inserts a new block only between
    // paragraphs, so no trailing empty block is added. An empty list encodes an empty document.
    QTextDocument document;
    QTextCursor cursor(&document);
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        QTextBlockFormat format;
        RichTextFormat::setAlignment(format, paragraphs[i].second);
        cursor.setBlockFormat(format);
        cursor.insertText(paragraphs[i].first);
    }
    return PoemRichText::encode(document);
}

QByteArray fixtureRichText()
{
    // Reads the backup fixture and returns the rich text bytes of its first poem. This assumes
    // that poem has rich text data.
    const BackupExporter::Backup backup = BackupCodec::readFile(QStringLiteral(QUILL_TEST_DATA "/backup/archive.json"));
    return *backup.poems[0].richTextData.bytes();
}

// Owns a `PersistenceController`. All poems added through it live in the controller's view
// context, which `all` fetches back.
class Store {
public:
    Store()
        : m_controller(true)
    {
    }
    // Each poem gets a fresh UUID and a text derived from its title. A missing title gives the
    // text "Text von " with nothing after it.
    Poem* add(const std::optional<QString>& title, const std::optional<QString>& titleNormalized = std::nullopt)
    {
        Poem* p = context().insertNewPoem();
        p->setId(QUuid::createUuid());
        p->setTitle(title);
        p->setTitleNormalized(titleNormalized);
        p->setText(QStringLiteral("Text von ") + title.value_or(QString()));
        return p;
    }
    ManagedObjectContext& context() { return m_controller.container().viewContext(); }
    QList<Poem*> all() { return context().fetch(Poem::fetchRequest()); }

private:
    PersistenceController m_controller;
};

// Package titles in package order, used to check sorting.
QStringList titles(const QuillReaderPackage& package)
{
    QStringList list;
    for (const ReaderPoem& poem : package.poems)
        list << poem.title;
    return list;
}

} // namespace

// Each slot covers one behaviour: JSON form and round trip, decoding errors, trash and sort order,
// per-poem fields, category merging, excerpts, rich text with alignments, and the backup fixture.
class QuillReaderPackageTest : public QObject {
    Q_OBJECT
private slots:
    void encodesInTheFileForm();
    void readsBackAndRejectsUnknownAlignments();
    void leavesTheTrashOutAndSortsStably();
    void fillsEachPoem();
    void mergesCategories();
    void excerpt_data();
    void excerpt();
    void richTextAndAlignments();
    void fixtureWithPicture();
};

void QuillReaderPackageTest::encodesInTheFileForm()
{
    QuillReaderPackage package;
    package.format = QStringLiteral("quillStead.readerPackage");
    package.schemaVersion = 1;
    package.exportedAt = utc("2024-05-17T14:03:22");
    package.categories = {QStringLiteral("Natur")};
    // `bare` sets only the required fields, so its JSON shows which keys are always written.
    // `full` adds every optional one.
    ReaderPoem bare;
    bare.id = QUuid(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
    bare.title = QStringLiteral("A/B");
    bare.titleNormalized = QStringLiteral("a b");
    bare.text = QStringLiteral("x");
    bare.excerpt = QStringLiteral("x");
    ReaderPoem full = bare;
    full.category = QStringLiteral("Natur");
    full.date = full.createdAt = full.updatedAt = utc("2024-01-02T03:04:05");
    full.paragraphAlignments = QList<Run>{{0, 1, Alignment::justified}};
    full.richTextData = QByteArray("rtfd");
    full.isPublished = true;
    package.poems = {bare, full};
    package.poemCount = 2;

    // The expected JSON shows the written form. Keys are sorted and indented by two spaces, `/` is
    // escaped, and UUIDs are uppercase without braces. Dates end in `Z`, and the rich bytes appear
    // as a string. `bare` omits all optional keys but still writes `inPodcast` and `isPublished`.
    const QByteArray json = QuillReaderPackageCodec::encode(package);
    QCOMPARE(QString::fromUtf8(json), QStringLiteral(R"({
  "categories" : [
    "Natur"
  ],
  "exportedAt" : "2024-05-17T14:03:22Z",
  "format" : "quillStead.readerPackage",
  "poemCount" : 2,
  "poems" : [
    {
      "excerpt" : "x",
      "id" : "6F9619FF-8B86-D011-B42D-00C04FC964FF",
      "inPodcast" : false,
      "isPublished" : false,
      "text" : "x",
      "title" : "A\/B",
      "titleNormalized" : "a b"
    },
    {
      "category" : "Natur",
      "createdAt" : "2024-01-02T03:04:05Z",
      "date" : "2024-01-02T03:04:05Z",
      "excerpt" : "x",
      "id" : "6F9619FF-8B86-D011-B42D-00C04FC964FF",
      "inPodcast" : false,
      "isPublished" : true,
      "paragraphAlignments" : [
        {
          "alignment" : "justified",
          "length" : 1,
          "location" : 0
        }
      ],
      "richTextData" : "cnRmZA==",
      "text" : "x",
      "title" : "A\/B",
      "titleNormalized" : "a b",
      "updatedAt" : "2024-01-02T03:04:05Z"
    }
  ],
  "schemaVersion" : 1
})"));
    // Encoding twice gives identical bytes, and decoding gives back an equal package.
    QCOMPARE(QuillReaderPackageCodec::encode(package), json);
    QCOMPARE(QuillReaderPackageCodec::decode(json), package);

    // No poems: still the category list.
    package.poems.clear();
    package.poemCount = 0;
    const QByteArray empty = QuillReaderPackageCodec::encode(package);
    // An empty poem list is still written as an array, followed by the other keys.
    QVERIFY(empty.contains("\"poemCount\" : 0,\n  \"poems\" : [\n\n  ],"));
    QCOMPARE(QuillReaderPackageCodec::decode(empty).categories, QStringList{QStringLiteral("Natur")});
}

void QuillReaderPackageTest::readsBackAndRejectsUnknownAlignments()
{
    // Compact JSON with an explicit `null` category and one centre run, so the reader must accept
    // both forms.
    const QByteArray valid =
        R"({"categories":[],"exportedAt":"2024-05-17T14:03:22Z","format":"quillStead.readerPackage","poemCount":1,"schemaVersion":1,
        "poems":[{"excerpt":"x","id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","inPodcast":false,"isPublished":false,"text":"x","title":"t","titleNormalized":"t",
                  "category":null,"paragraphAlignments":[{"alignment":"center","length":1,"location":0}]}]})";
    const QuillReaderPackage package = QuillReaderPackageCodec::decode(valid);
    // A JSON `null` category decodes to an absent optional, not an empty string.
    QVERIFY(!package.poems[0].category);
    QCOMPARE(package.poems[0].paragraphAlignments, (QList<Run>{{0, 1, Alignment::center}}));

    QByteArray both = valid;
    // "both" is not a known alignment name, so decoding must throw.
    both.replace("\"center\"", "\"both\"");
    QVERIFY_THROWS_EXCEPTION(quill::Error, QuillReaderPackageCodec::decode(both));
    QByteArray noExcerpt = valid;
    // `excerpt` is required: dropping the key must make decoding throw.
    noExcerpt.replace("\"excerpt\":\"x\",", "");
    QVERIFY_THROWS_EXCEPTION(quill::Error, QuillReaderPackageCodec::decode(noExcerpt));
}

void QuillReaderPackageTest::leavesTheTrashOutAndSortsStably()
{
    Store store;
    store.add(QStringLiteral("Gedicht 10"));
    store.add(QStringLiteral("zweiter Zwilling"), QStringLiteral("zwilling"));
    store.add(QStringLiteral("b"));
    // Eight poems are added and one is trashed, so the package must hold seven.
    store.add(QStringLiteral("Im Papierkorb"))->setDeletedAt(utc("2024-01-01T00:00:00"));
    // Shares the normalised key "zwilling" with the earlier "zweiter Zwilling". A stable sort must
    // keep the insertion order, putting "zweiter" before "erster" even though "erster" sorts first
    // by title.
    store.add(QStringLiteral("erster Zwilling"), QStringLiteral("zwilling"));
    store.add(QStringLiteral("Gedicht 2"));
    store.add(QStringLiteral("A"));
    store.add(std::nullopt);
    const QList<Poem*> poems = store.all();

    const QuillReaderPackage package = Exporter::makePackage(poems, {});
    QCOMPARE(package.format, QStringLiteral("quillStead.readerPackage"));
    QCOMPARE(package.schemaVersion, qint64(1));
    QCOMPARE(package.poemCount, qint64(7));
    // Numbers by value, case ignored, equal keys in the given order, no title first.
    QCOMPARE(titles(package), (QStringList{"", "A", "b", "Gedicht 2", "Gedicht 10", "zweiter Zwilling", "erster Zwilling"}));

    // All in the trash: an empty package.
    for (Poem* p : poems)
        p->setDeletedAt(utc("2024-01-01T00:00:00"));
    QCOMPARE(Exporter::makePackage(poems, {}).poemCount, qint64(0));
}

void QuillReaderPackageTest::fillsEachPoem()
{
    Store store;
    // The given normalised title is blank, so the exporter derives it from the trimmed title
    // instead.
    Poem* full = store.add(QStringLiteral("  Über den Fluß!  "), QStringLiteral("   "));
    full->setCategory(QStringLiteral("  Natur \n"));
    full->setDate(utc("2023-05-01T00:00:00"));
    full->setCreatedAt(utc("2023-05-02T00:00:00"));
    full->setUpdatedAt(utc("2023-05-03T00:00:00"));
    full->setIsPublished(true);
    full->setText(QStringLiteral("Zeile eins\n\nZeile zwei"));
    Poem* blankCategory = store.add(QStringLiteral("Ohne"), QStringLiteral(" ohne "));
    blankCategory->setCategory(QStringLiteral("   "));
    Poem* withoutId = store.add(std::nullopt);
    // Clearing the id and text covers the fallbacks for both.
    withoutId->setId(std::nullopt);
    withoutId->setText(std::nullopt);

    const ReaderPoem a = Exporter::readerPoem(*full);
    QCOMPARE(a.id, *full->id());
    QCOMPARE(a.title, QStringLiteral("Über den Fluß!"));
    // Derived from the title: lower case, ü → ue, ß → ss, with the exclamation mark dropped.
    QCOMPARE(a.titleNormalized, QStringLiteral("ueber den fluss"));
    QCOMPARE(a.category, QStringLiteral("Natur"));
    QCOMPARE(a.text, QStringLiteral("Zeile eins\n\nZeile zwei"));
    // The blank line becomes a single space in the excerpt while the text keeps it.
    QCOMPARE(a.excerpt, QStringLiteral("Zeile eins Zeile zwei"));
    QCOMPARE(a.date, utc("2023-05-01T00:00:00"));
    QCOMPARE(a.createdAt, utc("2023-05-02T00:00:00"));
    QCOMPARE(a.updatedAt, utc("2023-05-03T00:00:00"));
    // A poem without rich text data gets neither alignment runs nor rich bytes.
    QVERIFY(a.isPublished && !a.inPodcast && !a.paragraphAlignments && !a.richTextData);

    const ReaderPoem b = Exporter::readerPoem(*blankCategory);
    // A non-blank given normalised title is used, trimmed from " ohne " to "ohne".
    QCOMPARE(b.titleNormalized, QStringLiteral("ohne"));
    QVERIFY(!b.category);
    const QByteArray json = QuillReaderPackageCodec::encode(Exporter::makePackage({blankCategory}, {}));
    // Absent optionals are left out of the JSON entirely rather than written as `null`.
    QVERIFY(!json.contains("\"category\"") && !json.contains("\"date\"") && !json.contains("\"richTextData\"")
            && !json.contains("\"paragraphAlignments\"") && !json.contains("null"));

    // No UUID: a new one at every export; no title and no text: empty strings.
    const ReaderPoem c1 = Exporter::readerPoem(*withoutId);
    const ReaderPoem c2 = Exporter::readerPoem(*withoutId);
    // Two exports of the same poem without an id must each get a different, non-null UUID.
    QVERIFY(!c1.id.isNull() && c1.id != c2.id);
    QVERIFY(c1.title.isEmpty() && c1.titleNormalized.isEmpty() && c1.text.isEmpty() && c1.excerpt.isEmpty());
}

void QuillReaderPackageTest::mergesCategories()
{
    Store store;
    store.add(QStringLiteral("a"))->setCategory(QStringLiteral("Natur"));
    store.add(QStringLiteral("b"))->setCategory(QStringLiteral(" Herbst "));
    store.add(QStringLiteral("c"))->setCategory(QStringLiteral("LIEBE"));
    Poem* trashed = store.add(QStringLiteral("d"));
    trashed->setCategory(QStringLiteral("Papierkorb"));
    trashed->setDeletedAt(utc("2024-01-01T00:00:00"));
    // The given list holds "natur", " Liebe ", an empty name and "Épik". The poems add "Natur", "
    // Herbst " and "LIEBE"; the trashed poem's category does not count.
    const QuillReaderPackage package = Exporter::makePackage(
        store.all(), {QStringLiteral("natur"), QStringLiteral(" Liebe "), QStringLiteral(""), QStringLiteral("Épik")});
    // The given spelling wins; trimmed, no empty names, sorted.
    QCOMPARE(package.categories, (QStringList{"Épik", "Herbst", "Liebe", "natur"}));
}

void QuillReaderPackageTest::excerpt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("excerpt");
    // 179 'a' plus one 'b' is exactly the 180-character limit, so it stays whole.
    const QString w180 = QString(179, u'a') + u'b';
    QTest::newRow("exactly 180") << w180 << w180;
    // One character over the limit keeps 177 characters and appends "...", making 180 in all.
    QTest::newRow("181") << w180 + u'c' << QString(177, u'a') + QStringLiteral("...");
    // Runs of spaces, newlines, tabs and U+2028 collapse to single spaces, and the ends are
    // trimmed.
    QTest::newRow("white space runs") << QStringLiteral("  Wort\n\n  Wort\t\u2028Ende \n") << QStringLiteral("Wort Wort Ende");
    // 176 'a', a space and 10 'b' make 187 characters. Cutting at 177 ends on the space, which is
    // trimmed before "..." is appended.
    QTest::newRow("cut before a blank is trimmed")
        << QString(176, u'a') + u' ' + QString(10, u'b') << QString(176, u'a') + QStringLiteral("...");
    const QString accented = QStringLiteral("e\u0301");
    // Each "e" plus combining acute counts as one character, so 180 of them (360 code units) stay
    // uncut.
    QTest::newRow("combining marks count once") << accented.repeated(180) << accented.repeated(180);
    // Each emoji is one character though two UTF-16 units, so 181 of them are cut to 177 plus
    // "...".
    QTest::newRow("emoji count once") << QStringLiteral("😀").repeated(181)
                                      << QStringLiteral("😀").repeated(177) + QStringLiteral("...");
}

void QuillReaderPackageTest::excerpt()
{
    QFETCH(QString, text);
    QFETCH(QString, excerpt);
    QCOMPARE(Exporter::excerpt(text), excerpt);
}

void QuillReaderPackageTest::richTextAndAlignments()
{
    using A = RichTextFormat::Alignment;
    const QByteArray two = richText({{QStringLiteral("Mitte"), A::center}, {QStringLiteral("Block"), A::justified}});
    // Runs are measured in characters, and each paragraph's length includes its newline: "Mitte\n"
    // is 6 at 0, "Block" is 5 at 6.
    QCOMPARE(Exporter::paragraphAlignments(QStringLiteral("Mitte\nBlock"), two),
             (QList<Run>{{0, 6, Alignment::center}, {6, 5, Alignment::justified}}));
    // Equal neighbours form one run; every alignment maps.
    const QByteArray five = richText({{QStringLiteral("a"), A::left},
                                      {QStringLiteral("b"), A::left},
                                      {QStringLiteral("c"), A::right},
                                      {QStringLiteral("d"), A::natural},
                                      {QStringLiteral("eé"), A::center}});
    // "a\n" and "b\n" are both left, so they merge into one run of 4. The precomposed "é" makes
    // "eé" two characters long.
    QCOMPARE(
        Exporter::paragraphAlignments(QStringLiteral("a\nb\nc\nd\neé"), five),
        (QList<Run>{{0, 4, Alignment::left}, {4, 2, Alignment::right}, {6, 2, Alignment::natural}, {8, 2, Alignment::center}}));
    // Nothing when the rich text's string differs from the text, cannot be read, or is empty.
    QVERIFY(!Exporter::paragraphAlignments(QStringLiteral("Mitte\nBlock!"), two));
    QVERIFY(!Exporter::paragraphAlignments(QStringLiteral("x"), QByteArray("kein Rich Text")));
    // An empty text with an encoded empty document also gives no runs.
    QVERIFY(!Exporter::paragraphAlignments(QString(), richText({})));
    QVERIFY(!Exporter::paragraphAlignments(QStringLiteral("x"), std::nullopt));

    Store store;
    Poem* rtf = store.add(QStringLiteral("RTF"));
    rtf->setText(QStringLiteral("veralteter Text"));
    // RTF data with centre alignment whose text differs from the stored plain text.
    rtf->setRichTextData(QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fswiss Helvetica;}\\pard\\qc\\f0\\fs24 Aus RTF}"));
    const ReaderPoem fromRtf = Exporter::readerPoem(*rtf);
    // The plain text is taken from the rich text, not from the stale stored text.
    QCOMPARE(fromRtf.text, QStringLiteral("Aus RTF"));
    // RTF input is re-encoded into the rich format, whose data begins with "rtfd".
    QVERIFY(fromRtf.richTextData && fromRtf.richTextData->startsWith("rtfd"));
    QCOMPARE(fromRtf.paragraphAlignments, (QList<Run>{{0, 7, Alignment::center}}));
    const std::unique_ptr<QTextDocument> again = PoemRichText::decode(*fromRtf.richTextData);
    QVERIFY(again);
    QCOMPARE(Exporter::plainString(*again), QStringLiteral("Aus RTF"));

    Poem* broken = store.add(QStringLiteral("Kaputt"));
    broken->setText(QStringLiteral("bleibt"));
    // The rich marker followed by unreadable bytes. The 16 passed as length keeps the embedded
    // zero bytes.
    broken->setRichTextData(QByteArray("rtfd\0\0\0\0garbage", 16));
    const ReaderPoem kept = Exporter::readerPoem(*broken);
    QCOMPARE(kept.text, QStringLiteral("bleibt"));
    // When the rich data cannot be read, the stored text is kept and no rich bytes or runs are
    // exported.
    QVERIFY(!kept.richTextData && !kept.paragraphAlignments);
}

void QuillReaderPackageTest::fixtureWithPicture()
{
    Store store;
    Poem* poem = store.add(QStringLiteral("Abendlied"));
    poem->setRichTextData(fixtureRichText());
    const ReaderPoem entry = Exporter::readerPoem(*poem);
    // The fixture's first paragraph is the title, then a picture as U+FFFC on its own line, then a
    // verse line.
    QCOMPARE(entry.text, QStringLiteral("Abendlied\n\uFFFC\nDer Mond ist aufgegangen, die goldnen Sternlein prangen."));
    // The centre run covers "Abendlied\n" (10) plus the picture and its newline (2), giving 12.
    // The justified run covers the 56-character verse line.
    QCOMPARE(entry.paragraphAlignments, (QList<Run>{{0, 12, Alignment::center}, {12, 56, Alignment::justified}}));
    // The picture travels with its original bytes.
    QVERIFY(entry.richTextData && entry.richTextData->contains("\x89PNG"));
    const std::unique_ptr<QTextDocument> document = PoemRichText::decode(*entry.richTextData);
    QVERIFY(document);
    // Decoding the exported rich bytes must give the same plain string as the exported text.
    QCOMPARE(Exporter::plainString(*document), entry.text);
}

QTEST_MAIN(QuillReaderPackageTest)
#include "tst_QuillReaderPackage.moc"
