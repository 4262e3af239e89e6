// The library window's "Duplikate" and "Statistik" tiles: clicked as a person does, the sheet
// and the status line read as shown.

#include "library/LibraryTestArchive.h"
#include "library/ToolPanel.h"
#include "library/ToolTile.h"
#include "reports/DuplicateCheckView.h"
#include "reports/ReportActions.h"
#include "reports/StatisticsView.h"
#include "shared/AnsweringPanelService.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Finds the tile by its shown title. A failed check returns from this helper only, so the calling
// test goes on to the click's expected result and fails there.
void clickTile(ContentView& window, const char* title)
{
    ToolTile* tile = window.sidebar()->toolPanel()->tile(QString::fromUtf8(title));
    QVERIFY(tile && tile->isVisible() && tile->isEnabled());
    QTest::mouseClick(tile, Qt::LeftButton);
}

// Returns an empty string when root has no QLabel of that object name, so a missing label shows up
// as a failed comparison rather than a null dereference.
QString labelText(const QWidget* root, const char* objectName)
{
    const QLabel* label = root->findChild<QLabel*>(QString::fromLatin1(objectName));
    return label ? label->text() : QString();
}

} // namespace

class ContentViewReportsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void duplicateTile();
    void statisticsTile();
};

void ContentViewReportsTest::cleanup()
{
    // Clears the shared panel service after each test, so the answering service that
    // statisticsTile installs cannot answer panels in a later test.
    PanelService::setShared(nullptr);
}

void ContentViewReportsTest::duplicateTile()
{
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Herbsttag")});
    archive.addSaved({.title = QStringLiteral("Herbsttag!")});
    // Five poems are added but the summary counts 4 checked: the one with deletedAt set is left
    // out of the duplicate check.
    archive.addSaved({.title = QStringLiteral("Herbsttag"), .deletedAt = LibraryTestArchive::day(2)});
    archive.addSaved({.title = QStringLiteral("Abendlied")});
    archive.addSaved({.title = QStringLiteral("Abendlied (Kopie)")});
    const auto window = archive.shownWindow();

    clickTile(*window, "Duplikate");
    QTRY_COMPARE(statusLine(*window), QStringLiteral("Duplikatprüfung: 1 gleiche Titel, 1 ähnliche Titel gefunden."));
    DuplicateCheckView* sheet = window->reportActions().duplicateCheckSheet();
    QVERIFY(sheet && sheet->isVisible());
    // The sheet is a child of the library window, not a window of its own.
    QCOMPARE(sheet->parentWidget(), window.get());
    QCOMPARE(labelText(sheet, "summary"),
             QStringLiteral("4 Gedichte geprüft. 1 gleiche Titel, 1 ähnliche Titel gefunden. Es wurde nichts verändert."));

    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    // Closing the sheet drops the report, but the status line keeps its result.
    QVERIFY(!window->reportActions().duplicateCheckReport());
    QCOMPARE(statusLine(*window), QStringLiteral("Duplikatprüfung: 1 gleiche Titel, 1 ähnliche Titel gefunden."));
}

void ContentViewReportsTest::statisticsTile()
{
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Winter"), .text = QStringLiteral("Schnee"), .category = QStringLiteral("Natur")});
    archive.addSaved({.title = QStringLiteral("Sommer"), .category = QStringLiteral("Natur")});
    archive.addSaved({.title = QStringLiteral("Weg"), .deletedAt = LibraryTestArchive::day(2)});
    const auto window = archive.shownWindow();
    AnsweringPanelService& panels = AnsweringPanelService::install();

    clickTile(*window, "Statistik");
    StatisticsView* sheet = window->reportActions().statisticsSheet();
    QVERIFY(sheet && sheet->isVisible());
    // Sommer and Weg have no text, yet the count is 1 because the trashed Weg is not counted.
    QCOMPARE(labelText(sheet, "attentionSummary"), QStringLiteral("1 ohne Text, 2 ohne Datum"));
    QCOMPARE(labelText(sheet, "categoryCount"), QStringLiteral("1 Bereiche"));

    // The sheet's save speaks in the window's status line.
    QTemporaryDir dir;
    // The installed service answers the save panel with this path, so no real dialog opens. The
    // status line then names only the file.
    panels.paths = {dir.filePath(QStringLiteral("statistik.pdf"))};
    QTest::mouseClick(sheet->pdfButton(), Qt::LeftButton);
    QCOMPARE(statusLine(*window), QStringLiteral("Statistik-PDF gespeichert: statistik.pdf"));

    // Escape closes the sheet and drops both the report and the sheet.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QVERIFY(!window->reportActions().statisticsReport());
    QVERIFY(!window->reportActions().statisticsSheet());
}

QTEST_MAIN(ContentViewReportsTest)
#include "tst_ContentViewReports.moc"
