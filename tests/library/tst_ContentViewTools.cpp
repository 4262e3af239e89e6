// The tool tiles of the library window (trash, backup, restore sheet, reader package, daily
// backup, CSV import, import flags) with panels answered by a test service.

#include "import_review/CSVImportAction.h"
#include "library/ContentViewFixture.h"
#include "support/BusyWorkerPool.h"
#include "support/RecordingWorkspace.h"

#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>

class ContentViewToolsTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls cleanup after every test function and after every data row, so whatever
    // resetContentViewState clears is cleared before the next row starts.
    void cleanup() { resetContentViewState(); }
    void toolPanelTiles();
    void trashWindowFromTheLibrary();
    void importFlags_data();
    void importFlags();
    void dailyBackupWhenTheWindowAppears();
    void laterResultOutlivesTheDailyBackup_data();
    void laterResultOutlivesTheDailyBackup();
    void newStatusIsScrolledIntoView();
    void statusOfALongImportStaysInView_data();
    void statusOfALongImportStaysInView();
    void backupAndReaderPackageThroughPanels();
    void restoreThroughTheSheet();
    void csvImportThroughTheTile();
    void csvImportHoldsTheWindowUntilItsSafetyBackupIsWritten();
    void cancelledCSVPanel();
    void panelsStartInTheDocumentsFolder_data();
    void panelsStartInTheDocumentsFolder();
    void unreadableCSVFileIsReportedAfterTheSafetyBackup();
    void failedSafetyBackupImportsNothing();
    void unreadableArchiveStopsTheSafetyBackup_data();
    void unreadableArchiveStopsTheSafetyBackup();

private:
    // One temporary folder lives as long as the test object, so the CSV and backup files that
    // tests write into it stay there for the tests that run after them; csvImportThroughTheTile
    // checks that the remembered CSV folder resolves to this folder.
    QTemporaryDir m_files;
};

// Checks the tool tiles in three states: their order and subtitles as the window opens, the two
// extra tiles once the undo and report stores hold data, and every tile disabled while a folder
// scan runs.
void ContentViewToolsTest::toolPanelTiles()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    ToolPanel* tools = window.sidebar()->toolPanel();
    // Joins title and subtitle per visible tile so one comparison covers both; "Papierkorb/1
    // gelöscht" means the window starts with one poem already in the trash.
    const auto shownTiles = [&] {
        QStringList out;
        for (const ToolTile* tile : tools->visibleTiles())
            out << tile->text() + QLatin1Char('/') + tile->subtitle();
        return out;
    };
    QCOMPARE(shownTiles(),
             (QStringList{"Import/CSV laden", "Ordner scan/DOCX/PDF zuordnen", "Bilder importieren/PNG/JPG zuordnen",
                          "Sicherung/Backup erstellen", "Reader-Paket/Für iPhone/iPad", "Wiederherstellen/Backup laden",
                          "Duplikate/Titel prüfen", "Statistik/Archiv auswerten", "Papierkorb/1 gelöscht"}));
    QCOMPARE(tools->tile(QStringLiteral("Papierkorb"))->symbolName(), QStringLiteral("trash"));

    // The undo list and the report are only re-read when the import review closes. Opening and
    // closing it therefore makes "Importbericht" and "Import rückgängig" appear in the second
    // list.
    ImportUndoStore::save({ImportUndoItem{QUuid::createUuid(), QStringLiteral("A"), std::nullopt, std::nullopt}});
    ImportReport report;
    report.createdAt = QDateTime::currentDateTimeUtc();
    ImportReportStore::save(report);
    window.controller().setShowImportReview(true);
    window.controller().setShowImportReview(false); // closing the review re-reads both
    QStringList titles;
    for (const ToolTile* tile : tools->visibleTiles())
        titles << tile->text();
    // Eleven tiles now: "Importbericht" sits after "Bilder importieren" and "Import rückgängig"
    // after "Wiederherstellen", so both flags move the tiles that follow them.
    QCOMPARE(titles,
             (QStringList{"Import", "Ordner scan", "Bilder importieren", "Importbericht", "Sicherung", "Reader-Paket",
                          "Wiederherstellen", "Import rückgängig", "Duplikate", "Statistik", "Papierkorb"}));

    // A running folder scan disables every tile.
    window.controller().setScanningFolder(true);
    for (const ToolTile* tile : tools->visibleTiles())
        QVERIFY(!tile->isEnabled());
    // A click on the disabled trash tile must open nothing. After the scan flag is cleared, the
    // same click opens the trash window.
    QTest::mouseClick(tools->tile(QStringLiteral("Papierkorb")), Qt::LeftButton);
    QVERIFY(!window.trashView());
    window.controller().setScanningFolder(false);
    QTest::mouseClick(tools->tile(QStringLiteral("Papierkorb")), Qt::LeftButton);
    QVERIFY(window.trashView() && window.trashView()->isVisible());
    // showTrash follows the trash window: it is set while the window is open and false again once
    // the window is closed.
    QVERIFY(window.showTrash());
    window.trashView()->close();
    QVERIFY(!window.showTrash());
}

