// Writes pictures of the library window with a sample archive into the build folder
// (screenshots/library-*.png), so that anyone can look at the window without starting it.

#include "import/ImportReportStore.h"
#include "import/ImportUndoStore.h"
#include "library/LibraryListColumn.h"
#include "library/LibrarySidebar.h"
#include "library/ToolPanel.h"
#include "library/TrashView.h"
#include "library/LibraryTestArchive.h"
#include "library/SearchField.h"
#include "library/WriterTestPane.h"

#include <QDir>
#include <QLineEdit>
#include <QToolBar>
#include <QtTest>

namespace {

const char* const kTitles[] = {
    "Über die Brücke", "Herbstabend am Fluss", "Die Amsel im Schnee", "Straßenlaternen", "Nachtgesang",
    "Gedicht 2", "Gedicht 10", "Ödnis (Entwurf)", "Wintermorgen", "Das leise Haus",
    "Am Meer", "Café No. 5", "Lichtung", "Zwischen den Jahren", "Kinderlied",
    "Regen über Dächern", "", "Sommerfrische", "Abschied am Bahnsteig", "Die alte Uhr",
    "Frühling in der Stadt", "Wolkenzug", "Mondlied", "Der Gärtner", "Schwalben",
    "Ein Brief an niemanden", "Heimweg", "Feldweg im August", "Sternbilder", "Ende des Sommers",
};

const char* const kLines[] = {
    "Der Abend legt sich sanft auf alle Dächer,",
    "und in den Gassen flüstert noch der Wind,",
    "ein Licht geht an, dann zwei, dann immer mehr,",
    "als ob die Fenster kleine Sterne sind.",
    "Ich gehe langsam über nasse Steine,",
    "die Stadt atmet, und irgendwo ein Lied,",
    "das niemand singt und das doch alle kennen,",
    "weil es in jedem stillen Herzen blüht.",
};

const char* const kCategories[] = {"Natur", "Liebe", "Stadt", "Jahreszeiten", "", "Natur", "Kindheit"};

// Thirty poems: every seventh (i % 7 == 3) gets no text, and the others take 4 to 8 lines cycling
// through kLines. kCategories' empty entry leaves the category unset. Every third is published,
// every fifth in the podcast.
void fillSampleArchive(LibraryTestArchive& archive)
{
    for (int i = 0; i < 30; ++i) {
        PoemFixture spec;
        spec.title = QString::fromUtf8(kTitles[i]);
        if (i % 7 != 3) {
            QStringList lines;
            for (int l = 0; l < 4 + i % 5; ++l)
                lines << QString::fromUtf8(kLines[(i + l) % 8]);
            spec.text = lines.join(QLatin1Char('\n'));
        }
        const QString category = QString::fromUtf8(kCategories[i % 7]);
        if (!category.isEmpty())
            spec.category = category;
        spec.published = i % 3 == 0;
        spec.podcast = i % 5 == 0;
        // Poems 4, 15 and 26 get no date. The day 1 + (i*7) % 28 stays between 1 and 28, so it is
        // valid in every month.
        if (i % 11 != 4)
            spec.date = QDateTime(QDate(2019 + i % 6, 1 + i % 12, 1 + (i * 7) % 28), QTime(9, 0), Qt::UTC);
        // Poem 0 changed last, so the default order runs 0, 1, 2 and so on.
        spec.changedMinutesAgo = i * 90;
        archive.add(spec);
    }
    for (int i = 0; i < 4; ++i) {
        PoemFixture trashed;
        // Four trashed poems, the third without a title, deleted 0, 7, 14 and 21 hours before the
        // base time.
        trashed.title = i == 2 ? QString() : QStringLiteral("Verworfen %1").arg(i + 1);
        if (i % 2 == 0)
            trashed.category = QStringLiteral("Entwürfe");
        trashed.deletedAt = LibraryTestArchive::base().addSecs(-3600 * 7 * i);
        archive.add(trashed);
    }
    archive.save();
}

QString screenshotPath(const QString& name)
{
    // QUILL_BUILD_DIR gives the build folder; mkpath creates the screenshots folder if needed.
    const QString dir = QStringLiteral(QUILL_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

} // namespace

class LibraryScreenshotsTest : public QObject {
    Q_OBJECT

private slots:
    void writesWindowPictures();
};

void LibraryScreenshotsTest::writesWindowPictures()
{
    LibraryTestArchive archive;
    fillSampleArchive(archive);
    auto window = archive.window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Only the 30 active poems make rows; this waits until the list has loaded them.
    QTRY_COMPARE(window->controller().rows().size(), 30);

    // The short waits let the window repaint before each grab.
    QTest::qWait(200);
    QVERIFY(window->grab().save(screenshotPath(QStringLiteral("library-nothing-selected.png"))));

    // A selected poem and a status text, as after a duplicate.
    window->controller().selectPoem(window->controller().rows().at(2).objectID);
    window->controller().setScanStatus(QStringLiteral("Gedicht dupliziert: Die Amsel im Schnee Kopie"));
    QTest::qWait(400);
    QVERIFY(window->grab().save(screenshotPath(QStringLiteral("library-normal.png"))));

    // A search in the scope without text, with a category chosen.
    window->listColumn()->searchField()->lineEdit()->setText(QStringLiteral("e"));
    window->controller().selectScope(SidebarScope::missingText);
    QTest::qWait(200);
    QVERIFY(window->grab().save(screenshotPath(QStringLiteral("library-missing-text.png"))));

    // Scope and search are reset so the later pictures start from the full archive.
    window->controller().selectScope(SidebarScope::archive);
    window->listColumn()->searchField()->lineEdit()->clear();

    // The tool panel on its own (the sidebar scrolls it out of sight in a window this high).
    ImportUndoStore::save({ImportUndoItem{QUuid::createUuid(), QStringLiteral("Am Meer"), std::nullopt, std::nullopt}});
    ImportReport report;
    report.createdAt = QDateTime::currentDateTimeUtc();
    report.title = QStringLiteral("Textimport");
    ImportReportStore::save(report);
    window->controller().refreshImportUndoFlag();
    window->controller().refreshImportReportFlag();
    QVERIFY(window->sidebar()->toolPanel()->grab().save(screenshotPath(QStringLiteral("library-tools.png"))));

    // Writer mode: an editor-like pane takes the whole window.
    window->setDetailPaneFactory(WriterTestPane::factory(), true);
    window->controller().selectPoem(window->controller().rows().at(0).objectID);
    QVERIFY(WriterTestPane::last());
    WriterTestPane::last()->setWriterMode(true);
    QTest::qWait(500);
    // In writer mode the main toolbar must be hidden.
    QVERIFY(!window->mainToolBar()->isVisible());
    QVERIFY(window->grab().save(screenshotPath(QStringLiteral("library-writer.png"))));
    WriterTestPane::last()->setWriterMode(false);
    QTest::qWait(300);

    // The trash window, with poems and empty.
    window->setShowTrash(true);
    QVERIFY(window->trashView());
    window->trashView()->resize(760, 560);
    QTest::qWait(100);
    QVERIFY(window->trashView()->grab().save(screenshotPath(QStringLiteral("trash-window.png"))));
    // Emptying the trash lets the second picture show the empty trash view.
    window->trashView()->emptyTrash();
    QTest::qWait(100);
    QVERIFY(window->trashView()->grab().save(screenshotPath(QStringLiteral("trash-window-empty.png"))));
}

QTEST_MAIN(LibraryScreenshotsTest)
#include "tst_LibraryScreenshots.moc"
