/*
 * Tests the picture import that attaches a scanned folder's pictures to the poems their files were
 * assigned to. The tests expect a safety backup first, one progress line per assigned file, a
 * single save, an undo record of each touched poem's previous values, and a report. runImport
 * drives a run directly and gathers its signals into an Outcome. Further tests cover a refused
 * save, a damaged undo record, a folder that is gone, a report that cannot be written, and a
 * folder reached through a link. The last test goes through ImportReviewActions and the review
 * sheet while the worker pool is held.
 */
#include "app/PoemRichText.h"
#include "backup_export/BackupExporter.h"
#include "import/ImportReportStore.h"
#include "import/ImportUndoStore.h"
#include "import_review/ImageImportRun.h"
#include "import_review/ImportReviewActions.h"
#include "import_review/ImportReviewView.h"
#include "import_review/ReviewTestArchive.h"
#include "platform/Bookmark.h"
#include "support/BusyWorkerPool.h"
#include "support/TestFiles.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QWindow>
#include <QtTest>

namespace {

// Filled from the run's signals; progress stores "∅" for a cleared line, and finished turns true
// only once the finished signal has come.
struct Outcome {
    QStringList progress;
    QString status;
    QSet<QString> attached;
    bool finished = false;
};

// Runs the picture import over the assigned proposals and waits for its end.
// The folder's bookmark is made from `folder`, unless one is given.
Outcome runImport(ReviewTestArchive& archive, const QString& folder, const QList<ImportProposal>& proposals,
                  const QByteArray& bookmark = {})
{
    Outcome outcome;
    // Only proposals passing selectedProposals are handed over; when no bookmark can be made for
    // the folder, "nirgends" is passed, and the run cannot resolve it.
    auto* run = new ImageImportRun(archive.context, archive.poems(false), ImageImportRun::selectedProposals(proposals),
                                   !bookmark.isEmpty() ? bookmark : Bookmark::create(folder).value_or(QByteArray("nirgends")));
    QObject::connect(run, &ImageImportRun::progressChanged, run,
                     [&](const std::optional<QString>& text) { outcome.progress << text.value_or(QStringLiteral("∅")); });
    QObject::connect(run, &ImageImportRun::finished, run, [&](const QString& status, const QSet<QString>& attached) {
        outcome.status = status;
        outcome.attached = attached;
        outcome.finished = true;
    });
    run->start();
    // A run that never ends aborts the whole test program through qFatal instead of failing one
    // test.
    if (!QTest::qWaitFor([&] { return outcome.finished; }, 20000))
        qFatal("the picture import did not end");
    return outcome;
}

// Returns 0 without rich text and −1 when it cannot be decoded; otherwise it counts object
// replacement characters, the placeholder a QTextDocument gives each embedded image.
int pictureCount(const std::optional<QByteArray>& richText)
{
    if (!richText)
        return 0;
    const std::unique_ptr<QTextDocument> document = PoemRichText::decode(*richText);
    return document ? document->toPlainText().count(QChar(QChar::ObjectReplacementCharacter)) : -1;
}

QStringList safetyBackups()
{
    // File names only, no paths.
    return QDir(TestFiles::applicationFolder() + QStringLiteral("/Safety Backups")).entryList(QDir::Files);
}

QJsonArray backupPoems(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonArray();
    // An unreadable file gives an empty array; otherwise the "poems" array of the top-level
    // object.
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("poems")).toArray();
}

} // namespace

class ImageImportRunTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void attachesPicturesSavesOnceAndReports();
    void failedSaveGivesEverythingBack_data();
    void failedSaveGivesEverythingBack();
    void damagedUndoRecordIsMovedAsideOnce();
    void unresolvableFolderEndsBeforeAnything();
    void reportThatCannotBeStoredTakesTheEarlierOneAway();
    void gonePictureInAFolderReachedThroughALinkIsAReadError();
    void sheetStaysBusyWhileTheSafetyBackupIsWritten();
};

void ImageImportRunTest::init()
{
    // Runs before each test, so no earlier backup, undo record or report is left behind.
    QDir(TestFiles::applicationFolder()).removeRecursively();
}