// Moves poems to the trash from the card menu, then restores one and deletes one for good from the
// trash window, checking the counts in the tile, the sidebar and the controller after each step.
void ContentViewToolsTest::trashWindowFromTheLibrary()
{
    AnsweringPanelService& panels = AnsweringPanelService::install();
    ShownWindow shown;
    ContentView& window = *shown.window;
    ToolPanel* tools = window.sidebar()->toolPanel();

    // Context-menu action 1 moves each card to the trash. With the one poem already there, the
    // trash count goes from 1 to 3 and the library count falls to 3.
    triggerContextMenu(window, cardRow(window, QStringLiteral("Herbst")), 1);
    triggerContextMenu(window, cardRow(window, QStringLiteral("Winter")), 1);
    QCOMPARE(tools->tile(QStringLiteral("Papierkorb"))->subtitle(), QStringLiteral("3 gelöscht"));
    QCOMPARE(window.sidebar()->brandCountLabel()->text(), QStringLiteral("3 Gedichte"));

    QTest::mouseClick(tools->tile(QStringLiteral("Papierkorb")), Qt::LeftButton);
    TrashView* trash = window.trashView();
    QVERIFY(trash && trash->isVisible());
    // WindowModal blocks input to the library window and its parents only, not to other top-level
    // windows of the application.
    QCOMPARE(trash->windowModality(), Qt::WindowModal);
    QCOMPARE(trash->countLabel()->text(), QStringLiteral("3 gelöschte Gedichte"));
    // Newest deletion first: "Winter" went last.
    QCOMPARE(TrashView::displayTitle(*trash->poems().at(0)), QStringLiteral("Winter"));

    // Restoring the first row brings Winter back: the tile goes from 3 to 2 deleted and the
    // library from 3 to 4 poems.
    QTest::mouseClick(trash->rows().at(0)->findChild<QPushButton*>(QStringLiteral("restoreButton")), Qt::LeftButton);
    QCOMPARE(statusLine(window), QStringLiteral("Gedicht wiederhergestellt: Winter"));
    QVERIFY(cardTitles(window).contains(QStringLiteral("Winter")));
    QCOMPARE(tools->tile(QStringLiteral("Papierkorb"))->subtitle(), QStringLiteral("2 gelöscht"));
    QCOMPARE(window.sidebar()->brandCountLabel()->text(), QStringLiteral("4 Gedichte"));

    // answers queues the button the confirmation panel returns, so the permanent deletion goes
    // ahead. After Winter left the list, the first row is Herbst.
    panels.answers << QStringLiteral("Endgültig löschen");
    QTest::mouseClick(trash->rows().at(0)->findChild<QPushButton*>(QStringLiteral("deleteButton")), Qt::LeftButton);
    QCOMPARE(statusLine(window), QStringLiteral("Gedicht endgültig gelöscht: Herbst"));
    QCOMPARE(tools->tile(QStringLiteral("Papierkorb"))->subtitle(), QStringLiteral("1 gelöscht"));
    QCOMPARE(trash->rows().size(), 1);
    QCOMPARE(window.controller().trashCount(), 1);
}

// Each row writes raw undo and report files before the window opens, then says which of the two
// flags the window should read from them.
void ContentViewToolsTest::importFlags_data()
{
    QTest::addColumn<QByteArray>("undoFile");   // empty: no file
    QTest::addColumn<QByteArray>("reportFile"); // empty: no file
    QTest::addColumn<bool>("hasUndo");
    QTest::addColumn<bool>("hasReport");
    const QByteArray oneItem = R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"Abend"}])";
    const QByteArray report = R"({"createdAt":"2024-05-17T14:03:22Z","items":[],"summary":"1 Datei","title":"Textimport"})";
    // The rows cover a missing file, an empty JSON list and a cut-off JSON list, none of which
    // sets the undo flag, and a report whose createdAt is not ISO, which sets no report flag while
    // the undo file beside it is still read.
    QTest::newRow("no files") << QByteArray() << QByteArray() << false << false;
    QTest::newRow("empty undo list") << QByteArray("[]") << report << false << true;
    QTest::newRow("corrupt undo file") << QByteArray("[{") << QByteArray() << false << false;
    QTest::newRow("one undo item") << oneItem << QByteArray() << true << false;
    QTest::newRow("report date not ISO") << oneItem
                                         << QByteArray(R"({"createdAt":"17.05.2024","items":[],"summary":"","title":""})") << true
                                         << false;
}

void ContentViewToolsTest::importFlags()
{
    QFETCH(QByteArray, undoFile);
    QFETCH(QByteArray, reportFile);
    // Any file left by an earlier row is removed first, so an empty byte array really means no
    // file.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile::remove(path);
        if (!bytes.isEmpty())
            QVERIFY(TestFiles::write(path, bytes));
    };
    write(ImportUndoStore::fileURL(), undoFile);
    write(ImportReportStore::fileURL(), reportFile);

    // The flags are taken when the window is created, from the files written just above.
    ShownWindow shown;
    QTEST(shown.window->controller().hasPendingTextImportUndo(), "hasUndo");
    QTEST(shown.window->controller().hasImportReport(), "hasReport");

    // Opening the import review re-reads nothing; closing it does.
    ImportUndoStore::clear();
    QFile::remove(ImportReportStore::fileURL());
    shown.window->controller().setShowImportReview(true);
    QTEST(shown.window->controller().hasPendingTextImportUndo(), "hasUndo");
    // A poem saved while the review is open appears only after the review closes: the window's
    // five rows plus this one make 6, and both flags are now false from the emptied stores.
    shown.archive.addSaved({.title = QStringLiteral("Neu aus dem Import")});
    shown.window->controller().setShowImportReview(false);
    QVERIFY(!shown.window->controller().hasPendingTextImportUndo());
    QVERIFY(!shown.window->controller().hasImportReport());
    QCOMPARE(shown.window->controller().rows().size(), 6);
}

