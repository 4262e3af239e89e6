/*
 * Tests the poem pane's print and print-preview actions. Each case builds a stored poem with a
 * shown pane. It installs a FilePrinter as the shared print service, with its output path in the
 * fixture's folder, and a RecordingWorkspace that records the URLs handed to it. It then triggers
 * export-menu entries or sheet buttons and checks the resulting PDFs, the status text and the
 * temporary files. initTestCase points TMPDIR at a private folder holding one stale and one locked
 * print folder, so the first print can be checked for clearing only the stale one.
 */
#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "editor/PoemDetailView.h"
#include "editor/PrintHelper.h"
#include "editor/PrintPreviewSheet.h"
#include "editor/StoredPoem.h"
#include "platform/Workspace.h"
#include "support/FilePrinter.h"
#include "support/RecordingWorkspace.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <poppler-qt6.h>

namespace {

// Returns the page count of the PDF at path, or -1 when Poppler cannot load it, so a comparison
// against an expected count fails instead of dereferencing null.
int pageCount(const QString& path)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    return document ? document->numPages() : -1;
}

// Runs the external pdftotext tool with "-" as output, which writes the text to standard output.
// It waits up to 60 seconds and returns whatever was read, which is empty if the tool is absent or
// fails.
QString pdfText(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A stored poem plus a shown detail pane on it. It also replaces the shared print service and
// workspace, so the pane uses the fixture's recording versions. The raw pointers printer and
// workspace refer to objects owned by the shared slots, and they stay valid only until another
// fixture installs its own.
struct Fixture : StoredPoem {
    std::unique_ptr<PoemDetailView> pane;
    FilePrinter* printer = nullptr;
    RecordingWorkspace* workspace = nullptr;

    // The title is optional so a test can store a poem with no title at all. lines sets how many
    // numbered lines "Zeile N des Gedichts" the text holds; 60 lines is enough in
    // printsThroughTheDialog to spill onto a second page.
    explicit Fixture(const std::optional<QString>& title = QStringLiteral("Abendlied"), int lines = 4)
        : StoredPoem([&title, lines](Poem& p) {
            p.setTitle(title);
            QStringList text;
            for (int i = 1; i <= lines; ++i)
                text << QStringLiteral("Zeile %1 des Gedichts").arg(i);
            p.setText(text.join(QLatin1Char('\n')));
        })
    {
        PoemDetailPane::Inputs inputs;
        inputs.poem = poem;
        pane = std::make_unique<PoemDetailView>(inputs);
        pane->resize(1000, 900);
        pane->show();
        // The raw pointer is taken before ownership moves into the shared slot; it is how tests
        // later read and set dialogs, accept and outputFile.
        auto service = std::make_unique<FilePrinter>();
        printer = service.get();
        // The default output lies in the fixture's own folder, so every test checks a file no
        // earlier test wrote.
        printer->outputFile = dir.filePath(QStringLiteral("gedruckt.pdf"));
        PrintService::setShared(std::move(service));
        auto ws = std::make_unique<RecordingWorkspace>();
        workspace = ws.get();
        Workspace::setShared(std::move(ws));
    }

    // Gives an empty string when the pane has no import status, so comparisons need no optional
    // handling. Tests that must tell "no status" from "empty status" call importStatus() directly.
    QString status() const { return pane->importStatus().value_or(QString()); }

    // Finds the export menu's action by its visible German text and triggers it synchronously. An
    // unknown entry fails the test with the entry's name.
    void trigger(const QString& entry)
    {
        for (QAction* action : pane->headerBar()->exportMenuButton()->menu()->actions()) {
            if (action->text() == entry) {
                action->trigger();
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no menu entry ") + entry));
    }
};

// The folder TMPDIR points at for the whole run; temporaryFilesArePrivate checks that print files
// land under it.
QString tempRoot;
QString staleFolder;
QString liveFolder;
// Held for the whole run so liveFolder counts as the folder of a running program; it is released
// in cleanupTestCase.
std::unique_ptr<QLockFile> liveLock;

} // namespace

class tst_PoemPrintActions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { liveLock.reset(); }
    void printsThroughTheDialog_data();
    void printsThroughTheDialog();
    void cancelledDialogStaysSilent();
    void printerThatFailsIsReported();
    void temporaryFilesArePrivate();
    void temporaryFileNames_data();
    void temporaryFileNames();
    void previewSheet();
    void previewPrintsItsOwnFile();
    void previewReportsPrintErrors();
    void unwritablePDFIsReported(); // last: it removes the print folder
};

void tst_PoemPrintActions::initTestCase()
{
    // A temporary folder of our own, holding the print folder of an earlier run that crashed
    // and that of a run still going.
    static QTemporaryDir root;
    tempRoot = root.path();
    // TMPDIR is set before any print action runs, so the print folder is expected under tempRoot
    // rather than the system temporary folder.
    qputenv("TMPDIR", QFile::encodeName(tempRoot));
    // Both folder names use the print-folder prefix, so the cleanup at first use sees both; only
    // the lock tells them apart.
    staleFolder = tempRoot + QStringLiteral("/quillStead-print-abc123");
    liveFolder = tempRoot + QStringLiteral("/quillStead-print-def456");
    QVERIFY(QDir().mkpath(staleFolder));
    QVERIFY(QDir().mkpath(liveFolder));
    // The stale folder holds a file, so clearing it has to remove contents and not just an empty
    // directory.
    QFile(staleFolder + QStringLiteral("/alt.pdf")).open(QIODevice::WriteOnly);
    liveLock = std::make_unique<QLockFile>(liveFolder + QStringLiteral("/in-use.lock"));
    // tryLock(0) takes the lock without waiting and fails at once if it is held; the test needs it
    // held so liveFolder must survive.
    QVERIFY(liveLock->tryLock(0));
}

void tst_PoemPrintActions::printsThroughTheDialog_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("severalPages");
    // Four lines fit on one A4 page; sixty do not, so the second row checks that a multi-page
    // document is printed whole.
    QTest::newRow("short poem") << 4 << false;
    QTest::newRow("several pages") << 60 << true;
}

