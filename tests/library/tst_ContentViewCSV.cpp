// The library window's CSV import: panel, safety backup first, import, status line, list.

#include "library/AnsweringPanelService.h"
#include "library/LibrarySidebar.h"
#include "library/LibraryTestArchive.h"
#include "library/ToolPanel.h"
#include "library/ToolTile.h"
#include "platform/ApplicationFolder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QtTest>

namespace {

// Lists the names of the pre-csv-import safety backups, empty when the folder is missing.
QStringList safetyBackups()
{
    return QDir(ApplicationFolder::path() + QStringLiteral("/Safety Backups"))
        .entryList({QStringLiteral("pre-csv-import-*.json")}, QDir::Files);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class ContentViewCSVTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void importThroughTheTile();
    void cancelledPanel();
    void unreadableFileIsReportedAfterTheSafetyBackup();
    void failedSafetyBackupImportsNothing();

private:
    // One temporary directory serves every test function of this object, so each test writes files
    // with its own name.
    QTemporaryDir m_files;
};

void ContentViewCSVTest::cleanup()
{
    PanelService::setShared(nullptr);
    // Clearing the application folder resets the safety-backup count for the next test.
    QDir(ApplicationFolder::path()).removeRecursively();
}

void ContentViewCSVTest::importThroughTheTile()
{
    LibraryTestArchive archive;
    // "UEBER die Bruecke!" in the CSV is expected to update this poem. The result is 1 updated
    // plus 1 new (Abendlied), from 2 data rows in 3 columns.
    archive.addSaved({.title = QStringLiteral("Über die Brücke"), .text = QStringLiteral("alt")});
    auto window = archive.shownWindow();

    // The name holds a space and an umlaut, so the path is handled beyond plain ASCII.
    const QString path = m_files.filePath(QStringLiteral("Gedichte März.csv"));
    writeFile(path, "Titel;Text;Kategorie\n\"UEBER die Bruecke!\";neu;Natur\nAbendlied;Der Mond ist aufgegangen;Natur\n");
    AnsweringPanelService& panels = AnsweringPanelService::install();
    panels.paths << path;

    ToolTile* tile = window->sidebar()->toolPanel()->tile(QStringLiteral("Import"));
    QVERIFY(tile && tile->isEnabled());
    QTest::mouseClick(tile, Qt::LeftButton);
    // The panel title is compared at once, so the panel is asked within the click itself.
    QCOMPARE(panels.panelTitles, QStringList{QStringLiteral("CSV-Datei importieren")});
    QTRY_COMPARE(safetyBackups().size(), 1);
    QTRY_VERIFY(statusLine(*window).startsWith(QStringLiteral("CSV Import: 1 neu, 1 aktualisiert, 0 übersprungen. Zeilen: 2, Spalten: 3, Trennzeichen: ;. Sicherheitsbackup: ")
                                               + safetyBackups().first() + QStringLiteral(". ")));
    QCOMPARE(window->controller().rows().size(), 2);
    // The canonical path is used because the temporary directory's path may reach it through
    // symbolic links.
    QCOMPARE(AppPreferences::resolvedFolder(AppPreferences::FolderKind::csv), QFileInfo(m_files.path()).canonicalFilePath());
    // The imported rows are already saved, so nothing is left pending.
    QVERIFY(!archive.context().hasChanges());
}

void ContentViewCSVTest::cancelledPanel()
{
    LibraryTestArchive archive;
    auto window = archive.shownWindow();
    AnsweringPanelService::install(); // no path prepared: the panel is cancelled
    // No path has been prepared, so the test service answers the panel as cancelled.
    window->openCSVPanel();
    QTRY_COMPARE(statusLine(*window), QStringLiteral("CSV-Auswahl abgebrochen."));
    // A cancelled choice ends before any safety backup is written.
    QVERIFY(safetyBackups().isEmpty());
}

void ContentViewCSVTest::unreadableFileIsReportedAfterTheSafetyBackup()
{
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Winter")});
    auto window = archive.shownWindow();
    // The file does not exist. The safety backup is still written, so it comes before the read,
    // and the list keeps its one poem.
    window->controller().importCSV(m_files.filePath(QStringLiteral("fehlt.csv")));
    QCOMPARE(safetyBackups().size(), 1);
    QVERIFY2(statusLine(*window).startsWith(QStringLiteral("CSV Fehler: Datei konnte nicht gelesen werden")),
             qPrintable(statusLine(*window)));
    QCOMPARE(window->controller().rows().size(), 1);
}

void ContentViewCSVTest::failedSafetyBackupImportsNothing()
{
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Winter")});
    auto window = archive.shownWindow();
    // A file stands where the safety backups' folder belongs.
    QVERIFY(QDir().mkpath(ApplicationFolder::path()));
    writeFile(ApplicationFolder::path() + QStringLiteral("/Safety Backups"), "kein Ordner");

    const QString path = m_files.filePath(QStringLiteral("neu.csv"));
    writeFile(path, "Titel\nNeu\n");
    window->controller().importCSV(path);
    QVERIFY2(statusLine(*window).startsWith(QStringLiteral("CSV-Import abgebrochen: Sicherheitsbackup fehlgeschlagen (")),
             qPrintable(statusLine(*window)));
    // The store still holds only Winter, so the failed backup stopped the import before any row
    // was added.
    QCOMPARE(archive.context().count(Poem::fetchRequest()), 1);
}

QTEST_MAIN(ContentViewCSVTest)
#include "tst_ContentViewCSV.moc"
