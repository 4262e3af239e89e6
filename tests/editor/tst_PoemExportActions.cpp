/*
 * Tests PoemExportActions: the text and PDF content built from a poem, the file-name stem made
 * from a title, the rich body read from stored rich-text data, and the export from the detail
 * pane's menu. The Fixture stores a poem with a padded title, blank lines around the text and a
 * padded category, and opens a PoemDetailView on it. RecordingPanels records each save panel shown
 * and answers it with paths queued in panels.paths; with no path queued, nothing is exported.
 * Written files are read back directly or through python-docx and pdftotext as separate processes.
 * Failures are forced with a file where a folder is expected, a folder where the file should go,
 * and a FileSizeLimit held in scope.
 */
#include "app/AppPreferences.h"
#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "app/PoemRichText.h"
#include "editor/PoemDetailView.h"
#include "editor/PoemExportActions.h"
#include "editor/RecordingPanels.h"
#include "editor/StoredPoem.h"
#include "platform/Clock.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <ctime>

namespace {

using Format = PoemExportActions::ExportFormat;

// Returns the program's standard output; if the program does not finish within 60 s or exits with
// a nonzero code, it returns a <failed: …> string holding standard error, which then fails the
// contains checks and shows in their messages.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<failed: %1>").arg(QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Returns an empty array when the file cannot be opened, so a missing file never equals expected
// content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Fixture : StoredPoem {
    std::unique_ptr<PoemDetailView> pane;

    Fixture()
        : StoredPoem([](Poem& p) {
            // The title has blanks at both ends and the characters / : ?, so both trimming and the
            // file-name replacements show in the results.
            p.setTitle(QStringLiteral("  Herbst/Lied: Nr. 2?  "));
            // One blank line before the verses and two after, which the exports drop.
            p.setText(QStringLiteral("\nDie Blätter fallen,\nder Wind geht leise.\n\n"));
            p.setCategory(QStringLiteral(" Natur "));
            // 9:00 UTC on 3 October is 11:00 in Berlin, still 3 October, so Datum reads
            // 03.10.2026.
            p.setDate(QDateTime(QDate(2026, 10, 3), QTime(9, 0), Qt::UTC));
            p.setIsPublished(true);
        })
    {
        // The pane gets only the poem; every other input keeps its default.
        PoemDetailPane::Inputs inputs;
        inputs.poem = poem;
        pane = std::make_unique<PoemDetailView>(inputs);
    }

    // An empty string stands for no import status, so tests can compare status() directly.
    QString status() const { return pane->importStatus().value_or(QString()); }
};

} // namespace

class tst_PoemExportActions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void textContent_data();
    void textContent();
    void safeFileName_data();
    void safeFileName();
    void richBody();
    void exportsThroughTheMenu_data();
    void exportsThroughTheMenu();
    void cancelledPanelChangesNothing();
    void unwritableFolderLeavesNoFile();
    void fullDiskKeepsTheReplacedFile();
    void validation();
};

void tst_PoemExportActions::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void tst_PoemExportActions::init()
{
    // Also forgets any remembered export folder, so each test starts without one;
    // cancelledPanelChangesNothing relies on this.
    quill::Clock::setFixed(QDateTime(QDate(2026, 11, 1), QTime(10, 0), Qt::UTC));
    AppPreferences::resetFolder(AppPreferences::FolderKind::exportFolder);
}

void tst_PoemExportActions::textContent_data()
{
    QTest::addColumn<bool>("bare");
    QTest::addColumn<QString>("expected");
    // Full row: title trimmed, date as a Berlin day, category trimmed, the flags as ja or nein,
    // and the verses without the surrounding blank lines but ending in one newline.
    QTest::newRow("full") << false
                          << QStringLiteral("Herbst/Lied: Nr. 2?\n\nDatum: 03.10.2026\nKategorie: Natur\nVeröffentlicht: ja\n"
                                            "Podcast: nein\n\nDie Blätter fallen,\nder Wind geht leise.\n");
    // Each empty field gets its placeholder, including the text.
    QTest::newRow("nothing set") << true
                                 << QStringLiteral("(ohne Titel)\n\nDatum: unbekannt\nKategorie: —\nVeröffentlicht: nein\n"
                                                   "Podcast: nein\n\n— kein Text —\n");
}

