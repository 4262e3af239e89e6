// The library window's import tiles, driven through the window: the picture scan through its
// panel, the review sheet's run, the report window and the undo of the import, read in the
// status line, the tiles and the sheets as a person sees them.

#include "import/ImportUndoStore.h"
#include "import_review/ImportReportView.h"
#include "import_review/ImportReviewActions.h"
#include "import_review/ImportReviewView.h"
#include "import_review/ProposalListModel.h"
#include "library/LibrarySidebar.h"
#include "library/LibraryTestArchive.h"
#include "library/ToolPanel.h"
#include "library/ToolTile.h"
#include "platform/ApplicationFolder.h"
#include "shared/AnsweringPanelService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// Looks up a tool tile by the German label a person sees, going through the window's sidebar and
// its tool panel.
ToolTile* tile(ContentView& window, const char* title)
{
    return window.sidebar()->toolPanel()->tile(QString::fromUtf8(title));
}

// A failed QVERIFY here returns only from this helper, not from the test, so the caller's next
// checks are what then fail.
void clickTile(ContentView& window, const char* title)
{
    ToolTile* t = tile(window, title);
    QVERIFY(t && t->isVisible() && t->isEnabled());
    QTest::mouseClick(t, Qt::LeftButton);
}

// Writes a small solid PNG; only the file name matters, since the picture test expects a file
// named after a poem's title to be assigned to that poem.
bool writePicture(const QString& path)
{
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    return image.save(path, "PNG");
}

} // namespace

class ContentViewImportTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void cancelledFolderPanel();
    void pictureImportReportAndUndoFromTheTiles();
    void startRemovesLeftoverUndoCopies();
};

// Runs after each test: drops the installed answering panel service and deletes the application
// folder, so one test's undo record cannot show the undo tile in the next.
void ContentViewImportTest::cleanup()
{
    PanelService::setShared(nullptr);
    QDir(ApplicationFolder::path()).removeRecursively();
}

// Without paths given to the answering service, the folder panel comes back cancelled: exactly one
// panel is asked for, the status line says so, and no review sheet opens.
void ContentViewImportTest::cancelledFolderPanel()
{
    LibraryTestArchive archive;
    const auto window = archive.shownWindow();
    AnsweringPanelService& panels = AnsweringPanelService::install();
    clickTile(*window, "Ordner scan");
    QTRY_COMPARE(statusLine(*window), QStringLiteral("Ordner-Auswahl abgebrochen."));
    QCOMPARE(panels.panelTitles, QStringList{"Ordner für Textimport auswählen"});
    QVERIFY(!window->importReviewActions().reviewSheet());
}