// With automaticDailyBackupEnabled, showing the window writes one daily safety file. That file is
// only written after the first frame has been painted.
void ContentViewToolsTest::dailyBackupWhenTheWindowAppears()
{
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Winter")});
    archive.addSaved({.title = QStringLiteral("Im Papierkorb"), .deletedAt = LibraryTestArchive::day(2)});
    UserDefaults::setValue(QStringLiteral("automaticDailyBackupEnabled"), true);

    // The window is painted first; the backup is written after that, off the window's thread.
    const auto window = archive.window();
    // -1 means no frame has been painted yet. Only the first framePainted stores a count, so later
    // frames can't overwrite the 0 that the check expects.
    qsizetype backupsAtFirstFrame = -1;
    connect(window->findChild<WindowFrameOverlay*>(), &WindowFrameOverlay::framePainted, this, [&] {
        if (backupsAtFirstFrame < 0)
            backupsAtFirstFrame = safetyBackups(QStringLiteral("daily")).size();
    });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_COMPARE(safetyBackups(QStringLiteral("daily")).size(), 1);
    QCOMPARE(backupsAtFirstFrame, 0);
    // "2 Gedichte" counts the trashed poem too, so the daily file holds trashed poems as well. The
    // status names the file's base name, as safetyBackups returns it.
    QTRY_COMPARE(statusLine(*window),
                 QStringLiteral("Automatische Tagessicherung erstellt: 2 Gedichte gespeichert. Datei: ")
                     + safetyBackups(QStringLiteral("daily")).first());
    // Once the status is shown, the running flag is off again and the reveal button is visible for
    // the new file.
    QVERIFY(!window->backupActions().isDailyBackupRunning());
    QVERIFY(window->sidebar()->revealButton()->isVisible());

    // A second window on the same day writes nothing and says nothing.
    const auto again = archive.window();
    bool painted = false;
    connect(again->findChild<WindowFrameOverlay*>(), &WindowFrameOverlay::framePainted, this, [&] { painted = true; });
    again->show();
    QTRY_VERIFY(painted);
    QCoreApplication::processEvents();
    QVERIFY(!again->backupActions().isDailyBackupRunning());
    QCOMPARE(safetyBackups(QStringLiteral("daily")).size(), 1);
    QCOMPARE(statusLine(*again), QString());
}

void ContentViewToolsTest::laterResultOutlivesTheDailyBackup_data()
{
    // action is the title of the tile clicked while the daily backup is still waiting for a
    // thread.
    QTest::addColumn<QString>("action");
    QTest::newRow("manual backup") << "Sicherung";
    QTest::newRow("CSV import") << "Import";
}