void ImageImportRunTest::attachesPicturesSavesOnceAndReports()
{
    ReviewTestArchive archive;
    Poem* plain = archive.add(QStringLiteral("Abend"), QStringLiteral("Zeile eins"));
    Poem* rich = archive.add(QStringLiteral("Morgen"), QStringLiteral("Früh"));
    QTextDocument morning;
    morning.setPlainText(QStringLiteral("Früh"));
    rich->setRichTextData(PoemRichText::encode(morning));
    Poem* trashed = archive.add(QStringLiteral("Weg"), QStringLiteral("alt"), true);
    archive.context.save();
    // Kept to show that the trashed poem is not even touched.
    const std::optional<QDateTime> trashedChange = trashed->updatedAt();

    QTemporaryDir outside;
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("Bilder"));
    QVERIFY(writePicture(folder + QStringLiteral("/Abend 1.png")));
    // A nested JPEG in a wide size; its proposal names the path relative to the folder.
    QVERIFY(writePicture(folder + QStringLiteral("/Sub/Abend 2.jpg"), QSize(2000, 500), "JPG"));
    QVERIFY(writePicture(folder + QStringLiteral("/Morgen.png")));
    QVERIFY(writePicture(folder + QStringLiteral("/Weg.png")));
    // Named like a picture but not one, to draw the format reason.
    QVERIFY(TestFiles::write(folder + QStringLiteral("/Kaputt.png"), "kein Bild"));
    QVERIFY(TestFiles::write(folder + QStringLiteral("/Notiz.txt"), "Text"));
    QVERIFY(writePicture(outside.filePath(QStringLiteral("Fremd.png"))));
    // The link lies inside the folder but points at a file outside it.
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("Fremd.png")), folder + QStringLiteral("/Fremd.png")));
    // An earlier import's record is replaced, not extended.
    ImportUndoStore::save({ImportUndoItem{QUuid::createUuid(), QStringLiteral("Früher"), QStringLiteral("t"), std::nullopt}});

    // "Unzugeordnet.png" has no chosen poem and is not counted; the other seven are. "Weg.png"
    // points at the trashed poem and is counted in the progress but neither attached, failed nor
    // reported.
    const QList<ImportProposal> proposals{
        proposal(QStringLiteral("Abend 1.png"), 0.9, idString(plain)),
        proposal(QStringLiteral("Unzugeordnet.png")),
        proposal(QStringLiteral("Weg.png"), 0.9, idString(trashed)),
        proposal(QStringLiteral("Fremd.png"), 0.9, idString(plain)),
        proposal(QStringLiteral("Notiz.txt"), 0.9, idString(plain)),
        proposal(QStringLiteral("Kaputt.png"), 0.9, idString(rich)),
        proposal(QStringLiteral("Morgen.png"), 0.9, idString(rich)),
        proposal(QStringLiteral("Sub/Abend 2.jpg"), 0.9, idString(plain)),
    };
    const Outcome outcome = runImport(archive, folder, proposals);

    // The safety backup's line, one per assigned file, then none.
    QCOMPARE(outcome.progress,
             (QStringList{"Sicherheitsbackup wird erstellt…", "Bilder: 1/7", "Bilder: 2/7", "Bilder: 3/7", "Bilder: 4/7",
                          "Bilder: 5/7", "Bilder: 6/7", "Bilder: 7/7", "∅"}));
    QCOMPARE(safetyBackups().size(), 1);
    QVERIFY(safetyBackups().first().startsWith(QStringLiteral("pre-image-import")));
    // 3 + 3 = 6, the seven counted files less the one for the trashed poem.
    QCOMPARE(outcome.status,
             QStringLiteral("Bildimport: 3 angehängt, 3 fehlgeschlagen. Sicherheitsbackup: %1.").arg(safetyBackups().first()));
    QCOMPARE(outcome.attached, (QSet<QString>{"Abend 1.png", "Morgen.png", "Sub/Abend 2.jpg"}));

    // Saved once: both pictures in the first poem, after its text; nothing pending.
    QVERIFY(!archive.context.hasChanges());
    QCOMPARE(pictureCount(plain->richTextData()), 2);
    // The pictures come after the existing text, which is kept with a line break after it.
    QVERIFY(plain->text()->startsWith(QStringLiteral("Zeile eins\n")));
    QCOMPARE(pictureCount(rich->richTextData()), 1);
    QVERIFY(rich->text()->startsWith(QStringLiteral("Früh")));
    QCOMPARE(trashed->text(), std::optional<QString>(QStringLiteral("alt")));
    QCOMPARE(trashed->updatedAt(), trashedChange);

    // The record holds this run's poems once each, with their values from before.
    const QList<ImportUndoItem> record = ImportUndoStore::load();
    // Two poems are touched, in proposal order, and the earlier record "Früher" is gone.
    QCOMPARE(record.size(), 2);
    QCOMPARE(record[0].id, *plain->id());
    QCOMPARE(record[0].previousText, std::optional<QString>(QStringLiteral("Zeile eins")));
    // The plain poem had no rich text before, so none is recorded.
    QCOMPARE(record[0].previousRichTextData, std::nullopt);
    QCOMPARE(record[1].id, *rich->id());
    QCOMPARE(record[1].previousRichTextData, std::optional<QByteArray>(PoemRichText::encode(morning)));

    // The report: one item per checked file in file order, the reasons as a person reads them.
    const std::optional<ImportReport> report = ImportReportStore::load();
    QVERIFY(report);
    QCOMPARE(report->title, QStringLiteral("Letzter Bildimport"));
    QCOMPARE(report->summary, outcome.status);
    QCOMPARE(report->safetyBackupFileName, std::optional<QString>(safetyBackups().first()));
    QStringList lines;
    for (const ImportReport::Item& item : report->items)
        lines << item.fileName + QStringLiteral(" | ") + ImportReport::Item::rawValue(item.status) + QStringLiteral(" | ")
                + item.poemTitle + QStringLiteral(" | ") + item.reason;
    // Both the linked file outside the folder and the text file get the permission reason; the
    // broken PNG gets the format reason.
    const QString noPermission =
        QStringLiteral("Die Datei konnte nicht geöffnet werden, da du nicht die Berechtigung hast, sie anzusehen.");
    const QString corrupt = QStringLiteral("Die Datei konnte nicht geöffnet werden, da sie nicht das richtige Format hat.");
    // The items follow the proposal list's order and are not grouped by poem.
    QCOMPARE(lines,
             (QStringList{
                 "Abend 1.png | Übernommen | Abend | Bild angehängt",
                 "Fremd.png | Fehlgeschlagen | Abend | " + noPermission,
                 "Notiz.txt | Fehlgeschlagen | Abend | " + noPermission,
                 "Kaputt.png | Fehlgeschlagen | Morgen | " + corrupt,
                 "Morgen.png | Übernommen | Morgen | Bild angehängt",
                 "Sub/Abend 2.jpg | Übernommen | Abend | Bild angehängt",
             }));
}