void tst_PoemPrintActions::printsThroughTheDialog()
{
    QFETCH(int, lines);
    QFETCH(bool, severalPages);
    Fixture f(QStringLiteral("Abendlied"), lines);
    PoemPrintActions actions({f.pane.get(), [&] { return f.poem; }, {}});
    // A PDF made directly, outside the menu, gives the page count that the printed file must
    // match.
    const int pages = pageCount(actions.makeTemporaryPDF(QStringLiteral("Druck")));
    QCOMPARE(pages > 1, severalPages);
    // A status set beforehand must be untouched after a successful print, showing that success
    // writes no status.
    f.pane->setImportStatus(QStringLiteral("vorher"));
    f.trigger(QStringLiteral("Drucken"));
    QCOMPARE(f.printer->dialogs, 1);
    QCOMPARE(f.status(), QStringLiteral("vorher"));
    QCOMPARE(pageCount(f.printer->outputFile), pages);
    // The printed pages are A4 like the export's.
    std::unique_ptr<Poppler::Document> printed = Poppler::Document::load(f.printer->outputFile);
    std::unique_ptr<Poppler::Page> first(printed->page(0));
    // 595 × 842 points is A4 in PDF units of 1/72 inch; the tolerance of 2 absorbs rounding of the
    // page box.
    QVERIFY(qAbs(first->pageSizeF().width() - 595) < 2);
    QVERIFY(qAbs(first->pageSizeF().height() - 842) < 2);
    // The page is the poem's, not blank: some dark pixels where the text is.
    const QImage image = first->renderToImage(36, 36);
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    QVERIFY2(dark > 50, qPrintable(QString::number(dark)));
    // Stale print folders are cleared at the first use, those of running programs stay.
    QVERIFY(!QFileInfo::exists(staleFolder));
    QVERIFY(QFileInfo::exists(liveFolder));
}

void tst_PoemPrintActions::cancelledDialogStaysSilent()
{
    Fixture f;
    // With accept false the FilePrinter's dialog is cancelled: one dialog still counts, but no
    // status is set and no output file exists.
    f.printer->accept = false;
    f.trigger(QStringLiteral("Drucken"));
    QCOMPARE(f.printer->dialogs, 1);
    QVERIFY(!f.pane->importStatus());
    QVERIFY(!QFileInfo::exists(f.printer->outputFile));
}

void tst_PoemPrintActions::printerThatFailsIsReported()
{
    Fixture f;
    // The subfolder "fehlt" does not exist, so the printer cannot write its file and the pane
    // reports the refused job.
    f.printer->outputFile = f.dir.filePath(QStringLiteral("fehlt/gedruckt.pdf"));
    f.trigger(QStringLiteral("Drucken"));
    QCOMPARE(f.status(), QStringLiteral("Drucken fehlgeschlagen: Der Drucker hat den Auftrag nicht angenommen."));
}

