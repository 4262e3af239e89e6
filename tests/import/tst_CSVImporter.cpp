/*
 * Drives CSVImporter::importGedichte end to end, with a fresh Archive per test and CSV files
 * written to a temporary folder or taken from the shared test data. The checks cover the Result it
 * returns: counts, chosen delimiter, diagnostics and error text. They also cover the poems it
 * leaves in the context: which existing poem a row updates, how each optional column changes a
 * poem, and how new poems are filled. Further rows cover which failures stop before any row is
 * imported, and how a failed save takes the import back while keeping a change that was pending
 * before.
 */
#include "import/CSVImporter.h"

#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/PersistentContainer.h"
#include "app/Poem.h"
#include "app/PoemStore.h"
#include "app/TitleKey.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "CSVFixtures.h"

#include <memory>

namespace {

QDateTime utc(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC);
}

// Optional values in a form QCOMPARE can print.
QString shown(const std::optional<QString>& text)
{
    return text.value_or(QStringLiteral("<absent>"));
}
QDateTime shown(const std::optional<QDateTime>& date)
{
    return date.value_or(QDateTime());
}
// Equal to what shown gives for an absent text, so comparing with it checks absence.
const QString absentText = QStringLiteral("<absent>");

// An archive in memory and a folder for the CSV files of one test.
class Archive {
public:
    // Every add, fetch, import and save in a test goes through this one view context.
    ManagedObjectContext& context() { return m_controller.container().viewContext(); }

    // Also sets the normalized title, because rows find their poem by that key. The default
    // updatedAt of 1 January 2020 lets updateRules see that an import moved it forward. The poem
    // is not saved here.
    Poem* add(const QString& title, const QDateTime& updatedAt = utc(2020, 1, 1))
    {
        Poem* poem = context().insertNewPoem();
        poem->setId(QUuid::createUuid());
        poem->setTitle(title);
        poem->setTitleNormalized(normalizeTitle(title));
        poem->setUpdatedAt(updatedAt);
        return poem;
    }

    QList<Poem*> poems() { return context().fetch(Poem::fetchRequest()); }

    // Compares titles exactly, without folding, so a test can tell which spelling a row left on a
    // poem.
    QList<Poem*> titled(const QString& title)
    {
        QList<Poem*> found;
        for (Poem* poem : poems())
            if (poem->title() == title)
                found.append(poem);
        return found;
    }