void tst_PoemExportActions::textContent()
{
    QFETCH(bool, bare);
    QFETCH(QString, expected);
    Fixture f;
    if (bare) {
        // A blank title and whitespace-only text count as unset, just like the nullopt category
        // and date.
        f.poem->setTitle(QStringLiteral("   "));
        f.poem->setText(QStringLiteral(" \n\t"));
        f.poem->setCategory(std::nullopt);
        f.poem->setDate(std::nullopt);
        f.poem->setIsPublished(false);
    }
    QCOMPARE(PoemExportActions::exportTextContent(*f.poem), expected);
    const PDFExporter::Document document = PoemExportActions::exportPDFDocument(*f.poem);
    // The PDF title is the first line of the text export, the placeholder included; its metadata
    // holds four pairs, from Datum to Podcast.
    QCOMPARE(document.title, expected.section(QLatin1Char('\n'), 0, 0));
    QCOMPARE(document.metadata.size(), 4);
    QCOMPARE(document.metadata[0].first, QStringLiteral("Datum"));
    QCOMPARE(document.metadata[3].first, QStringLiteral("Podcast"));
    // The document gets the empty text, never the placeholder.
    QCOMPARE(document.text, bare ? QString() : QStringLiteral("Die Blätter fallen,\nder Wind geht leise."));
}

void tst_PoemExportActions::safeFileName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("stem");
    // Trimmed first; then each of / : ? becomes a dash, while the inner blanks stay.
    QTest::newRow("replaced characters") << QStringLiteral("  Herbst/Lied: Nr. 2?  ") << QStringLiteral("Herbst-Lied- Nr. 2-");
    // Each of the ten characters between a and b becomes one dash.
    QTest::newRow("all ten") << QStringLiteral("a/\\:?%*|\"<>b") << QStringLiteral("a----------b");
    QTest::newRow("only replaced") << QStringLiteral("??") << QStringLiteral("--");
    // A title that is empty after cleaning falls back to Gedicht.
    QTest::newRow("only blanks") << QStringLiteral("   ") << QStringLiteral("Gedicht");
    QTest::newRow("line break and tab") << QStringLiteral("Abend\n\tLied") << QStringLiteral("Abend Lied");
    // Letters, emoji, # and inner or trailing dots remain as they are, a trailing .txt included.
    QTest::newRow("kept as they are") << QStringLiteral("Größe 🌙 #1 .txt.") << QStringLiteral("Größe 🌙 #1 .txt.");
    // Names a file system hides, refuses or cuts, or that show another extension than they have.
    QTest::newRow("dot") << QStringLiteral(".") << QStringLiteral("Gedicht");
    QTest::newRow("two dots") << QStringLiteral(" .. ") << QStringLiteral("Gedicht");
    // Leading dots are removed, and in the next row the blank that follows them as well.
    QTest::newRow("leading dots") << QStringLiteral("...Größe") << QStringLiteral("Größe");
    QTest::newRow("dots then blank") << QStringLiteral(". Abend") << QStringLiteral("Abend");
    // The NUL becomes a space inside the name.
    QTest::newRow("NUL") << QStringLiteral("Ab") + QChar(u'\0') + QStringLiteral("end") << QStringLiteral("Ab end");
    // The leading and trailing control characters vanish, while the inner ESC leaves a space.
    QTest::newRow("control characters") << QString::fromUtf16(u"\x01Lied\x1b[31m\x7f") << QStringLiteral("Lied [31m");
    // The override is deleted outright rather than replaced, which leaves Liedfdp.exe.
    QTest::newRow("right-to-left override") << QString::fromUtf16(u"Lied\u202Efdp.exe") << QStringLiteral("Liedfdp.exe");
    QTest::newRow("isolates and marks") << QString::fromUtf16(u"\u2067A\u2069\u200FB\u200E\u061C") << QStringLiteral("AB");
    // The zero-width joiner is kept, so a joined emoji stays whole.
    QTest::newRow("joiner kept") << QString::fromUtf16(u"👩\u200D🌾") << QString::fromUtf16(u"👩\u200D🌾");
    // The stem is cut to 250 bytes of UTF-8: 300 letters a become 250.
    QTest::newRow("300 bytes") << QString(300, u'a') << QString(250, u'a');
    // ä takes two bytes in UTF-8, so 250 bytes hold 125 of them.
    QTest::newRow("two-byte letters") << QString(200, QChar(0x00E4)) << QString(125, QChar(0x00E4));
    // 249 bytes plus a 4-byte emoji make 253, more than 250, so the emoji is dropped whole rather
    // than split.
    QTest::newRow("emoji at the cut") << QString(249, u'a') + QStringLiteral("🌙") << QString(249, u'a');
    // e plus a combining acute (1 + 2 bytes) would end at 252; the letter goes together with its
    // mark, not just the mark.
    QTest::newRow("mark at the cut") << QString(249, u'a') + QString::fromUtf16(u"e\u0301") << QString(249, u'a');
    // The cut at 250 bytes ends on the blank, which is then trimmed.
    QTest::newRow("blank at the cut") << QString(249, u'a') + QStringLiteral(" bc") << QString(249, u'a');
}