void ImageImportRunTest::failedSaveGivesEverythingBack_data()
{
    QTest::addColumn<bool>("earlierRecord");
    QTest::newRow("earlier record") << true;
    QTest::newRow("no record") << false;
}

void ImageImportRunTest::failedSaveGivesEverythingBack()
{
    QFETCH(bool, earlierRecord);
    ReviewTestArchive archive;
    Poem* poem = archive.add(QStringLiteral("Abend"), QStringLiteral("Zeile"));
    Poem* edited = archive.add(QStringLiteral("Nacht"), QStringLiteral("gespeichert"));
    archive.context.save();
    const std::optional<QDateTime> changed = poem->updatedAt();
    // A change made in the editor and not saved yet stays pending after the failure.
    edited->setText(QStringLiteral("im Editor"));
    const QList<ImportUndoItem> earlier{
        ImportUndoItem{QUuid::createUuid(), QStringLiteral("Früher"), QStringLiteral("t"), QByteArray("r")}};
    if (earlierRecord)
        ImportUndoStore::save(earlier);

    QTemporaryDir folder;
    QVERIFY(writePicture(folder.filePath(QStringLiteral("a.png"))));
    QVERIFY(writePicture(folder.filePath(QStringLiteral("b.png"))));
    // Held for the whole run: the triggers last as long as this connection is kept.
    const std::unique_ptr<RawConnection> refusal = archive.refuseSaves();
    const Outcome outcome =
        runImport(archive, folder.path(),
                  {proposal(QStringLiteral("a.png"), 1, idString(poem)), proposal(QStringLiteral("b.png"), 1, idString(edited))});

    // The failure status carries the triggers' abort message.
    QVERIFY2(outcome.status.contains(QStringLiteral("voll")), qPrintable(outcome.status));
    QVERIFY(outcome.attached.isEmpty());
    QCOMPARE(poem->text(), std::optional<QString>(QStringLiteral("Zeile")));
    QCOMPARE(poem->richTextData(), std::nullopt);
    QCOMPARE(poem->updatedAt(), changed);
    // The rollback also restores the change time and leaves no pending change on the poem.
    QVERIFY(!poem->hasChanges());
    QCOMPARE(edited->text(), std::optional<QString>(QStringLiteral("im Editor")));
    QCOMPARE(edited->richTextData(), std::nullopt);
    // The editor's unsaved change is the only pending change left.
    QCOMPARE(archive.context.updatedObjects(), QList<Poem*>{edited});
    // The earlier record comes back unchanged; without one, the file holds an empty list instead
    // of being removed.
    QCOMPARE(ImportUndoStore::load(), earlierRecord ? earlier : QList<ImportUndoItem>());
    if (!earlierRecord)
        QCOMPARE(TestFiles::read(ImportUndoStore::fileURL()).trimmed(), QByteArray("[]"));
    // A failed run stores no report.
    QVERIFY(!ImportReportStore::load());
}