void tst_PoemPrintActions::temporaryFilesArePrivate()
{
    Fixture f;
    PoemPrintActions actions({f.pane.get(), [&] { return f.poem; }, {}});
    const QString first = actions.makeTemporaryPDF(QStringLiteral("Druck"));
    // Two calls with the same label must give distinct files, so a second preview never overwrites
    // the first.
    const QString second = actions.makeTemporaryPDF(QStringLiteral("Druck"));
    QVERIFY(first != second);
    const QFileInfo file(first);
    QCOMPARE(file.absolutePath(), PoemPrintActions::temporaryFolder());
    QVERIFY(file.absolutePath().startsWith(tempRoot));
    // The file carries no read or write bits for group or others. Its folder carries no read or
    // execute bits for them, so other users can neither list nor enter it.
    QCOMPARE(file.permissions()
                 & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QCOMPARE(QFileInfo(file.absolutePath()).permissions()
                 & (QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
             QFileDevice::Permissions());
    QVERIFY(pdfText(first).contains(QStringLiteral("Zeile 4 des Gedichts")));
}

void tst_PoemPrintActions::temporaryFileNames_data()
{
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<QString>("stemStart");
    // stemStart is the expected start of the part after the UUID. A missing, empty or ".." title
    // falls back to "Gedicht.pdf", "/" becomes "-" and NUL becomes a blank.
    QTest::newRow("no title") << std::optional<QString>() << QStringLiteral("Gedicht.pdf");
    QTest::newRow("empty title") << std::optional<QString>(QString()) << QStringLiteral("Gedicht.pdf");
    QTest::newRow("solidus") << std::optional<QString>(QStringLiteral("Herbst/Winter")) << QStringLiteral("Herbst-Winter.pdf");
    // 400 × "ä" is 800 UTF-8 bytes, far over the 255-byte check below, so the name must be cut.
    // The moon emoji are surrogate pairs placed late in a long title, where a cut could split one.
    QTest::newRow("very long") << std::optional<QString>(QString(400, QChar(0x00E4))) << QStringLiteral("ääää");
    QTest::newRow("emoji at the cut") << std::optional<QString>(QString(300, QLatin1Char('a')) + QStringLiteral("🌙🌙"))
                                      << QStringLiteral("aaaa");
    QTest::newRow("NUL") << std::optional<QString>(QStringLiteral("Ab") + QChar(u'\0') + QStringLiteral("end"))
                         << QStringLiteral("Ab end.pdf");
    QTest::newRow("two dots") << std::optional<QString>(QStringLiteral("..")) << QStringLiteral("Gedicht.pdf");
}

void tst_PoemPrintActions::temporaryFileNames()
{
    QFETCH(std::optional<QString>, title);
    QFETCH(QString, stemStart);
    Fixture f(title);
    PoemPrintActions actions({f.pane.get(), [&] { return f.poem; }, {}});
    const QString path = actions.makeTemporaryPDF(QStringLiteral("Druckvorschau"));
    const QString name = QFileInfo(path).fileName();
    static const QRegularExpression pattern(
        QStringLiteral("^quillStead-Druckvorschau-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}-(.+)$"));
    const QRegularExpressionMatch match = pattern.match(name);
    QVERIFY2(match.hasMatch(), qPrintable(name));
    QVERIFY(match.captured(1).startsWith(stemStart));
    QVERIFY(name.endsWith(QStringLiteral(".pdf")));
    // The name must fit in 255 UTF-8 bytes. A UTF-8 round trip would change a split surrogate
    // pair, so equality shows that no character was cut in half.
    QVERIFY(name.toUtf8().size() <= 255);
    QVERIFY(QString::fromUtf8(name.toUtf8()) == name); // no half characters
    QCOMPARE(QFileInfo(path).absolutePath(), PoemPrintActions::temporaryFolder());
    // Printing works whatever the title.
    f.trigger(QStringLiteral("Drucken"));
    QVERIFY(!f.pane->importStatus());
    QCOMPARE(pageCount(f.printer->outputFile), 1);
}

void tst_PoemPrintActions::previewSheet()
{
    // The blanks at both ends and the "#" test trimming and URL escaping further down.
    Fixture f(QStringLiteral("  Nacht #3  "));
    f.trigger(QStringLiteral("Druckvorschau"));
    QVERIFY(f.pane->printActions().printPreview());
    PrintPreviewView* sheet = f.pane->printActions().previewSheet();
    QVERIFY(sheet && sheet->isVisible());
    // The sheet is window-modal at a fixed 760 × 820.
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->size(), QSize(760, 820));
    // The title as stored, blanks included; the file name and the PDF's heading trimmed.
    QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("  Nacht #3  "));
    const QString path = f.pane->printActions().printPreview()->url;
    // The file name ends with the trimmed title as its stem, blanks gone and "#" kept.
    QVERIFY(QFileInfo(path).fileName().endsWith(QStringLiteral("-Nacht #3.pdf")));
    QVERIFY(pdfText(path).contains(QStringLiteral("Nacht #3")));
    QCOMPARE(sheet->printButton()->text(), QStringLiteral("Drucken"));
    QCOMPARE(sheet->openButton()->text(), QStringLiteral("In Vorschau öffnen"));
    QCOMPARE(sheet->closeButton()->text(), QStringLiteral("Schließen"));

    PDFPreviewView* view = sheet->pdfView();
    QCOMPARE(view->pageCount(), 1);
    QVERIFY(!view->renderedPage(0).isNull());
    // The page fits the width; zooming in makes it larger, Ctrl+0 fits it again.
    const double fitted = view->effectiveScale();
    QVERIFY(view->pageRect(0).width() <= view->viewport()->width());
    QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(view->effectiveScale() > fitted);
    QVERIFY(view->widget()->width() > view->viewport()->width());
    QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(view->effectiveScale(), fitted);
    // The same url keeps the document; another one loads it anew.
    Poppler::Document* document = view->document();
    // The document pointer stays the same after setUrl with an unchanged path, which shows it was
    // not reloaded.
    view->setUrl(path);
    QCOMPARE(view->document(), document);

    // "#" in the name survives the file URL handed to the viewer.
    sheet->openButton()->click();
    QCOMPARE(f.workspace->opened.size(), 1);
    QCOMPARE(f.workspace->opened[0].toLocalFile(), path);

    // A second preview is another file; closing keeps the files for the viewer.
    sheet->closeButton()->click();
    // Closing the sheet clears printPreview, so the next trigger builds a new preview.
    QVERIFY(!f.pane->printActions().printPreview());
    f.trigger(QStringLiteral("Druckvorschau"));
    QVERIFY(f.pane->printActions().printPreview()->url != path);
    QVERIFY(QFileInfo::exists(path));
    f.pane->printActions().previewSheet()->closeButton()->click();
}