// The daily backup is still being written when the person starts a backup of their own or a
// CSV import: the later result stays in the status line, and "Im Dateimanager zeigen" keeps
// pointing at the file that result names. The daily backup still counts for the day. The CSV
// import's own safety backup is written on the worker pool as well: it waits for a free
// thread like the daily file, and the import follows it.
void ContentViewToolsTest::laterResultOutlivesTheDailyBackup()
{
    QFETCH(QString, action);
    // The recording workspace becomes the shared one, so the test can read from revealed which
    // paths the reveal button asked for.
    auto recording = std::make_unique<RecordingWorkspace>();
    RecordingWorkspace* workspace = recording.get();
    Workspace::setShared(std::move(recording));
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Winter")});
    UserDefaults::setValue(QStringLiteral("automaticDailyBackupEnabled"), true);
    AnsweringPanelService& panels = AnsweringPanelService::install();
    const QString backupPath = m_files.filePath(QStringLiteral("eigene.json"));
    const QString csvPath = m_files.filePath(QStringLiteral("neu.csv"));
    writeFile(csvPath, "Titel;Text\nAbendlied;Der Mond ist aufgegangen\n");
    // Only one path is queued: eigene.json for the backup's save panel, or neu.csv for the
    // import's open panel.
    panels.paths << (action == QLatin1String("Sicherung") ? backupPath : csvPath);

    // While busy holds the worker pool's threads, jobs sent to the pool wait. release frees them,
    // and the daily file is queued behind them.
    auto busy = std::make_unique<BusyWorkerPool>(); // the daily file waits for a free thread
    const auto window = archive.window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The daily backup counts as running while it is still queued, before any file exists.
    QTRY_VERIFY(window->backupActions().isDailyBackupRunning());

    clickTile(*window, action.toUtf8().constData());
    QString later;
    // The manual backup's status must appear while the pool is still blocked, so that backup
    // doesn't wait on the pool.
    if (action == QLatin1String("Sicherung")) {
        later = QStringLiteral("Sicherung erstellt: 1 Gedichte gespeichert. Datei: eigene.json");
        QTRY_COMPARE(statusLine(*window), later);
    } else {
        // After 100 ms there is still no pre-csv-import file and still only one poem. The import's
        // safety backup waits on the same blocked pool, and the import waits for it.
        QTest::qWait(100);
        QVERIFY(safetyBackups(QStringLiteral("pre-csv-import")).isEmpty());
        QCOMPARE(archive.context().count(Poem::fetchRequest()), 1); // nothing imported yet
        busy->release();
        QTRY_VERIFY(statusLine(*window).startsWith(QStringLiteral("CSV Import: 1 neu, 0 aktualisiert")));
        later = statusLine(*window);
    }

    // Once the pool is free, the daily job finishes and stores today's day string. There is still
    // one daily file, and after the pending events the status line still shows the later result.
    busy->release();
    QTRY_COMPARE(UserDefaults::string(QStringLiteral("lastAutomaticBackupDay")), BackupActions::automaticBackupDayString());
    QCOMPARE(safetyBackups(QStringLiteral("daily")).size(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(statusLine(*window), later);
    if (action == QLatin1String("Sicherung")) {
        QCOMPARE(window->controller().lastBackupURL(), std::optional<QString>(backupPath));
        QTest::mouseClick(window->sidebar()->revealButton(), Qt::LeftButton);
        QCOMPARE(workspace->revealed, QStringList{backupPath});
    } else {
        // The daily file when its result came before the import's, else none.
        const std::optional<QString> shown = window->controller().lastBackupURL();
        QVERIFY(!shown || QFileInfo(*shown).fileName() == safetyBackups(QStringLiteral("daily")).first());
        QCOMPARE(window->sidebar()->revealButton()->isVisible(), shown.has_value());
    }
}

// At 1100 x 800 the status section lies below the tools: every new status is scrolled into
// view, also after the person has scrolled the column back up.
// An import of many categories writes its status while the sidebar still gets its category
// buttons, which push the status section down: it is kept in view until all have come, unless
// the poet scrolls the column meanwhile, who then keeps the place scrolled to.
void ContentViewToolsTest::statusOfALongImportStaysInView_data()
{
    // stall blocks the window's thread for 1.5 s as the status first appears; poetScrolls turns
    // the wheel over the column at that same moment.
    QTest::addColumn<bool>("stall");
    QTest::addColumn<bool>("poetScrolls");
    QTest::newRow("followed") << false << false;
    QTest::newRow("followed on a slow machine") << true << false;
    QTest::newRow("poet scrolls") << false << true;
}

// The status of an import of 2,000 categories, written while their buttons still come: the
// column keeps it in view until the last buttons stand, however long they take, unless the poet
// scrolls the column meanwhile.
void ContentViewToolsTest::statusOfALongImportStaysInView()
{
    QFETCH(bool, stall);
    QFETCH(bool, poetScrolls);
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Winter"), .category = QStringLiteral("Natur")});
    const auto window = archive.window();
    window->resize(1100, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    LibrarySidebar* sidebar = window->sidebar();
    auto* scroll = sidebar->findChild<QScrollArea*>();
    QVERIFY(scroll);
    const QWidget* section = sidebar->statusSection();
    // The status counts as in view only if its whole rectangle, mapped into viewport coordinates,
    // lies inside the viewport; a section cut off at an edge counts as out of view.
    const auto statusInView = [&] {
        const QRect shown(section->mapTo(scroll->viewport(), QPoint(0, 0)), section->size());
        return section->isVisible() && scroll->viewport()->rect().contains(shown);
    };
    // Every button made, and the column laid out around them: the last one stands below the
    // one before it and above the status.
    const auto lastButtonsPlaced = [&](qsizetype buttons) {
        const QList<CategoryFilterButton*> made = sidebar->categoryButtons();
        if (made.size() != buttons)
            return false;
        const QWidget* content = scroll->widget();
        const int last = made.last()->mapTo(content, QPoint(0, 0)).y();
        return made.at(made.size() - 2)->mapTo(content, QPoint(0, 0)).y() < last
            && last + made.last()->height() <= section->mapTo(content, QPoint(0, 0)).y();
    };

    // Each of the 2,000 rows has its own category, "Thema 1" to "Thema 2000", so the import adds
    // 2,000 category buttons to the one for Natur.
    QByteArray csv("Titel;Kategorie\n");
    for (int i = 1; i <= 2000; ++i)
        csv += "Gedicht " + QByteArray::number(i) + ";Thema " + QByteArray::number(i) + "\n";
    const QString csvPath = m_files.filePath(QStringLiteral("viele.csv"));
    writeFile(csvPath, csv);
    AnsweringPanelService& panels = AnsweringPanelService::install();
    panels.paths << csvPath;
    // What comes meanwhile comes right when the status is shown, however fast the machine makes
    // the buttons: in the turn that shows it, after the column took the new state.
    qsizetype buttonsWhenShown = -1;
    int scrolledTo = -1;
    connect(&window->controller(), &LibraryController::stateChanged, window.get(), [&] {
        if (buttonsWhenShown >= 0 || !statusLine(*window).startsWith(QStringLiteral("CSV Import: 2000 neu")))
            return;
        buttonsWhenShown = sidebar->categoryButtons().size();
        // msleep blocks the window's thread inside the slot, so no timer, layout pass or paint can
        // run for those 1500 ms.
        if (stall) {
            // A busy machine: the window's thread gets no time for longer than a new status is
            // followed on its own while the column settles.
            QThread::msleep(1500);
        }
        if (poetScrolls) {
            // The wheel, turned up over the column.
            QWidget* viewport = scroll->viewport();
            const QPoint at = viewport->rect().center();
            // An angleDelta of (0, 600) is five wheel notches of 120 each; a positive y scrolls
            // up. scrolledTo keeps the bar value the wheel left.
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * 5), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            scrolledTo = scroll->verticalScrollBar()->value();
        }
    });
    clickTile(*window, "Import");
    QTRY_VERIFY(buttonsWhenShown >= 0);
    const qsizetype categories = window->controller().categoryFilters().size();
    // The test expects one button more than categoryFilters() returns. Fewer buttons when the
    // status was shown proves that the buttons kept coming after it.
    QVERIFY2(buttonsWhenShown < categories + 1, "the buttons were all made at once");
    // The long timeout leaves room for 2,000 buttons on a slow machine, since the check waits
    // until the last one is placed.
    QTRY_VERIFY_WITH_TIMEOUT(lastButtonsPlaced(categories + 1), 30000);
    if (poetScrolls) {
        // After one more event round the bar must stay where the wheel left it, even though the
        // layout grew meanwhile, and the status stays out of view.
        QCoreApplication::processEvents(); // whatever the layout asked for afterwards
        QCOMPARE(scroll->verticalScrollBar()->value(), scrolledTo);
        QVERIFY(!statusInView());
    } else {
        QTRY_VERIFY(statusInView());
    }
}

// At 1100 × 800 the column starts at the top with the status below the visible part. Both an
// import and a backup must scroll their new status into view.
void ContentViewToolsTest::newStatusIsScrolledIntoView()
{
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Winter"), .category = QStringLiteral("Natur")});
    archive.addSaved({.title = QStringLiteral("Sommer"), .category = QStringLiteral("Liebe")});
    const auto window = archive.window();
    window->resize(1100, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    LibrarySidebar* sidebar = window->sidebar();
    auto* scroll = sidebar->findChild<QScrollArea*>();
    QVERIFY(scroll);
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    const auto statusInView = [&] {
        const QWidget* section = sidebar->statusSection();
        const QRect shown(section->mapTo(scroll->viewport(), QPoint(0, 0)), section->size());
        return section->isVisible() && scroll->viewport()->rect().contains(shown);
    };

    const QString csvPath = m_files.filePath(QStringLiteral("drei.csv"));
    writeFile(csvPath, "Titel;Text\nAbendlied;Der Mond ist aufgegangen\n");
    AnsweringPanelService& panels = AnsweringPanelService::install();
    // The paths are taken in order: the CSV file for the import tile, then sichtbar.json for the
    // backup tile.
    panels.paths << csvPath << m_files.filePath(QStringLiteral("sichtbar.json"));
    clickTile(*window, "Import");
    QTRY_VERIFY(statusLine(*window).startsWith(QStringLiteral("CSV Import: 1 neu")));
    QTRY_VERIFY(statusInView());
    // A bar value above 0 proves that the status came into view by scrolling and wasn't visible
    // from the start.
    QVERIFY(scroll->verticalScrollBar()->value() > 0);

    // The column is scrolled back to the top by hand. The backup's new status, counting Winter,
    // Sommer and the imported Abendlied as 3, must bring it back into view.
    scroll->verticalScrollBar()->setValue(0);
    QVERIFY(!statusInView());
    clickTile(*window, "Sicherung");
    QTRY_COMPARE(statusLine(*window), QStringLiteral("Sicherung erstellt: 3 Gedichte gespeichert. Datei: sichtbar.json"));
    QTRY_VERIFY(statusInView());
}

void ContentViewToolsTest::backupAndReaderPackageThroughPanels()
{
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Winter")});
    archive.addSaved({.title = QStringLiteral("Weg"), .deletedAt = LibraryTestArchive::day(2)});
    const auto window = archive.shownWindow();
    AnsweringPanelService& panels = AnsweringPanelService::install();
    QTemporaryDir dir;

    // The answers are taken in order. nullopt cancels the first save panel, the next click saves
    // archiv.json, and the reader package gets the third path.
    panels.paths = {std::nullopt, dir.filePath(QStringLiteral("archiv.json")),
                    dir.filePath(QStringLiteral("leser.quillsteadreader"))};
    clickTile(*window, "Sicherung");
    QTRY_COMPARE(statusLine(*window), QStringLiteral("Backup abgebrochen."));
    QVERIFY(!window->sidebar()->revealButton()->isVisible());

    clickTile(*window, "Sicherung");
    // The backup counts 2 poems, including the trashed Weg, while the reader package below counts
    // 1, so the package leaves trashed poems out.
    QTRY_COMPARE(statusLine(*window), QStringLiteral("Sicherung erstellt: 2 Gedichte gespeichert. Datei: archiv.json"));
    QCOMPARE(window->controller().lastBackupURL(), dir.filePath(QStringLiteral("archiv.json")));
    QVERIFY(window->sidebar()->revealButton()->isVisible());

    clickTile(*window, "Reader-Paket");
    QTRY_COMPARE(statusLine(*window),
                 QStringLiteral("Reader-Paket erstellt: 1 Gedichte gespeichert. Datei: leser.quillsteadreader"));
    // panelTitles records every panel shown, including the one that was cancelled, so the backup
    // title appears twice.
    QCOMPARE(panels.panelTitles,
             (QStringList{"quillStead-Backup speichern", "quillStead-Backup speichern", "quillStead Reader-Paket speichern"}));
}

void ContentViewToolsTest::restoreThroughTheSheet()
{
    LibraryTestArchive archive;
    Poem* winter = archive.addSaved({.title = QStringLiteral("Winter")});
    QTemporaryDir dir;
    const QString backupPath = dir.filePath(QStringLiteral("alt.json"));
    {
        // A backup with one poem more than the archive.
        BackupExporter::Backup backup;
        backup.app = QStringLiteral("quillStead");
        backup.schemaVersion = 3;
        backup.exportedAt = LibraryTestArchive::base();
        BackupExporter::PoemBackup extra = BackupExporter::PoemBackup::from(*winter);
        extra.id = QUuid::createUuid();
        extra.title = QStringLiteral("Frühling");
        extra.titleNormalized = QStringLiteral("fruehling");
        backup.poems = {BackupExporter::PoemBackup::from(*winter), extra};
        backup.poemCount = 2;
        QFile file(backupPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(BackupCodec::encode(backup));
    }
    const QString brokenPath = dir.filePath(QStringLiteral("kaputt.json"));
    {
        QFile file(brokenPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A file that names only the app: reading it fails, and the status names the missing
        // exportedAt key.
        file.write("{\"app\":\"quillStead\"}");
    }
    const auto window = archive.shownWindow();
    // Winter is selected first so that the end of the test can check the restore clears the
    // selection.
    window->controller().selectPoem(winter->objectID());
    AnsweringPanelService& panels = AnsweringPanelService::install();

    // An unreadable backup: the reason in the status line, no sheet.
    panels.paths = {brokenPath, backupPath};
    clickTile(*window, "Wiederherstellen");
    QTRY_VERIFY(
        statusLine(*window).startsWith(QStringLiteral("Backup konnte nicht gelesen werden: Der Schlüssel „exportedAt“ fehlt")));
    // A backup that can't be read opens no sheet; only the status line reports it.
    QVERIFY(!window->findChild<BackupRestoreView*>());

    clickTile(*window, "Wiederherstellen");
    QTRY_VERIFY(window->findChild<BackupRestoreView*>());
    BackupRestoreView* sheet = window->findChild<BackupRestoreView*>();
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("fileName"))->toolTip(), QStringLiteral("alt.json"));
    // restorePreview holds the backup that was read while the sheet is open; once the restore is
    // done it is cleared.
    QVERIFY(window->backupActions().restorePreview());

    QTest::mouseClick(sheet->restoreMissingButton(), Qt::LeftButton);
    // "1 neu ergänzt, 0 aktualisiert": only Frühling is added. Before that, one pre-restore safety
    // copy is written, and its name begins the last part of the status.
    QTRY_VERIFY2(statusLine(*window).startsWith(QStringLiteral(
                     "Wiederherstellung abgeschlossen: 1 neu ergänzt, 0 aktualisiert. Sicherheitskopie: pre-restore-")),
                 qPrintable(statusLine(*window)));
    QCOMPARE(safetyBackups(QStringLiteral("pre-restore")).size(), 1);
    QVERIFY(!window->backupActions().restorePreview());
    QTRY_VERIFY(!window->findChild<BackupRestoreView*>());
    QVERIFY(!window->controller().selectedPoemObjectID());
    QVERIFY(rowTitles(*window).contains(QStringLiteral("Frühling")));
}

// "UEBER die Bruecke!" is counted as an update of the existing "Über die Brücke", despite the
// case, the umlaut spelling and the mark, and Abendlied as new. That gives 1 new, 1 updated and 2
// rows in all.
void ContentViewToolsTest::csvImportThroughTheTile()
{
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Über die Brücke"), .text = QStringLiteral("alt")});
    auto window = archive.shownWindow();

    const QString path = m_files.filePath(QStringLiteral("Gedichte März.csv"));
    writeFile(path, "Titel;Text;Kategorie\n\"UEBER die Bruecke!\";neu;Natur\nAbendlied;Der Mond ist aufgegangen;Natur\n");
    AnsweringPanelService& panels = AnsweringPanelService::install();
    panels.paths << path;

    ToolTile* tile = window->sidebar()->toolPanel()->tile(QStringLiteral("Import"));
    QVERIFY(tile && tile->isEnabled());
    QTest::mouseClick(tile, Qt::LeftButton);
    // The open panel is shown during the click itself, so its title is compared without waiting.
    QCOMPARE(panels.panelTitles, QStringList{QStringLiteral("CSV-Datei importieren")});
    QTRY_COMPARE(safetyBackups(QStringLiteral("pre-csv-import")).size(), 1);
    QTRY_VERIFY(statusLine(*window).startsWith(
        QStringLiteral(
            "CSV Import: 1 neu, 1 aktualisiert, 0 übersprungen. Zeilen: 2, Spalten: 3, Trennzeichen: ;. Sicherheitsbackup: ")
        + safetyBackups(QStringLiteral("pre-csv-import")).first() + QStringLiteral(". ")));
    QCOMPARE(window->controller().rows().size(), 2);
    // The folder of the chosen file is remembered for the next CSV panel, and resolvedFolder must
    // equal m_files' canonical path.
    QCOMPARE(AppPreferences::resolvedFolder(AppPreferences::FolderKind::csv), QFileInfo(m_files.path()).canonicalFilePath());
    // No unsaved changes remain, so the import saved what it wrote.
    QVERIFY(!archive.context().hasChanges());
}

// While a CSV import waits for its safety backup the status line says so and the window
// takes no input: keys typed then, Ctrl+N and a second import change nothing (they would be
// in neither the backup nor, once the import overwrote the poem, the archive). Afterwards
// the keyboard is back in the text.
void ContentViewToolsTest::csvImportHoldsTheWindowUntilItsSafetyBackupIsWritten()
{
    LibraryTestArchive archive;
    Poem* evening = archive.addSaved({.title = QStringLiteral("Abendlied"), .text = QStringLiteral("alt")});
    auto window = archive.shownWindow();
    window->controller().selectPoem(evening->objectID());
    QTRY_VERIFY(window->detailColumn()->pane());
    // The poem is put into edit mode and the editor must hold focus, so the test can later check
    // that focus comes back to it.
    window->detailColumn()->pane()->editText();
    auto* pane = qobject_cast<PoemDetailView*>(window->detailColumn()->pane());
    QVERIFY(pane && pane->isEditing());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pane->editor()));
    const QString path = m_files.filePath(QStringLiteral("abend.csv"));
    writeFile(path, "Titel;Kategorie\nAbendlied;Natur\n");

    // statuses.value(-1) on the empty list gives an empty string. An empty first status is
    // therefore not recorded, and a status that repeats the one before is skipped.
    QStringList statuses; // each status line the window was given, once
    connect(&window->controller(), &LibraryController::stateChanged, window.get(), [&] {
        const QString status = window->controller().scanStatus().value_or(QString());
        if (statuses.value(statuses.size() - 1) != status)
            statuses << status;
    });
    // With the pool held, the safety backup can't start, so the import stays in its waiting phase
    // while the keys, Ctrl+N and a second importCSV are sent.
    auto busy = std::make_unique<BusyWorkerPool>();
    window->csvImportAction().importCSV(path);
    QCOMPARE(statusLine(*window), QStringLiteral("Sicherheitsbackup wird erstellt…"));
    // The keys go to whichever widget has focus, or to the window when none has.
    QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    QTest::keyClicks(keys, QStringLiteral("xyz"));
    QTest::keyClick(keys, Qt::Key_N, Qt::ControlModifier);
    window->csvImportAction().importCSV(path);
    // The text is still "alt" and there is still one poem, so neither the typed keys, nor Ctrl+N,
    // nor the second import changed anything.
    QCOMPARE(evening->text(), QStringLiteral("alt"));
    QCOMPARE(archive.context().count(Poem::fetchRequest()), 1);

    // Destroying busy frees the pool's threads, and the waiting safety backup and then the import
    // run.
    busy.reset();
    QTRY_VERIFY2(statusLine(*window).startsWith(QStringLiteral("CSV Import: 0 neu, 1 aktualisiert")),
                 qPrintable(statusLine(*window)));
    // What the window says while the file is read in, after the backup.
    QCOMPARE(statuses.mid(0, 2),
             (QStringList{QStringLiteral("Sicherheitsbackup wird erstellt…"), QStringLiteral("CSV wird importiert…")}));
    // Three distinct statuses in all: the wait for the backup, the import, and its result.
    QCOMPARE(statuses.size(), 3);
    QCOMPARE(safetyBackups(QStringLiteral("pre-csv-import")).size(), 1);
    const BackupExporter::Backup backup = BackupCodec::readFile(ApplicationFolder::path() + QStringLiteral("/Safety Backups/")
                                                                + safetyBackups(QStringLiteral("pre-csv-import")).first());
    // The CSV sets only the category. The safety copy still shows no category, which proves it was
    // written before the update, while the text keeps "alt".
    QCOMPARE(backup.poems.size(), 1);
    QCOMPARE(backup.poems[0].category, std::nullopt);
    QCOMPARE(evening->category(), QStringLiteral("Natur"));
    QCOMPARE(evening->text(), QStringLiteral("alt"));
    QCOMPARE(archive.context().count(Poem::fetchRequest()), 1);
    // Afterwards the window takes input again, and focus returns to the editor it was taken from.
    QVERIFY(window->isEnabled());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pane->editor()));
}