void ContentViewImportTest::pictureImportReportAndUndoFromTheTiles()
{
    LibraryTestArchive archive;
    Poem* abend = archive.addSaved({.title = QStringLiteral("Abendlied"), .text = QStringLiteral("Der Mond ist aufgegangen")});
    Poem* winter = archive.addSaved({.title = QStringLiteral("Winternacht"), .text = QStringLiteral("Schnee")});
    QTemporaryDir folder;
    QVERIFY(writePicture(folder.filePath(QStringLiteral("Abendlied.png"))));
    QVERIFY(writePicture(folder.filePath(QStringLiteral("Winternacht.png"))));
    const auto window = archive.shownWindow();
    QVERIFY(!tile(*window, "Import rückgängig")->isVisible());
    QVERIFY(!tile(*window, "Importbericht")->isVisible());

    // The scan: every tile is disabled while it runs, then the review opens.
    QList<bool> toolsEnabled;
    connect(&window->controller(), &LibraryController::stateChanged, this,
            [&] { toolsEnabled << tile(*window, "Sicherung")->isEnabled(); });
    AnsweringPanelService& panels = AnsweringPanelService::install();
    panels.paths = {folder.path()};
    clickTile(*window, "Bilder importieren");
    // The scan runs while the event loop turns, so the test polls for the review sheet for up to
    // 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(window->importReviewActions().reviewSheet(), 20000);
    QVERIFY(toolsEnabled.contains(false));
    QVERIFY(tile(*window, "Sicherung")->isEnabled());
    // Two pictures scanned yield two proposals, one for each poem named by a file.
    QVERIFY(statusLine(*window).startsWith(QStringLiteral("Scan: 2 | Proposals: 2 |")));
    ImportReviewView* review = window->importReviewActions().reviewSheet();
    QVERIFY(review->isVisible());
    QCOMPARE(review->proposalModel()->rowCount(), 2);
    QCOMPARE(review->proposalModel()->index(0).data(ProposalListModel::AssignmentRole).toString(), QStringLiteral("Abendlied"));

    // The run, then the sheet closes.
    QTest::mouseClick(review->startButton(), Qt::LeftButton);
    // The run is also asynchronous; isImporting turning false marks its end, after which the
    // sheet's status line reports two attached and none failed.
    QTRY_VERIFY_WITH_TIMEOUT(!review->isImporting(), 20000);
    QVERIFY(review->statusLabel()->text().startsWith(QStringLiteral("Bildimport: 2 angehängt, 0 fehlgeschlagen.")));
    QTest::mouseClick(review->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!window->importReviewActions().reviewSheet());
    // The old text now ends in a line break followed by more, so the import added to the poem's
    // text rather than replacing it.
    QVERIFY(abend->text()->startsWith(QStringLiteral("Der Mond ist aufgegangen\n")));
    // The undo and report tiles are hidden before any import and appear only once one has
    // finished.
    QTRY_VERIFY(tile(*window, "Import rückgängig")->isVisible());
    QVERIFY(tile(*window, "Importbericht")->isVisible());

    // The report as a person reads it.
    clickTile(*window, "Importbericht");
    ImportReportView* report = window->importReviewActions().reportSheet();
    QVERIFY(report && report->isVisible());
    QCOMPARE(report->titleLabel()->text(), QStringLiteral("Letzter Bildimport"));
    QCOMPARE(report->checkedCountLabel()->text(), QStringLiteral("2 Dateien geprüft"));
    QCOMPARE(report->successLabel()->text(), QStringLiteral("Import abgeschlossen"));
    QVERIFY(report->backupLabel()->text().startsWith(QStringLiteral("Sicherheitsbackup: pre-image-import-")));
    QTest::mouseClick(report->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!window->importReviewActions().reportSheet());

    // The undo.
    clickTile(*window, "Import rückgängig");
    // Undo puts both poems back as stored before the import, clears the rich text data, hides the
    // undo tile again and deletes the undo record's file.
    QCOMPARE(statusLine(*window), QStringLiteral("Letzter Import rückgängig gemacht: 2 Gedichte wiederhergestellt."));
    QCOMPARE(abend->text(), std::optional<QString>(QStringLiteral("Der Mond ist aufgegangen")));
    QCOMPARE(winter->text(), std::optional<QString>(QStringLiteral("Schnee")));
    QCOMPARE(abend->richTextData(), std::nullopt);
    QVERIFY(!tile(*window, "Import rückgängig")->isVisible());
    QVERIFY(!QFileInfo::exists(ImportUndoStore::fileURL()));
}

// Starts from a saved undo record and two full copies of it in the same folder, one named with the
// store's temporary-copy prefix and one with a ".backup" suffix.
void ContentViewImportTest::startRemovesLeftoverUndoCopies()
{
    // A program killed while it wrote the undo record left a full copy beside it; the record
    // itself still offers its undo.
    LibraryTestArchive archive;
    Poem* poem = archive.addSaved({.title = QStringLiteral("Abendlied"), .text = QStringLiteral("neu")});
    // One undo entry: the poem's id, its title and the previous text "alt", which differs from the
    // poem's current text "neu".
    ImportUndoStore::save({{*poem->id(), QStringLiteral("Abendlied"), QStringLiteral("alt"), std::nullopt}});
    const QString leftover =
        QFileInfo(ImportUndoStore::fileURL()).dir().filePath(ImportUndoStore::temporaryCopyPrefix + QStringLiteral("Xy12Q9"));
    const QString poetsCopy = ImportUndoStore::fileURL() + QStringLiteral(".backup");
    QVERIFY(QFile::copy(ImportUndoStore::fileURL(), poetsCopy));
    QVERIFY(QFile::copy(ImportUndoStore::fileURL(), leftover));
    const auto window = archive.shownWindow();
    // Opening the window deletes only the prefixed copy; the other copy is kept, and the record
    // still makes the undo tile visible.
    QVERIFY(!QFileInfo::exists(leftover));
    QVERIFY(QFileInfo::exists(poetsCopy));
    QVERIFY(tile(*window, "Import rückgängig")->isVisible());
}

// Generates the main function that runs every private slot of the test class in order.
QTEST_MAIN(ContentViewImportTest)
#include "tst_ContentViewImport.moc"