void tst_PoemPrintActions::previewPrintsItsOwnFile()
{
    Fixture f;
    f.trigger(QStringLiteral("Druckvorschau"));
    PrintPreviewView* sheet = f.pane->printActions().previewSheet();
    // A snapshot of the print folder before printing. An unchanged listing afterwards shows the
    // sheet printed its existing file instead of exporting a new PDF.
    const QStringList before = QDir(PoemPrintActions::temporaryFolder()).entryList(QDir::Files);
    sheet->printButton()->click();
    QCOMPARE(f.printer->dialogs, 1);
    QCOMPARE(pageCount(f.printer->outputFile), 1);
    QCOMPARE(QDir(PoemPrintActions::temporaryFolder()).entryList(QDir::Files), before); // no new PDF
    // On success the sheet's status label stays hidden.
    QVERIFY(sheet->statusLabel()->isHidden());
    sheet->closeButton()->click();
}

void tst_PoemPrintActions::previewReportsPrintErrors()
{
    Fixture f;
    f.trigger(QStringLiteral("Druckvorschau"));
    PrintPreviewView* sheet = f.pane->printActions().previewSheet();
    // Deleting the preview's file before Print makes the sheet fail before any dialog opens.
    // dialogs stays 0, and the error appears in the sheet's own label, not on the pane.
    QVERIFY(QFile::remove(f.pane->printActions().printPreview()->url));
    sheet->printButton()->click();
    QCOMPARE(f.printer->dialogs, 0);
    QVERIFY(sheet->statusLabel()->isVisible());
    QCOMPARE(sheet->statusLabel()->text(), QStringLiteral("Drucken fehlgeschlagen: Druckdialog konnte nicht geöffnet werden."));
    sheet->closeButton()->click();
}

void tst_PoemPrintActions::unwritablePDFIsReported()
{
    Fixture f;
    // With the print folder gone, PDF creation fails for both entries. Each reports on the pane's
    // status with its own prefix, and neither a sheet nor a print dialog appears.
    QVERIFY(QDir(PoemPrintActions::temporaryFolder()).removeRecursively());
    f.trigger(QStringLiteral("Druckvorschau"));
    QCOMPARE(f.status(), QStringLiteral("Druckvorschau fehlgeschlagen: PDF konnte nicht erstellt werden."));
    QVERIFY(!f.pane->printActions().printPreview());
    QVERIFY(!f.pane->printActions().previewSheet());
    f.trigger(QStringLiteral("Drucken"));
    QCOMPARE(f.status(), QStringLiteral("Drucken fehlgeschlagen: PDF konnte nicht erstellt werden."));
    QCOMPARE(f.printer->dialogs, 0);
}

QTEST_MAIN(tst_PoemPrintActions)
#include "tst_PoemPrintActions.moc"