void ContentViewToolsTest::cancelledCSVPanel()
{
    LibraryTestArchive archive;
    auto window = archive.shownWindow();
    // No path is queued, so the open panel is cancelled, and no safety backup may be written.
    AnsweringPanelService::install(); // no path prepared: the panel is cancelled
    window->openCSVPanel();
    QTRY_COMPARE(statusLine(*window), QStringLiteral("CSV-Auswahl abgebrochen."));
    QVERIFY(safetyBackups(QStringLiteral("pre-csv-import")).isEmpty());
}

void ContentViewToolsTest::panelsStartInTheDocumentsFolder_data()
{
    QTest::addColumn<bool>("hasDocuments");
    QTest::newRow("Documents folder") << true;
    QTest::newRow("no Documents folder: home") << false;
}

// With no folder remembered, every panel of the tools starts in the user's Documents folder,
// else in the home folder, never in the program's working folder.
void ContentViewToolsTest::panelsStartInTheDocumentsFolder()
{
    // HOME points at a fresh temporary folder. The scope guard restores the old value on every
    // exit, including a failed check that returns early.
    QFETCH(bool, hasDocuments);
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", oldHome); });
    const QString documents = QDir(home.path()).filePath(QStringLiteral("Documents"));
    if (hasDocuments)
        QVERIFY(QDir().mkpath(documents));
    // All four folder kinds are reset, so no panel can start in a remembered folder.
    for (const AppPreferences::FolderKind kind :
         {AppPreferences::FolderKind::backup, AppPreferences::FolderKind::csv, AppPreferences::FolderKind::documentImport,
          AppPreferences::FolderKind::exportFolder})
        AppPreferences::resetFolder(kind);
    ShownWindow shown;
    AnsweringPanelService& panels = AnsweringPanelService::install();
    // Each of the six tiles opens one panel, and each is cancelled because no path is queued.
    // Clearing the status afterwards keeps the next tile's "abgebrochen" check from passing on the
    // old text.
    for (const char* title : {"Import", "Ordner scan", "Bilder importieren", "Sicherung", "Reader-Paket", "Wiederherstellen"}) {
        clickTile(*shown.window, title);
        QTRY_VERIFY2(!shown.window->controller().isScanningFolder()
                         && statusLine(*shown.window).contains(QStringLiteral("abgebrochen")),
                     title);
        shown.window->controller().setScanStatus(std::nullopt);
    }
    // Six panels, each starting in HOME/Documents when that folder exists, else in HOME itself.
    QCOMPARE(panels.panelDirectories, QStringList(6, hasDocuments ? documents : home.path()));
}