    QString write(const QByteArray& bytes)
    {
        // Files are numbered liste1.csv, liste2.csv and so on, so several imports in one test
        // never overwrite each other. A file that cannot be fully written stops the run with
        // qFatal.
        const QString path = m_dir.filePath(QStringLiteral("liste%1.csv").arg(++m_files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Encodes the CSV text as UTF-8 before writing, so rows with umlauts or U+00A0 reach the
    // importer as UTF-8 bytes.
    CSVImporter::Result import(const QString& csv) { return CSVImporter::importGedichte(write(csv.toUtf8()), context()); }

private:
    PersistenceController m_controller{true};
    QTemporaryDir m_dir;
    int m_files = 0;
};

} // namespace

class CSVImporterTest : public QObject {
    Q_OBJECT
private slots:
    void spreadsheetFiles_data();
    void spreadsheetFiles();
    void updateRules_data();
    void updateRules();
    void insertDefaults();
    void titleColumns();
    void lookup();
    void emptyTitleKeyNeverMatches();
    void failuresBeforeImport_data();
    void failuresBeforeImport();
    void failedSaveTakesBackTheImport();
};

void CSVImporterTest::spreadsheetFiles_data()
{
    addSpreadsheetFileRows();
}

void CSVImporterTest::spreadsheetFiles()
{
    QFETCH(QString, fileName);
    QFETCH(QString, delimiter);
    // QUILL_TEST_DATA has to be a string literal, since it is joined to the folder name inside
    // QStringLiteral.
    const QString path = QStringLiteral(QUILL_TEST_DATA "/csv/") + fileName;

    Archive archive;
    // A saved poem whose key matches one row of every file. Its text is set so the test can show
    // that an import leaves the text alone.
    Poem* bridge = archive.add(QStringLiteral("Über die Brücke"));
    bridge->setText(QStringLiteral("Bleibt unberührt"));
    archive.context().save();

    // The same counts hold for all five files: 3 data rows, one of them matching the bridge and
    // two new. The file has 6 columns, and its header is lowercased in the diagnostics.
    const CSVImporter::Result result = CSVImporter::importGedichte(path, archive.context());
    QCOMPARE(shown(result.error), absentText);
    QCOMPARE(result.inserted, 2);
    QCOMPARE(result.updated, 1);
    QCOMPARE(result.skipped, 0);
    QCOMPARE(result.rows, 3);
    QCOMPARE(result.maxColumns, 6);
    QCOMPARE(result.delimiter, delimiter);
    QCOMPARE(result.diagnostics,
             QStringLiteral("SecurityScope=ok, Header=titel | kategorie | datum | veroeffentlicht | podcast | notiz"));
    // No changes remain, so the import saved the context itself.
    QVERIFY(!archive.context().hasChanges());

    // The umlauts of every encoding arrive intact, so the row finds the poem it belongs to.
    QCOMPARE(shown(bridge->title()), QStringLiteral("Über \"die\" Brücke"));
    QCOMPARE(shown(bridge->titleNormalized()), QStringLiteral("ueber die bruecke"));
    QCOMPARE(shown(bridge->category()), QStringLiteral("Liebe"));
    QCOMPARE(shown(bridge->date()), utc(2020, 3, 3));
    QCOMPARE(bridge->isPublished(), false);
    QCOMPARE(shown(bridge->text()), QStringLiteral("Bleibt unberührt"));

    const QList<Poem*> morning = archive.titled(QStringLiteral("Herbstmorgen"));
    QCOMPARE(morning.size(), 1);
    QCOMPARE(shown(morning[0]->category()), QStringLiteral("Natur, Jahreszeiten"));
    QCOMPARE(shown(morning[0]->date()), utc(2021, 3, 17));
    QVERIFY(morning[0]->isPublished());
    QVERIFY(morning[0]->inPodcast());
    QVERIFY(morning[0]->id().has_value());
    QVERIFY(morning[0]->createdAt().has_value());
    // A new poem gets an id, and a creation time equal to its update time.
    QCOMPARE(shown(morning[0]->createdAt()), shown(morning[0]->updatedAt()));

    const QList<Poem*> rain = archive.titled(QStringLiteral("Straße im Regen; Teil 2"));
    QCOMPARE(rain.size(), 1);
    // This row's date is a serial day number, so it is local midnight rather than UTC.
    QCOMPARE(shown(rain[0]->date()), QDateTime(QDate(2023, 3, 15), QTime(0, 0), Qt::LocalTime));
    QVERIFY(rain[0]->isPublished());
    QVERIFY(!rain[0]->inPodcast());

    // The same list again changes the same poems and adds none.
    const CSVImporter::Result again = CSVImporter::importGedichte(path, archive.context());
    // Every row now finds its poem: three updates, no inserts, and the store still holds three
    // poems.
    QCOMPARE(again.inserted, 0);
    QCOMPARE(again.updated, 3);
    QCOMPARE(archive.poems().size(), 3);
}

void CSVImporterTest::updateRules_data()
{
    // An existing poem "Mond" (category "alt", dated 1 Jan 2001, both flags set to `before`)
    // meets the row "Mond" with these further columns and cells.
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("cells");
    QTest::addColumn<bool>("before");
    QTest::addColumn<QVariant>("category"); // invalid: absent
    QTest::addColumn<QVariant>("date");
    QTest::addColumn<bool>("podcast");
    QTest::addColumn<bool>("published");

    // In the expected columns, alt and oldDate mean the field is unchanged, and absent means it
    // was cleared.
    const QVariant alt(QStringLiteral("alt"));
    const QVariant oldDate(utc(2001, 1, 1));
    const QVariant absent;

    QTest::newRow("no optional columns keep everything") << "Notiz"
                                                         << "x" << true << alt << oldDate << true << true;
    QTest::newRow("empty category cell clears") << "Kategorie;Podcast"
                                                << ";1" << true << absent << oldDate << true << true;
    // Category flag columns with no true cell clear the category just as an empty Kategorie cell
    // does; nein does not count as true.
    QTest::newRow("no true flag clears") << "Kategorie;Liebe;Natur"
                                         << ";nein;" << true << absent << oldDate << true << true;
    // The category is built from the flags in a fixed order, not in column order: Natur comes
    // before Humor although Humor is the first column. The 0 on Liebe does not count.
    QTest::newRow("flags in list order") << "Humor;Natur;Liebe"
                                         << "1;x;0" << true << QVariant(QStringLiteral("natur, humor")) << oldDate << true
                                         << true;
    // A non-empty Kategorie cell wins over the flag columns. It is trimmed and its empty comma
    // pieces are dropped, so " Herbst,, " becomes Herbst.
    QTest::newRow("category cell before flags")
        << "Natur;Kategorie"
        << "x; Herbst,, " << true << QVariant(QStringLiteral("Herbst")) << oldDate << true << true;
    // Commas alone leave an empty but present category, unlike an empty cell, which clears it.
    QTest::newRow("only commas give empty category") << "Kategorie"
                                                     << ",,," << true << QVariant(QString()) << oldDate << true << true;
    QTest::newRow("unparsable date clears") << "Datum"
                                            << "irgendwann" << true << alt << absent << true << true;
    QTest::newRow("english date column") << "Date"
                                         << "2020-05-01" << true << alt << QVariant(utc(2020, 5, 1)) << true << true;
    // An empty flag cell leaves the flag as it was, while nein sets it to false.
    QTest::newRow("empty podcast cell keeps") << "Podcast;Published"
                                              << ";" << true << alt << oldDate << true << true;
    QTest::newRow("podcast nein") << "Podcast"
                                  << "nein" << true << alt << oldDate << false << true;
    QTest::newRow("published ja") << "veroeffentlicht"
                                  << "ja" << false << alt << oldDate << false << true;
    // wahr is not read as yes, so published goes from true to false.
    QTest::newRow("published wahr is no yes") << "Veröffentlicht"
                                              << "wahr" << true << alt << oldDate << true << false;
    // Columns headed as not published invert the cell, so x sets published to false and nein sets
    // it to true. The header may differ in case, full stops, umlaut spelling and a no-break space.
    QTest::newRow("inverted x") << "N. Veröf."
                                << "x" << true << alt << oldDate << true << false;
    QTest::newRow("inverted nein") << "nicht veröffentlicht"
                                   << "nein" << false << alt << oldDate << false << true;
    QTest::newRow("inverted with no-break space") << "n.\u00A0veröf."
                                                  << "X" << true << alt << oldDate << true << false;
    // With both a published and an inverted column, the published cell decides. Only when it is
    // empty does the inverted one count, so j there gives false.
    QTest::newRow("published before inverted") << "Nicht veroeffentlicht;Published"
                                               << "ja;yes" << false << alt << oldDate << false << true;
    QTest::newRow("empty published falls to inverted") << "Published;n. veroeff"
                                                       << ";j" << true << alt << oldDate << true << false;
}

void CSVImporterTest::updateRules()
{
    QFETCH(QString, header);
    QFETCH(QString, cells);
    QFETCH(bool, before);
    QFETCH(QVariant, category);
    QFETCH(QVariant, date);
    QFETCH(bool, podcast);
    QFETCH(bool, published);

    Archive archive;
    Poem* poem = archive.add(QStringLiteral("Mond"));
    poem->setCategory(QStringLiteral("alt"));
    poem->setDate(utc(2001, 1, 1));
    poem->setInPodcast(before);
    poem->setIsPublished(before);
    archive.context().save();

    // Each row builds a two-line file: Titel plus the row's header, then Mond plus its cells.
    const CSVImporter::Result result = archive.import(QStringLiteral("Titel;%1\nMond;%2\n").arg(header, cells));
    QCOMPARE(shown(result.error), absentText);
    QCOMPARE(result.updated, 1);
    QCOMPARE(result.inserted, 0);
    // An invalid QVariant expects the field to be absent; otherwise the field must hold exactly
    // that value.
    QCOMPARE(poem->category().has_value(), category.isValid());
    if (category.isValid())
        QCOMPARE(*poem->category(), category.toString());
    QCOMPARE(poem->date().has_value(), date.isValid());
    if (date.isValid())
        QCOMPARE(*poem->date(), date.toDateTime());
    QCOMPARE(poem->inPodcast(), podcast);
    QCOMPARE(poem->isPublished(), published);
    // Any update moves updatedAt past the date that add gave the poem.
    QVERIFY(poem->updatedAt() > utc(2020, 1, 1));
}

void CSVImporterTest::insertDefaults()
{
    Archive archive;
    // The Sonne row is shorter than the header, yet maxColumns reports the header's 3. Both empty
    // and missing cells leave the defaults: flags false, and no category, date or text.
    const CSVImporter::Result result = archive.import(QStringLiteral("Titel;Podcast;Kategorie\nMond;;\nSonne\n"));
    QCOMPARE(result.inserted, 2);
    QCOMPARE(result.maxColumns, 3);
    const QList<Poem*> poems = archive.poems();
    QCOMPARE(poems.size(), 2);
    for (Poem* poem : poems) {
        QVERIFY(!poem->inPodcast());
        QVERIFY(!poem->isPublished());
        QCOMPARE(shown(poem->category()), absentText);
        QVERIFY(!poem->date());
        QCOMPARE(shown(poem->text()), absentText);
    }
    // Each inserted poem gets its own id.
    QVERIFY(poems[0]->id() != poems[1]->id());
}

void CSVImporterTest::titleColumns()
{
    // An empty "Gedicht" cell falls through to "Titel"; a row with neither is skipped but
    // counted; the second column that reads "titel" is never looked at; blank rows vanish.
    Archive archive;
    // The BOM before Titel and the blanks around TITEL are removed before the headers are matched.
    // Row two takes Abend from the Gedicht column rather than Morgen. Mittag sits only in the
    // ignored third column, so that row is the one skipped. rows is 3 because the two rows of
    // empty or blank cells are not counted at all.
    const CSVImporter::Result result = archive.import(QStringLiteral("Gedicht;\uFEFFTitel; TITEL \n"
                                                                     "Abend;Morgen;x\n"
                                                                     ";Nacht;x\n"
                                                                     ";;Mittag\n"
                                                                     ";;\n"
                                                                     "  ;\t;\n"));
    QCOMPARE(shown(result.error), absentText);
    QCOMPARE(result.rows, 3);
    QCOMPARE(result.inserted, 2);
    QCOMPARE(result.skipped, 1);
    QCOMPARE(archive.titled(QStringLiteral("Abend")).size(), 1);
    QCOMPARE(archive.titled(QStringLiteral("Nacht")).size(), 1);
}

void CSVImporterTest::lookup()
{
    Archive archive;
    // The trashed poem is the most recently changed of all, yet no row matches it because
    // deletedAt is set.
    Poem* trashed = archive.add(QStringLiteral("Regen"), utc(2024, 1, 1));
    trashed->setDeletedAt(utc(2024, 2, 1));
    Poem* older = archive.add(QStringLiteral("Wind!"), utc(2021, 1, 1));
    // Wind!, Wind and WIND all match the row "wind". It updates the one with the latest updatedAt,
    // 2023, and overwrites that poem's title with "wind".
    Poem* newer = archive.add(QStringLiteral("Wind"), utc(2023, 1, 1));
    Poem* middle = archive.add(QStringLiteral("WIND"), utc(2022, 1, 1));
    archive.context().save();

    const CSVImporter::Result result =
        archive.import(QStringLiteral("Titel;Kategorie\n"
                                      "Regen;neu\n"     // the poem in the trash stays as it is
                                      "regen;zweite\n"  // and the second row updates the poem the first inserted
                                      "wind;Natur\n")); // the most recently changed of three
    QCOMPARE(shown(result.error), absentText);
    QCOMPARE(result.inserted, 1);
    QCOMPARE(result.updated, 2);

    // The trashed poem keeps its title and category. The poem the first row inserted now carries
    // the second row's spelling "regen" and is not in the trash.
    QCOMPARE(shown(trashed->title()), QStringLiteral("Regen"));
    QCOMPARE(shown(trashed->category()), absentText);
    const QList<Poem*> rain = archive.titled(QStringLiteral("regen"));
    QCOMPARE(rain.size(), 1);
    QCOMPARE(shown(rain[0]->category()), QStringLiteral("zweite"));
    QVERIFY(!rain[0]->deletedAt());

    QCOMPARE(shown(newer->title()), QStringLiteral("wind"));
    QCOMPARE(shown(newer->category()), QStringLiteral("Natur"));
    QCOMPARE(shown(older->category()), absentText);
    QCOMPARE(shown(middle->category()), absentText);
}

void CSVImporterTest::emptyTitleKeyNeverMatches()
{
    // A title of punctuation alone has the empty key, like a poem without a title; the row
    // becomes a poem of its own instead of overwriting that one.
    Archive archive;
    Poem* untitled = archive.add(QString());
    untitled->setCategory(QStringLiteral("Entwurf"));
    archive.context().save();

    const CSVImporter::Result result = archive.import(QStringLiteral("Titel;Kategorie\n???;Humor\n…!;Liebe\n"));
    QCOMPARE(result.inserted, 2);
    QCOMPARE(result.updated, 0);
    QCOMPARE(shown(untitled->title()), QString());
    QCOMPARE(shown(untitled->category()), QStringLiteral("Entwurf"));
    const QList<Poem*> marks = archive.titled(QStringLiteral("???"));
    QCOMPARE(marks.size(), 1);
    // The empty key is stored as an empty string, not left absent.
    QCOMPARE(shown(marks[0]->titleNormalized()), QString());
}

void CSVImporterTest::failuresBeforeImport_data()
{
    QTest::addColumn<QByteArray>("bytes"); // "missing": no file at all; "folder": a folder
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("diagnostics");
    QTest::addColumn<int>("maxColumns");

    // When the file cannot be read at all, the delimiter reads ERROR and the diagnostics hold only
    // the scope note.
    QTest::newRow("no file") << QByteArray("missing") << "Datei konnte nicht gelesen werden: Datei nicht gefunden."
                             << "ERROR"
                             << "SecurityScope=ok" << 0;
    QTest::newRow("a folder") << QByteArray("folder") << "Datei konnte nicht gelesen werden: Das ist ein Ordner, keine Datei."
                              << "ERROR"
                              << "SecurityScope=ok" << 0;
    // A file holding only white space is reported as empty, and no delimiter is chosen.
    QTest::newRow("only blanks and line breaks") << QByteArray(" \r\n\t\n  ") << "Leere Datei"
                                                 << "ERROR"
                                                 << "SecurityScope=ok" << 0;
    // With a header but no data rows, the error carries the counts: 13 bytes for Titel,Datum plus
    // CR LF, with the line break escaped in the sample.
    QTest::newRow("header only")
        << QByteArray("Titel,Datum\r\n")
        << "Keine Datenzeilen. Diagnose: bytes=13, LF=1, CR=1, NUL=0, delim=','. Header='Titel | Datum'. Sample='Titel,Datum\\r\\n'"
        << ","
        << "SecurityScope=ok, Header=Titel | Datum" << 2;
    // Two bare delimiters parse to no header, and maxColumns stays 0.
    QTest::newRow("nothing parsed") << QByteArray(
        ";;") << "Keine Datenzeilen. Diagnose: bytes=2, LF=0, CR=0, NUL=0, delim=';'. Header='(kein Header geparst)'. Sample=';;'"
                                    << ";"
                                    << "SecurityScope=ok, Header=(kein Header geparst)" << 0;
    // Control characters of a binary file are shown as their pictures, never raw.
    QTest::newRow("binary file") << QByteArray(
        "PK\x03\x04\x14\x00\x7F",
        7) << "Keine Datenzeilen. Diagnose: bytes=7, LF=0, CR=0, NUL=1, delim=';'. Header='PK␃␄␔␀␡'. Sample='PK␃␄␔␀␡'"
                                 << ";"
                                 << "SecurityScope=ok, Header=PK␃␄␔␀␡" << 1;
}

void CSVImporterTest::failuresBeforeImport()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(QString, delimiter);
    QFETCH(QString, diagnostics);
    QFETCH(int, maxColumns);

    Archive archive;
    QTemporaryDir folder;
    // The words missing and folder choose a path that does not exist or an existing folder. Any
    // other bytes are written to a new file.
    const QString path = bytes == "missing" ? QStringLiteral("/nonexistent/liste.csv")
        : bytes == "folder"                 ? folder.path()
                                            : archive.write(bytes);
    const CSVImporter::Result result = CSVImporter::importGedichte(path, archive.context());
    QVERIFY(result.error.has_value());
    QCOMPARE(*result.error, error);
    QCOMPARE(result.delimiter, delimiter);
    QCOMPARE(result.diagnostics, diagnostics);
    QCOMPARE(result.maxColumns, maxColumns);
    QCOMPARE(result.rows, 0);
    // Nothing is counted and the context holds no changes, so these failures leave the archive as
    // it was.
    QCOMPARE(result.inserted + result.updated + result.skipped, 0);
    QVERIFY(!archive.context().hasChanges());
}

void CSVImporterTest::failedSaveTakesBackTheImport()
{
    Archive archive;
    Poem* moon = archive.add(QStringLiteral("Mond"));
    moon->setCategory(QStringLiteral("Alt"));
    Poem* star = archive.add(QStringLiteral("Stern"));
    archive.context().save();
    // A change of its own, waiting for a save when the import starts.
    star->setWriterNotes(QStringLiteral("eigene Notiz"));

    // A TEMP trigger exists only on the connection that created it, so the query has to run on the
    // connection of the context's store.
    const QSqlDatabase db = QSqlDatabase::database(archive.context().store().connectionName());
    QSqlQuery sql(db);
    // Any INSERT into Poem aborts with this message, so the save at the end of the import fails
    // once Sonne is to be written.
    QVERIFY(sql.exec(
        QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON Poem BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END")));

    const CSVImporter::Result result = archive.import(QStringLiteral("Titel;Kategorie\nMond;Nacht\nSonne;Tag\n;ohne\n"));
    QVERIFY(result.error.has_value());
    QVERIFY2(result.error->startsWith(QStringLiteral("Speichern fehlgeschlagen: ")), qPrintable(*result.error));
    QVERIFY2(result.error->contains(QStringLiteral("Datenträger voll")), qPrintable(*result.error));
    // The counts describe the rows handled, not what was kept: Sonne inserted, Mond updated, and
    // the row without a title skipped.
    QCOMPARE(result.inserted, 1);
    QCOMPARE(result.updated, 1);
    QCOMPARE(result.skipped, 1);
    QCOMPARE(result.rows, 3);
    QCOMPARE(result.delimiter, QStringLiteral(";"));
    QCOMPARE(result.diagnostics, QStringLiteral("SecurityScope=ok, Header=titel | kategorie"));

    // The import is taken back; the change that was pending before it is not.
    QCOMPARE(shown(moon->category()), QStringLiteral("Alt"));
    QVERIFY(!moon->hasChanges());
    QVERIFY(archive.titled(QStringLiteral("Sonne")).isEmpty());
    // Only the pending note on Stern remains as a change, and no inserted object is left.
    QCOMPARE(archive.context().updatedObjects(), QList<Poem*>{star});
    QVERIFY(archive.context().insertedObjects().isEmpty());

    // The next, unrelated save writes nothing of the import.
    QVERIFY(sql.exec(QStringLiteral("DROP TRIGGER refuse")));
    // With the trigger gone, this save writes the new poem and the note that was pending on Stern.
    // The stored rows show Mond still as Alt and no Sonne.
    archive.add(QStringLiteral("Neues Gedicht"));
    archive.context().save();
    // coalesce turns NULL into an empty string, so absent fields show as empty in the joined rows.
    QVERIFY(sql.exec(QStringLiteral("SELECT title, coalesce(category, ''), coalesce(writerNotes, '') FROM Poem ORDER BY title")));
    QStringList stored;
    while (sql.next())
        stored << QStringList{sql.value(0).toString(), sql.value(1).toString(), sql.value(2).toString()}.join(u'|');
    QCOMPARE(
        stored,
        (QStringList{QStringLiteral("Mond|Alt|"), QStringLiteral("Neues Gedicht||"), QStringLiteral("Stern||eigene Notiz")}));
}

QTEST_GUILESS_MAIN(CSVImporterTest)
#include "tst_CSVImporter.moc"