void tst_PoemExportActions::safeFileName()
{
    QFETCH(QString, title);
    QFETCH(QString, stem);
    // A 250-byte stem plus .docx, the longest extension here at 5 bytes, is exactly 255 bytes.
    QCOMPARE(PoemExportActions::safeFileName(title), stem);
    // With its extension the name fits a file system's 255 bytes.
    QVERIFY((stem + QStringLiteral(".docx")).toUtf8().size() <= 255);
}

void tst_PoemExportActions::richBody()
{
    Fixture f;
    // The fixture's poem starts without rich data; the next cases return nothing for undecodable
    // bytes and for whitespace-only text.
    QVERIFY(!PoemExportActions::exportRichBody(*f.poem));
    f.poem->setRichTextData(QByteArray("neither RTFD nor RTF"));
    QVERIFY(!PoemExportActions::exportRichBody(*f.poem));
    QTextDocument blank;
    blank.setPlainText(QStringLiteral("  \n\n "));
    f.poem->setRichTextData(PoemRichText::encode(blank));
    QVERIFY(!PoemExportActions::exportRichBody(*f.poem));
    QTextDocument formatted;
    QTextCursor(&formatted).insertText(QStringLiteral("Fett gedruckt"));
    f.poem->setRichTextData(PoemRichText::encode(formatted));
    const auto body = PoemExportActions::exportRichBody(*f.poem);
    QVERIFY(body);
    QCOMPARE(body->toPlainText(), QStringLiteral("Fett gedruckt"));
}

void tst_PoemExportActions::exportsThroughTheMenu_data()
{
    QTest::addColumn<int>("menuIndex"); // among the menu's format entries
    QTest::addColumn<QString>("fileName");
    QTest::newRow("txt") << 0 << QStringLiteral("Herbst-Lied- Nr. 2-.txt");
    QTest::newRow("docx") << 1 << QStringLiteral("Herbst-Lied- Nr. 2-.docx");
    QTest::newRow("pdf") << 2 << QStringLiteral("Herbst-Lied- Nr. 2-.pdf");
}

void tst_PoemExportActions::exportsThroughTheMenu()
{
    QFETCH(int, menuIndex);
    QFETCH(QString, fileName);
    Fixture f;
    RecordingPanels& panels = RecordingPanels::install();
    QTemporaryDir target;
    const QString path = target.filePath(fileName);
    // The save panel will answer with this path.
    panels.paths << path;

    // The export menu of the header bar: preview, print, a divider, then the three formats.
    QMenu* menu = f.pane->headerBar()->exportMenuButton()->menu();
    QVERIFY(menu);
    const QList<QAction*> actions = menu->actions();
    // Preview, print, the divider and the three formats make six entries, so the formats start at
    // index 3.
    QCOMPARE(actions.size(), 6);
    actions[3 + menuIndex]->trigger();

    QCOMPARE(panels.savePanels.size(), 1);
    QCOMPARE(panels.savePanels[0].title, QStringLiteral("Gedicht exportieren"));
    QCOMPARE(panels.savePanels[0].fileName, fileName); // the untrimmed title's stem
    // On success the status and the pane's label both read Exportiert: followed by the file name.
    QCOMPARE(f.status(), QStringLiteral("Exportiert: ") + fileName);
    QCOMPARE(f.pane->importStatusLabel()->text(), f.status());
    // Both sides are canonical paths, so links in the temporary folder's path resolve the same
    // way.
    QCOMPARE(AppPreferences::resolvedFolder(AppPreferences::FolderKind::exportFolder), QDir(target.path()).canonicalPath());

    switch (menuIndex) {
    case 0: {
        const QByteArray bytes = readAll(path);
        // Text export: UTF-8 with no byte order mark, only \n line ends, ending on the last verse,
        // and byte for byte the text content.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!bytes.contains('\r'));
        QVERIFY(bytes.endsWith("leise.\n"));
        QCOMPARE(QString::fromUtf8(bytes), PoemExportActions::exportTextContent(*f.poem));
        break;
    }
    case 1: {
        // python-docx prints the document one paragraph per line.
        const QString text =
            run(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys, docx\nfor p in docx.Document(sys.argv[1]).paragraphs: print(p.text)"), path});
        QVERIFY2(text.contains(QStringLiteral("Herbst/Lied: Nr. 2?")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Kategorie: Natur")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Die Blätter fallen,")), qPrintable(text));
        break;
    }
    case 2: {
        // Given -, pdftotext writes the text to standard output.
        const QString text = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("Herbst/Lied: Nr. 2?")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("03.10.2026")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("der Wind geht leise.")), qPrintable(text));
        break;
    }
    }
}