void ContentViewToolsTest::unreadableCSVFileIsReportedAfterTheSafetyBackup()
{
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Winter")});
    auto window = archive.shownWindow();
    // The file doesn't exist. The safety backup is still written first, then the read error is
    // reported, and the one row stays.
    window->csvImportAction().importCSV(m_files.filePath(QStringLiteral("fehlt.csv")));
    QTRY_VERIFY2(statusLine(*window).startsWith(QStringLiteral("CSV Fehler: Datei konnte nicht gelesen werden")),
                 qPrintable(statusLine(*window)));
    QCOMPARE(safetyBackups(QStringLiteral("pre-csv-import")).size(), 1);
    QCOMPARE(window->controller().rows().size(), 1);
}

void ContentViewToolsTest::failedSafetyBackupImportsNothing()
{
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Winter")});
    auto window = archive.shownWindow();
    // A file stands where the safety backups' folder belongs.
    QVERIFY(QDir().mkpath(ApplicationFolder::path()));
    // A plain file takes the path of the safety-backup folder, so that folder can't be created and
    // the backup fails.
    writeFile(ApplicationFolder::path() + QStringLiteral("/Safety Backups"), "kein Ordner");

    const QString path = m_files.filePath(QStringLiteral("neu.csv"));
    writeFile(path, "Titel\nNeu\n");
    window->csvImportAction().importCSV(path);
    QTRY_VERIFY2(statusLine(*window).startsWith(QStringLiteral("CSV-Import abgebrochen: Sicherheitsbackup fehlgeschlagen (")),
                 qPrintable(statusLine(*window)));
    // The failed backup stops the import: the archive still holds one poem.
    QCOMPARE(archive.context().count(Poem::fetchRequest()), 1);
}