void ImageImportRunTest::damagedUndoRecordIsMovedAsideOnce()
{
    ReviewTestArchive archive;
    Poem* poem = archive.add(QStringLiteral("Abend"), QStringLiteral("Zeile"));
    archive.context.save();
    QTemporaryDir folder;
    QVERIFY(writePicture(folder.filePath(QStringLiteral("a.png"))));
    // Not valid JSON, so the undo record cannot be read.
    QVERIFY(TestFiles::write(ImportUndoStore::fileURL(), "{kaputt"));
    const QList<ImportProposal> proposals{proposal(QStringLiteral("a.png"), 1, idString(poem))};

    const Outcome first = runImport(archive, folder.path(), proposals);
    QVERIFY2(first.status.contains(QStringLiteral("beiseitegelegt")), qPrintable(first.status));
    // The first run stops before attaching anything and saves nothing.
    QCOMPARE(poem->text(), std::optional<QString>(QStringLiteral("Zeile")));
    QVERIFY(!archive.context.hasChanges());
    QVERIFY(!QFileInfo::exists(ImportUndoStore::fileURL()));
    const QStringList aside =
        QDir(TestFiles::applicationFolder()).entryList({QStringLiteral("last_text_import_undo.damaged-*.json")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    // The moved file keeps the damaged bytes as they were.
    QCOMPARE(TestFiles::read(TestFiles::applicationFolder() + QLatin1Char('/') + aside.first()), QByteArray("{kaputt"));

    // The next run is not blocked.
    const Outcome second = runImport(archive, folder.path(), proposals);
    QVERIFY2(second.status.startsWith(QStringLiteral("Bildimport: 1 angehängt, 0 fehlgeschlagen.")), qPrintable(second.status));
    // The new record holds the one poem of this run.
    QCOMPARE(ImportUndoStore::load().size(), 1);
}

void ImageImportRunTest::unresolvableFolderEndsBeforeAnything()
{
    ReviewTestArchive archive;
    Poem* poem = archive.add(QStringLiteral("Abend"), QStringLiteral("Zeile"));
    archive.context.save();
    // The folder does not exist, so its bookmark cannot be resolved, whether it was made or fell
    // back to "nirgends".
    const Outcome outcome =
        runImport(archive, QStringLiteral("/gibt/es/nicht"), {proposal(QStringLiteral("a.png"), 1, idString(poem))});
    QCOMPARE(outcome.status, QStringLiteral("Der gewählte Ordner ist nicht mehr vorhanden."));
    // Only the clearing line appears: no backup line and no file lines.
    QCOMPARE(outcome.progress, QStringList{"∅"});
    QVERIFY(safetyBackups().isEmpty());
    QVERIFY(!QFileInfo::exists(ImportUndoStore::fileURL()));
    QVERIFY(!ImportReportStore::load());
}

void ImageImportRunTest::reportThatCannotBeStoredTakesTheEarlierOneAway()
{
    ReviewTestArchive archive;
    Poem* poem = archive.add(QStringLiteral("Abend"), QStringLiteral("Zeile"));
    archive.context.save();
    QTemporaryDir folder;
    QVERIFY(writePicture(folder.filePath(QStringLiteral("a.png"))));

    // An earlier import's report, reached through a link to a file whose name leaves no room
    // for a temporary file beside it: it can be read, but not written over.
    ImportReport earlier;
    earlier.createdAt = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    earlier.title = QStringLiteral("Letzter Textimport");
    earlier.summary = QStringLiteral("Import fertig (1-Pass): 3 gesetzt.");
    ImportReportStore::save(earlier);
    const QTemporaryDir elsewhere;
    // 250 characters plus ".json" make a 255-character name, the usual limit for one name on
    // common file systems.
    const QString target = elsewhere.filePath(QString(250, QLatin1Char('b')) + QStringLiteral(".json"));
    QVERIFY(QFile::rename(ImportReportStore::fileURL(), target));
    // load follows the link, so the earlier report can still be read.
    QVERIFY(QFile::link(target, ImportReportStore::fileURL()));
    QCOMPARE(ImportReportStore::load()->summary, earlier.summary);

    const Outcome outcome = runImport(archive, folder.path(), {proposal(QStringLiteral("a.png"), 1, idString(poem))});
    QCOMPARE(outcome.status,
             QStringLiteral("Bildimport: 1 angehängt, 0 fehlgeschlagen. Sicherheitsbackup: %1. Der Importbericht "
                            "konnte nicht gespeichert werden.")
                 .arg(safetyBackups().first()));
    // The earlier report no longer passes for this import's; the pictures are saved.
    QVERIFY(!ImportReportStore::load());
    QCOMPARE(outcome.attached, QSet<QString>{QStringLiteral("a.png")});
    QCOMPARE(pictureCount(poem->richTextData()), 1);
    QVERIFY(!archive.context.hasChanges());
}

void ImageImportRunTest::gonePictureInAFolderReachedThroughALinkIsAReadError()
{
    ReviewTestArchive archive;
    Poem* poem = archive.add(QStringLiteral("Abend"), QStringLiteral("Zeile"));
    archive.context.save();
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("Bilder"));
    QVERIFY(writePicture(folder + QStringLiteral("/da.png")));
    const QString linked = root.filePath(QStringLiteral("Verweis"));
    QVERIFY(QFile::link(folder, linked));

    const Outcome outcome = runImport(
        archive, linked,
        {proposal(QStringLiteral("da.png"), 1, idString(poem)), proposal(QStringLiteral("Unter/weg.png"), 1, idString(poem))},
        linked.toUtf8());
    QVERIFY2(outcome.status.startsWith(QStringLiteral("Bildimport: 1 angehängt, 1 fehlgeschlagen.")), qPrintable(outcome.status));
    const std::optional<ImportReport> report = ImportReportStore::load();
    QCOMPARE(report->items.size(), 2);
    // Not read as lying outside the folder: it could not be read.
    QCOMPARE(report->items[1].reason,
             QStringLiteral("Die Datei konnte nicht geöffnet werden, da sie nicht das richtige Format hat."));
    QCOMPARE(pictureCount(poem->richTextData()), 1);
}

// The run is started from the review sheet of a picture scan, as the library window opens it.
// While the safety backup waits for the worker pool, the window goes on, the sheet says what
// happens and stays busy: it cannot be closed, and nothing is attached until the backup is on
// disk, which holds every poem as it was at the start.
void ImageImportRunTest::sheetStaysBusyWhileTheSafetyBackupIsWritten()
{
    ReviewTestArchive archive;
    Poem* abend = archive.add(QStringLiteral("Abend"), QStringLiteral("Abendtext"));
    Poem* morgen = archive.add(QStringLiteral("Morgen"), QStringLiteral("Morgentext"));
    Poem* untouched = archive.add(QStringLiteral("Unbeteiligt"), QStringLiteral("bleibt"));
    // The trashed poem is in the backup too, which therefore holds four poems.
    archive.add(QStringLiteral("Im Papierkorb"), QStringLiteral("weg"), true);
    archive.context.save();
    QTemporaryDir folder;
    QVERIFY(writePicture(folder.filePath(QStringLiteral("Abend.png"))));
    QVERIFY(writePicture(folder.filePath(QStringLiteral("Morgen.png"))));

    QWidget window;
    // Records each show/hide call of the review sheet.
    QList<bool> reviewShown;
    ImportReviewActions actions(&window, archive.context,
                                {.fetchAllPoems = [&](bool includeDeleted) { return archive.poems(includeDeleted); },
                                 .setScanStatus = [](const QString&) {},
                                 .setScanningFolder = [](bool) {},
                                 .setShowImportReview = [&](bool shown) { reviewShown << shown; },
                                 .refreshImportUndoFlag = [] {},
                                 .refreshImportReportFlag = [] {},
                                 .reloadRows = [] {}});
    window.resize(900, 700);
    window.show();
    QSignalSpy scanned(&actions, &ImportReviewActions::folderScanFinished);
    actions.startFolderScan(folder.path(), true);
    QVERIFY(scanned.wait(20000));
    const QPointer<ImportReviewView> sheet = actions.reviewSheet();
    QVERIFY(sheet);
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    // One proposal for each picture written above.
    QCOMPARE(sheet->state().proposals().size(), 2);

    // Every thread of the worker pool is held from the moment the sheet says the backup is
    // being written; each line the sheet shows is kept.
    std::unique_ptr<BusyWorkerPool> busy;
    QStringList shown;
    const QString backupLine = QStringLiteral("Sicherheitsbackup wird erstellt…");
    connect(&sheet->state(), &ImportReviewState::runStateChanged, sheet, [&] {
        const std::optional<QString> line = sheet->state().progressText();
        // Keeps a line only when it differs from the last one kept, so repeated state changes add
        // nothing.
        if (line && (shown.isEmpty() || shown.last() != *line))
            shown << *line;
        // The pool is held once, at the first appearance of the backup line.
        if (line == backupLine && !busy)
            busy = std::make_unique<BusyWorkerPool>();
    });

    // Not saved when the import starts: in the backup all the same.
    untouched->setTitle(QStringLiteral("Unbeteiligt, ungespeichert"));

    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    QTRY_VERIFY(busy);
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, &ticker, [&] { ++ticks; });
    // The timer keeps ticking only while the event loop runs, so five ticks show that the window
    // is not blocked while the backup waits.
    ticker.start(10);
    QTRY_VERIFY(ticks >= 5);

    // The sheet shows the backup's line and is busy as during the run.
    QVERIFY(sheet->progressLabel()->isVisible());
    QCOMPARE(sheet->progressLabel()->text(), backupLine);
    QVERIFY(sheet->isImporting());
    QVERIFY(actions.isImporting());
    QVERIFY(!sheet->startButton()->isEnabled());
    QVERIFY(!sheet->closeButton()->isEnabled());
    QDir().mkpath(QStringLiteral(QUILL_BUILD_DIR "/screenshots"));
    // The sheet in its waiting state is saved as a screenshot in the build folder.
    QVERIFY(sheet->grab().save(QStringLiteral(QUILL_BUILD_DIR "/screenshots/picture_import_safety_backup.png")));

    // Neither the keys, nor the window manager's close, nor a second start end or add to it.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTest::keyClick(sheet, Qt::Key_W, Qt::ControlModifier);
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    QCloseEvent close;
    QCoreApplication::sendEvent(sheet->windowHandle(), &close);
    // The close event is refused while the run lasts.
    QVERIFY(!close.isAccepted());
    QTest::keyClick(sheet, Qt::Key_Return);
    actions.runImageImport(sheet->state());
    QTest::qWait(100);
    QVERIFY(sheet && sheet->isVisible());
    QVERIFY(sheet->isImporting());
    QCOMPARE(sheet->progressLabel()->text(), backupLine);
    // The sheet was shown once and never hidden.
    QCOMPARE(reviewShown, QList<bool>{true});

    // Nothing is written or attached yet.
    QVERIFY2(safetyBackups().isEmpty(), qPrintable(safetyBackups().join(QLatin1Char(' '))));
    QCOMPARE(abend->text(), std::optional<QString>(QStringLiteral("Abendtext")));
    QCOMPARE(pictureCount(abend->richTextData()), 0);
    QCOMPARE(pictureCount(morgen->richTextData()), 0);
    QVERIFY(!QFileInfo::exists(ImportUndoStore::fileURL()));
    QVERIFY(!ImportReportStore::load());
    // Saved while the backup waits: written again with it before any picture is attached.
    untouched->setText(QStringLiteral("später"));
    archive.context.save();
    // What a backup written as the pictures come holds.
    const QString expectedPath = archive.dir.filePath(QStringLiteral("beim-beginn.json"));
    // A reference backup of all four poems as they stand now, for the file the run writes to be
    // compared against.
    QCOMPARE(BackupExporter::writeBackup(archive.poems(true), expectedPath), 4);

    // Frees the pool so the backup can be written and the run can go on.
    busy->release();
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->isImporting(), 20000);
    // The clearing at the end is not in the list, since an absent line is not recorded.
    QCOMPARE(shown, (QStringList{backupLine, "Bilder: 1/2", "Bilder: 2/2"}));
    QVERIFY(!sheet->progressLabel()->isVisible());
    // One file stays, the one named: the archive as the pictures came (the file of the pass it
    // overtook is gone).
    const QStringList files = safetyBackups();
    QCOMPARE(files.size(), 1);
    const QString status = sheet->statusLabel()->text();
    const QString named = files[0];
    QCOMPARE(status, QStringLiteral("Bildimport: 2 angehängt, 0 fehlgeschlagen. Sicherheitsbackup: %1.").arg(named));
    QCOMPARE(pictureCount(abend->richTextData()), 1);
    QCOMPARE(pictureCount(morgen->richTextData()), 1);
    QVERIFY(!archive.context.hasChanges());
    const QString backupFolder = TestFiles::applicationFolder() + QStringLiteral("/Safety Backups/");
    // The stored backup matches the reference written after the save during the wait.
    QCOMPARE(backupPoems(backupFolder + named), backupPoems(expectedPath));
    const QJsonArray backup = backupPoems(backupFolder + named);
    QCOMPARE(backup.size(), 4);
    QStringList texts;
    for (const QJsonValue& poem : backup)
        texts << poem.toObject().value(QStringLiteral("text")).toString();
    // The text saved during the wait is in the backup.
    QVERIFY2(texts.contains(QStringLiteral("später")), qPrintable(texts.join(u" | ")));

    // Once the run has ended, the window manager's close closes the sheet.
    QCloseEvent after;
    QCoreApplication::sendEvent(sheet->windowHandle(), &after);
    // The sheet is destroyed after it closes, which turns the QPointer null.
    QTRY_VERIFY(!sheet);
    // Closing the sheet reports it hidden to the window.
    QCOMPARE(reviewShown, (QList<bool>{true, false}));
}

QTEST_MAIN(ImageImportRunTest)
#include "tst_ImageImportRun.moc"