void tst_PoemExportActions::cancelledPanelChangesNothing()
{
    Fixture f;
    RecordingPanels& panels = RecordingPanels::install();
    f.pane->setImportStatus(QStringLiteral("vorher"));
    // With no path queued, the panel is shown once and nothing happens: the status stays vorher
    // and no export folder is remembered.
    f.pane->exportActions().openExportPanel(Format::pdf);
    QCOMPARE(panels.savePanels.size(), 1);
    QCOMPARE(f.status(), QStringLiteral("vorher"));
    QVERIFY(!AppPreferences::resolvedFolder(AppPreferences::FolderKind::exportFolder));
}

void tst_PoemExportActions::unwritableFolderLeavesNoFile()
{
    Fixture f;
    RecordingPanels& panels = RecordingPanels::install();
    QTemporaryDir target;
    // A "folder" that is a file, and a target name taken by a folder: neither can be written,
    // whoever runs the test.
    QFile blocker(target.filePath(QStringLiteral("Ordner")));
    // The file Ordner sits where a folder is expected, so a path beneath it cannot be created.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("kein Ordner");
    blocker.close();
    for (const Format format : {Format::txt, Format::docx, Format::pdf}) {
        const QString extension = PoemExportActions::fileExtension(format);
        // For each format a folder takes the name Gedicht.<ext>, so the second path names a folder
        // and the first lies under the file Ordner.
        QVERIFY(QDir(target.path()).mkdir(QStringLiteral("Gedicht.") + extension));
        for (const QString& path : {target.filePath(QStringLiteral("Ordner/Gedicht.") + extension),
                                    target.filePath(QStringLiteral("Gedicht.") + extension)}) {
            panels.paths << path;
            f.pane->exportActions().openExportPanel(format);
            QVERIFY2(f.status().startsWith(QStringLiteral("Export fehlgeschlagen: ")), qPrintable(f.status()));
            // Each failure status carries the error text after the prefix, not just the prefix
            // alone.
            QVERIFY(f.status().size() > QStringLiteral("Export fehlgeschlagen: ").size());
        }
        // The blocking file is untouched, and the folder named as the target stays empty, hidden
        // entries included, so no temporary or partial file is left behind.
        QCOMPARE(readAll(blocker.fileName()), QByteArray("kein Ordner"));
        QCOMPARE(QDir(target.filePath(QStringLiteral("Gedicht.") + extension))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }
    // At the end Ordner is still the only file in the folder.
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Ordner")});
    // The folder was remembered before the write failed.
    QCOMPARE(AppPreferences::resolvedFolder(AppPreferences::FolderKind::exportFolder), QDir(target.path()).canonicalPath());
}

void tst_PoemExportActions::fullDiskKeepsTheReplacedFile()
{
    Fixture f;
    RecordingPanels& panels = RecordingPanels::install();
    QTemporaryDir target;
    // Each target already holds 2000 bytes; the old content must survive a write that fails.
    const QByteArray old(2000, 'o');
    for (const Format format : {Format::txt, Format::docx, Format::pdf}) {
        const QString path = target.filePath(QStringLiteral("Gedicht.") + PoemExportActions::fileExtension(format));
        QVERIFY(TestFiles::write(path, old));
        {
            // Room for a few bytes only, as on a full disk: each format writes more.
            const FileSizeLimit full(64);
            // The 64-byte limit is in force only inside this block, while the export runs.
            panels.paths << path;
            f.pane->exportActions().openExportPanel(format);
        }
        QVERIFY2(f.status().startsWith(QStringLiteral("Export fehlgeschlagen: ")), qPrintable(f.status()));
        QCOMPARE(readAll(path), old);
    }
    // Three files, one per format, and nothing left over from the failed writes.
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

void tst_PoemExportActions::validation()
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("leer.txt"));
    QFile file(empty);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    try {
        // An empty file is rejected with a message that names the file, not its folder.
        PoemExportActions::validateWrittenFile(empty);
        QFAIL("an empty file passed");
    } catch (const PoemExportActions::ExportValidationError& error) {
        QCOMPARE(error.description(), QStringLiteral("Die Exportdatei wurde nicht korrekt geschrieben: leer.txt"));
    }
    // A folder path throws the same error type, while a missing file throws quill::Error.
    QVERIFY_THROWS_EXCEPTION(PoemExportActions::ExportValidationError, PoemExportActions::validateWrittenFile(dir.path()));
    QVERIFY_THROWS_EXCEPTION(quill::Error, PoemExportActions::validateWrittenFile(dir.filePath(QStringLiteral("fehlt.pdf"))));
}

// Runs on a full application, since the pane and its menu are widgets.
QTEST_MAIN(tst_PoemExportActions)
#include "tst_PoemExportActions.moc"