void ContentViewToolsTest::unreadableArchiveStopsTheSafetyBackup_data()
{
    // prefix is the name start of the operation's safety file; statusStart is where its status
    // line must begin.
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("statusStart");
    QTest::newRow("daily") << QStringLiteral("daily") << QStringLiteral("Automatische Tagessicherung fehlgeschlagen: ");
    QTest::newRow("csv import") << QStringLiteral("pre-csv-import")
                                << QStringLiteral("CSV-Import abgebrochen: Sicherheitsbackup fehlgeschlagen (");
    QTest::newRow("restore") << QStringLiteral("pre-restore")
                             << QStringLiteral("Wiederherstellung abgebrochen: Die Sicherheitskopie oder das "
                                               "Einspielen ist fehlgeschlagen (");
}

// A fetch that fails is never an empty archive: no empty safety backup is written, the
// operation stops and the status line says why.
void ContentViewToolsTest::unreadableArchiveStopsTheSafetyBackup()
{
    QFETCH(QString, prefix);
    QFETCH(QString, statusStart);
    LibraryTestArchive archive;
    Poem* winter = archive.addSaved({.title = QStringLiteral("Winter")});
    const bool daily = prefix == QStringLiteral("daily");
    // Only the daily row turns the daily backup on, so showing the window in the other rows starts
    // no backup of its own.
    UserDefaults::setValue(QStringLiteral("automaticDailyBackupEnabled"), daily);
    auto window = archive.window();
    // The other rows show the window while the archive can still be read. The daily row shows it
    // only after the table is renamed, because showing it starts the backup.
    if (!daily) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    const QString backupPath = m_files.filePath(QStringLiteral("alt.json"));
    // The restore row opens the sheet beforehand with a one-poem backup, so only the click on
    // "restore missing" meets the renamed table.
    if (prefix == QStringLiteral("pre-restore")) {
        BackupExporter::Backup backup;
        backup.app = QStringLiteral("quillStead");
        backup.schemaVersion = 3;
        backup.exportedAt = LibraryTestArchive::base();
        BackupExporter::PoemBackup extra = BackupExporter::PoemBackup::from(*winter);
        extra.id = QUuid::createUuid();
        extra.title = QStringLiteral("Frühling");
        backup.poems = {extra};
        backup.poemCount = 1;
        writeFile(backupPath, BackupCodec::encode(backup));
        window->backupActions().previewBackupRestore(backupPath);
        QVERIFY(window->findChild<BackupRestoreView*>());
    }
    const QString csvPath = m_files.filePath(QStringLiteral("neu.csv"));
    writeFile(csvPath, "Titel\nNeu\n");

    // Renaming the Poem table through a raw connection makes fetches fail while the store file
    // stays in place.
    RawConnection raw(archive.storePath());
    raw.exec(QStringLiteral("ALTER TABLE Poem RENAME TO PoemElsewhere"));
    if (daily) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The daily row waits for any status, which comes only after the first frame.
        QTRY_VERIFY(!statusLine(*window).isEmpty()); // after the first frame
    } else if (prefix == QStringLiteral("pre-csv-import")) {
        window->csvImportAction().importCSV(csvPath);
        QTRY_VERIFY(!window->csvImportAction().isImporting());
    } else {
        QTest::mouseClick(window->findChild<BackupRestoreView*>()->restoreMissingButton(), Qt::LeftButton);
        QTRY_VERIFY(!window->backupActions().isRestoring());
        // A failed restore leaves the preview set, and with it the sheet.
        QVERIFY(window->backupActions().restorePreview()); // the sheet stays open
    }
    const QString status = statusLine(*window);
    // Something must follow statusStart: at least two more characters, which carry the reason.
    QVERIFY2(status.startsWith(statusStart) && status.size() > statusStart.size() + 1, qPrintable(status));
    // No safety file with the prefix exists, and lastAutomaticBackupDay stays unset; in the daily
    // row that means the failed backup didn't count for the day.
    QVERIFY(safetyBackups(prefix).isEmpty());
    QVERIFY(!UserDefaults::string(QStringLiteral("lastAutomaticBackupDay")));

    // After the table is renamed back, only Winter is there, so neither "Neu" nor "Frühling"
    // reached the archive.
    raw.exec(QStringLiteral("ALTER TABLE PoemElsewhere RENAME TO Poem"));
    QCOMPARE(raw.rows(QStringLiteral("SELECT title FROM Poem")), QStringList{QStringLiteral("Winter")});
}

// The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(ContentViewToolsTest)
#include "tst_ContentViewTools.moc"
