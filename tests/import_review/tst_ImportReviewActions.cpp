#include "app/AppPreferences.h"
#include "app/PoemRichText.h"
#include "import/ImportReportStore.h"
#include "import/ImportUndoStore.h"
#include "import_review/ImportReportView.h"
#include "import_review/ImportReviewActions.h"
#include "import_review/ImportReviewView.h"
#include "import_review/ProposalListModel.h"
#include "import_review/ReviewTestArchive.h"
#include "platform/PanelService.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"
#include "support/UndoRecordOnDisk.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Set when this test program is started again as the program whose "Import rückgängig" is
// killed, as kill -9 would, or as its next start: the folder of the store and the program's
// data, and the step ("undo willSave", "undo didSave": killed at that signal of the undo's
// save; "start": settles as the library window does, says whether the undo is offered and
// then undoes).
const char killedUndoFolder[] = "QUILL_TEST_KILLED_UNDO_FOLDER";
const char killedUndoStep[] = "QUILL_TEST_KILLED_UNDO_STEP";

// Runs one step of a kill test in this child process and ends it with std::_Exit(0) after flushing
// stdout. That skips destructors and atexit handlers, while the parent still reads every printed
// line.
[[noreturn]] void runKilledUndoStep()
{
    const QString folder = qEnvironmentVariable(killedUndoFolder);
    // Set before QApplication and the store are created, so the data and config paths resolve
    // below the shared folder. Each of the three child processes then sees the same undo record
    // and preferences.
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + QStringLiteral("/config")));
    // Static because QApplication keeps references to argc and argv, which must stay valid while
    // it lives.
    static int argc = 1;
    static char name[] = "tst_ImportReviewActions";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    PersistenceController controller(folder + QStringLiteral("/store.sqlite"));
    ManagedObjectContext& context = controller.container().viewContext();
    // Ignores the include-deleted flag and always returns every poem of the context.
    const auto poems = [&context](bool) { return context.fetch(Poem::fetchRequest()); };
    QWidget window;
    QString status;
    // Only the status hook does anything here; the start step prints the last status it received.
    ImportReviewActions actions(&window, context,
                                {.fetchAllPoems = poems,
                                 .setScanStatus = [&status](const QString& s) { status = s; },
                                 .setScanningFolder = [](bool) {},
                                 .setShowImportReview = [](bool) {},
                                 .refreshImportUndoFlag = [] {},
                                 .refreshImportReportFlag = [] {},
                                 .reloadRows = [] {}});
    // The step text is split at spaces: "undo willSave" gives ["undo", "willSave"] and "setup"
    // gives ["setup"]. value(1) yields an empty string when there is no second word.
    const QStringList step = qEnvironmentVariable(killedUndoStep).split(QLatin1Char(' '));
    // Saves two poems whose text is "importiert" and a record naming "vorher" as their earlier
    // text. A finished undo therefore leaves both poems at "vorher".
    if (step.value(0) == u"setup") {
        QList<ImportUndoItem> record;
        for (const char* title : {"Abend", "Morgen"}) {
            Poem* poem = context.insertNewPoem();
            poem->setId(QUuid::createUuid());
            poem->setTitle(QString::fromUtf8(title));
            poem->setText(QStringLiteral("importiert"));
            record << ImportUndoItem{*poem->id(), poem->title().value_or(QString()), QStringLiteral("vorher"), std::nullopt};
        }
        context.save();
        ImportUndoStore::save(record);
    } else if (step.value(0) == u"undo") {
        // Sends SIGKILL to its own process only when the second word names this signal. SIGKILL
        // cannot be caught, so nothing after it runs and the parent sees a crash exit.
        const auto killAt = [&step](const char* signal) {
            if (step.value(1) == QLatin1String(signal))
                ::kill(::getpid(), SIGKILL);
        };
        // Both connections are made before the undo starts, so the kill lands inside the undo's
        // own save.
        QObject::connect(&context, &ManagedObjectContext::willSave, [&] { killAt("willSave"); });
        QObject::connect(&context, &ManagedObjectContext::didSave, [&] { killAt("didSave"); });
        actions.undoLastTextImport();
    } else {
        // What the library window does when it comes on screen, then the poet's undo.
        ImportUndoStore::removeLeftovers();
        // Settling runs in the same order as in the library window, before the program asks
        // whether an undo is offered.
        ImportUndoStore::settleInterruptedImport(context);
        ImportUndoStore::settleInterruptedUndo(context);
        // Line one is "offered 1" or "offered 0" and line two is the undo's status. The parent
        // splits the output at the newline and compares both lines.
        std::printf("offered %d\n", ImportUndoStore::hasRecord() ? 1 : 0);
        actions.undoLastTextImport();
        std::printf("%s\n", status.toUtf8().constData());
    }
    std::fflush(stdout);
    std::_Exit(0);
}

// Runs one step in a program of its own; its output.
QString runKilledUndoStep(const QString& folder, const QString& step, bool killed = false)
{
    // Starts this test executable again with the folder and step in its environment, where
    // initMain picks them up. Returns "did not end" after 60 seconds, "<step> ended killed" or
    // "<step> ended normally" when the exit differs from the expected one, and otherwise the
    // trimmed output. For example, setup prints nothing, so a normal setup yields an empty string.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(killedUndoFolder), folder);
    environment.insert(QString::fromLatin1(killedUndoStep), step);
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(), {});
    if (!process.waitForFinished(60000))
        return QStringLiteral("did not end");
    // A process ended by SIGKILL reports CrashExit, so this is true exactly for the killed undo
    // step.
    const bool wasKilled = process.exitStatus() == QProcess::CrashExit;
    if (wasKilled != killed)
        return QStringLiteral("%1 ended %2").arg(step, wasKilled ? QStringLiteral("killed") : QStringLiteral("normally"));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Records every open panel it is asked for and answers with answer, where nullopt stands for a
// cancelled choice. Save panels always come back cancelled, and alerts return a default result.
class ScriptedPanels final : public PanelService {
public:
    std::optional<QString> answer;
    QList<OpenPanel> openPanels;
    void runOpenPanel(QWidget*, const OpenPanel& panel, PathCompletion completion) override
    {
        openPanels.append(panel);
        completion(answer);
    }
    void runSavePanel(QWidget*, const SavePanel&, PathCompletion completion) override { completion(std::nullopt); }
    AlertResult runAlert(QWidget*, const Alert&) override { return {}; }
};

// The library window's side of the hooks.
struct Window {
    // Members are initialized in declaration order, so archive and widget already exist when
    // actions is built from them below. hooks() captures this for the same reason.
    ReviewTestArchive archive;
    QWidget widget;
    QStringList statuses;
    QList<bool> scanning;
    QList<bool> reviewShown;
    // Both flags stay nullopt until their refresh hook runs, so a test can tell "never refreshed"
    // apart from a refreshed false.
    std::optional<bool> hasUndo;
    std::optional<bool> hasReport;
    int reloads = 0;
    ImportReviewActions actions{&widget, archive.context, hooks()};

    // Each hook only records what it received, apart from the two refresh hooks. Those read the
    // stores' current state at the moment the actions call them.
    ImportReviewActions::Hooks hooks()
    {
        return {.fetchAllPoems = [this](bool includeDeleted) { return archive.poems(includeDeleted); },
                .setScanStatus = [this](const QString& status) { statuses << status; },
                .setScanningFolder = [this](bool on) { scanning << on; },
                .setShowImportReview = [this](bool shown) { reviewShown << shown; },
                .refreshImportUndoFlag = [this] { hasUndo = ImportUndoStore::hasRecord(); },
                .refreshImportReportFlag = [this] { hasReport = ImportReportStore::hasReport(); },
                .reloadRows = [this] { ++reloads; }};
    }

    void scan(const QString& folder, bool imagesOnly)
    {
        // The spy is created before the scan starts, so a finish signalled while startFolderScan
        // is still running is not missed. The scan gets up to 20 seconds to finish.
        QSignalSpy finished(&actions, &ImportReviewActions::folderScanFinished);
        actions.startFolderScan(folder, imagesOnly);
        QVERIFY(finished.wait(20000));
    }
};

// Relative paths in proposal order, so a QCOMPARE checks both which files were proposed and their
// order.
QStringList paths(const QList<ImportProposal>& proposals)
{
    QStringList list;
    for (const ImportProposal& p : proposals)
        list << p.relativePath();
    return list;
}

// Makes the file impossible to delete; false when this machine cannot.
bool makeUndeletable(const QString& path)
{
    // First tries the immutable attribute, which needs privileges. Failing that, it removes write
    // permission from the containing folder, which stops entries in it from being removed. A
    // process that can still write there gets false.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0)
        return true;
    QFile::setPermissions(QFileInfo(path).absolutePath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return !QFileInfo(QFileInfo(path).absolutePath()).isWritable();
}

void makeDeletable(const QString& path)
{
    // Undoes both ways regardless of which one worked; a failing chattr is ignored.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    QFile::setPermissions(QFileInfo(path).absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

class ImportReviewActionsTest : public QObject {
    Q_OBJECT

public:
    // QTEST_MAIN calls this before creating the application. A child started for a kill test never
    // returns from it, so the test runner runs only in the parent.
    static void initMain()
    {
        if (qEnvironmentVariableIsSet(killedUndoFolder))
            runKilledUndoStep();
    }

private slots:
    void init();
    void textScanThroughALinkedFolderOpensTheReview();
    void pictureScanOpensAllProposals();
    void folderPanelRemembersTheChosenFolder();
    void unreachableFolderEndsTheScan();
    void pictureRunFromTheSheetAndItsUndo();
    void undoRestoresTrashedPoemsAndEarliestTexts();
    void undoWithoutRecord_data();
    void undoWithoutRecord();
    void failedUndoSaveLeavesNothingPending();
    void undoneRecordThatCannotBeDeletedIsNeverOfferedAgain();
    void undoKilledOnceItsSaveCommittedIsNotOfferedAgain();
    void undoWhoseMarkCannotBeWrittenChangesNothing();
    void killedUndoIsDoneOrOfferedAfterTheStart_data();
    void killedUndoIsDoneOrOfferedAfterTheStart();
    void reportOpensOrSaysWhy();
};

void ImportReviewActionsTest::init()
{
    // Runs before every test function, so each test starts without an undo record, report or
    // remembered folder.
    QDir(TestFiles::applicationFolder()).removeRecursively();
}

// Of the files placed in the folder, only two are expected as proposals: the .docx and the .PDF in
// a subfolder. The extension match ignores case. The hidden file, the file in a hidden folder, the
// picture and the link to a file outside are left out.
void ImportReviewActionsTest::textScanThroughALinkedFolderOpensTheReview()
{
    Window window;
    Poem* abend = window.archive.add(QStringLiteral("Abend am Meer"));
    window.archive.add(QStringLiteral("Morgenlied"));
    // A second poem with the same title but no id; the expected match is still the first poem,
    // which has one.
    Poem* noId = window.archive.add(QStringLiteral("Abend am Meer"));
    noId->setId(std::nullopt);
    window.archive.add(QStringLiteral("Nachtstück"), std::nullopt, true);
    window.archive.context.save();

    QTemporaryDir root;
    QTemporaryDir outside;
    const QString folder = root.filePath(QStringLiteral("Gedichte"));
    QVERIFY(TestFiles::write(folder + QStringLiteral("/Abend am Meer.docx"), "x"));
    QVERIFY(TestFiles::write(folder + QStringLiteral("/Entwürfe/Morgenlied.PDF"), "x"));
    QVERIFY(TestFiles::write(folder + QStringLiteral("/.Abend.docx"), "x"));
    QVERIFY(TestFiles::write(folder + QStringLiteral("/.Versteckt/Nachtstück.docx"), "x"));
    QVERIFY(TestFiles::write(folder + QStringLiteral("/Bild.png"), "x"));
    QVERIFY(TestFiles::write(outside.filePath(QStringLiteral("Fremd.docx")), "x"));
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("Fremd.docx")), folder + QStringLiteral("/Fremd.docx")));
    // The folder is chosen through a link to it.
    const QString linked = root.filePath(QStringLiteral("Verknüpfung"));
    QVERIFY(QFile::link(folder, linked));

    window.scan(linked, false);
    QCOMPARE(window.scanning, (QList<bool>{true, false}));
    // Six statuses: three fixed progress steps, then the scan timing, the mapping timing and the
    // final summary checked below.
    QCOMPARE(window.statuses.size(), 6);
    QCOMPARE(window.statuses.mid(0, 3), (QStringList{"Ordner wird gescannt…", "Snapshot der Gedichte…", "Dateien sammeln…"}));
    // One or more digits, a dot or comma, exactly two decimals and "s", such as "0.04s" or
    // "0,04s". Either decimal separator is accepted.
    const QString seconds = QStringLiteral("\\d+[.,]\\d\\ds");
    QVERIFY2(QRegularExpression(QStringLiteral("^Dateien: 2 \\| Scan-Time: %1 \\| Mapping…$").arg(seconds))
                 .match(window.statuses[3])
                 .hasMatch(),
             qPrintable(window.statuses[3]));
    QVERIFY2(QRegularExpression(QStringLiteral("^Dateien: 2 \\| Scan: %1 \\| Map: %1 \\| Matching…$").arg(seconds))
                 .match(window.statuses[4])
                 .hasMatch(),
             qPrintable(window.statuses[4]));
    QVERIFY2(QRegularExpression(QStringLiteral("^Scan: 2 \\| Proposals: 2 \\| Scan %1 \\| Map %1 \\| Match %1$").arg(seconds))
                 .match(window.statuses[5])
                 .hasMatch(),
             qPrintable(window.statuses[5]));

    // Relative paths below the folder, whichever way it was reached.
    QCOMPARE(paths(window.actions.proposals()), (QStringList{"Abend am Meer.docx", "Entwürfe/Morgenlied.PDF"}));
    // The scan proposes the poem with the same title for the first file.
    QCOMPARE(window.actions.proposals()[0].chosenPoemObjectURI(), std::optional<QString>(idString(abend)));
    QCOMPARE(window.actions.scannedFilesCount(), 2);
    QCOMPARE(window.reviewShown.last(), true);

    ImportReviewView* review = window.actions.reviewSheet();
    QVERIFY(review && review->isVisible());
    QVERIFY(!review->state().imagesOnly());
    QCOMPARE(review->state().filter(), ImportReviewView::ProposalFilter::needsMatch);
    QCOMPARE(review->headerCountLabel()->text(), QStringLiteral("Scan: 2 | Vorschläge: 2"));
    // Of the four poems the trashed one is left out, so the one without an id still counts.
    QCOMPARE(review->state().poems().size(), 3); // outside the trash only
    QTest::mouseClick(review->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!window.actions.reviewSheet());
    QCOMPARE(window.reviewShown.last(), false);
}

// A picture scan proposes the .png and the subfolder's upper-case .JPEG, and skips the .docx. The
// review opens with every proposal shown instead of only those that still need a match.
void ImportReviewActionsTest::pictureScanOpensAllProposals()
{
    Window window;
    window.archive.add(QStringLiteral("Abend"));
    window.archive.context.save();
    QTemporaryDir folder;
    QVERIFY(writePicture(folder.filePath(QStringLiteral("b/Abend.JPEG"))));
    QVERIFY(writePicture(folder.filePath(QStringLiteral("Abend.png"))));
    QVERIFY(TestFiles::write(folder.filePath(QStringLiteral("Abend.docx")), "x"));

    window.scan(folder.path(), true);
    QVERIFY(window.actions.isImageImport());
    QCOMPARE(paths(window.actions.proposals()), (QStringList{"Abend.png", "b/Abend.JPEG"}));
    ImportReviewView* review = window.actions.reviewSheet();
    QVERIFY(review && review->state().imagesOnly());
    QCOMPARE(review->state().filter(), ImportReviewView::ProposalFilter::all);
    QCOMPARE(review->proposalModel()->rowCount(), 2);
}

void ImportReviewActionsTest::folderPanelRemembersTheChosenFolder()
{
    // The scripted service is handed over to PanelService, and scripted stays a reference to it so
    // the test can set its answer and read its panels.
    auto panels = std::make_unique<ScriptedPanels>();
    ScriptedPanels& scripted = *panels;
    PanelService::setShared(std::move(panels));
    Window window;

    // With no answer set the choice comes back cancelled. The status says so and no scan starts,
    // so scanning stays empty.
    window.actions.openFolderScanPanel(true);
    QTRY_COMPARE(window.statuses, QStringList{"Ordner-Auswahl abgebrochen."});
    QCOMPARE(scripted.openPanels.last().title, QStringLiteral("Ordner für Bildimport auswählen"));
    QVERIFY(scripted.openPanels.last().chooseDirectories);
    QVERIFY(window.scanning.isEmpty());

    QTemporaryDir folder;
    scripted.answer = folder.path();
    QSignalSpy finished(&window.actions, &ImportReviewActions::folderScanFinished);
    window.actions.openFolderScanPanel(false);
    QVERIFY(finished.wait(20000));
    QCOMPARE(scripted.openPanels.last().title, QStringLiteral("Ordner für Textimport auswählen"));
    // The chosen text folder is remembered in its canonical form, compared here against the
    // resolved path of the temporary folder.
    QCOMPARE(AppPreferences::resolvedFolder(AppPreferences::FolderKind::documentImport),
             std::optional<QString>(QFileInfo(folder.path()).canonicalFilePath()));
    QVERIFY(!window.actions.isImageImport());
    // An empty folder still opens the (empty) review.
    QVERIFY(window.statuses.last().startsWith(QStringLiteral("Scan: 0 | Proposals: 0 |")));
    QVERIFY(window.actions.reviewSheet());

    window.actions.openFolderScanPanel(true);
    // The picture panel opens at the folder that was chosen for the text import.
    QCOMPARE(scripted.openPanels.last().directory, QFileInfo(folder.path()).canonicalFilePath());
}

void ImportReviewActionsTest::unreachableFolderEndsTheScan()
{
    Window window;
    // A folder that does not exist still switches scanning on and back off, ends with a failure
    // status and opens no review.
    window.scan(QStringLiteral("/gibt/es/nicht"), false);
    QCOMPARE(window.scanning, (QList<bool>{true, false}));
    QVERIFY2(window.statuses.last().startsWith(QStringLiteral("Ordner-Bookmark fehlgeschlagen: ")),
             qPrintable(window.statuses.last()));
    QVERIFY(!window.actions.reviewSheet());
}

void ImportReviewActionsTest::pictureRunFromTheSheetAndItsUndo()
{
    Window window;
    Poem* abend = window.archive.add(QStringLiteral("Abend"), QStringLiteral("Abendtext"));
    Poem* morgen = window.archive.add(QStringLiteral("Morgen"), QStringLiteral("Morgentext"));
    window.archive.context.save();
    QTemporaryDir folder;
    QVERIFY(writePicture(folder.filePath(QStringLiteral("Abend.png"))));
    QVERIFY(writePicture(folder.filePath(QStringLiteral("Morgen.png"))));
    window.scan(folder.path(), true);
    ImportReviewView* review = window.actions.reviewSheet();
    QVERIFY(review);
    review->show();
    QVERIFY(QTest::qWaitForWindowExposed(review));
    QCOMPARE(review->state().proposals()[0].chosenPoemObjectURI(), std::optional<QString>(idString(abend)));
    QCOMPARE(review->state().proposals()[1].chosenPoemObjectURI(), std::optional<QString>(idString(morgen)));

    // The click starts the picture run, and both the sheet and the actions report it as importing
    // until it ends.
    QTest::mouseClick(review->startButton(), Qt::LeftButton);
    QVERIFY(review->isImporting());
    QVERIFY(window.actions.isImporting());
    // A second start beside the first does nothing.
    window.actions.runImageImport(review->state());
    QTRY_VERIFY_WITH_TIMEOUT(!review->isImporting(), 20000);
    QVERIFY2(review->statusLabel()->text().startsWith(QStringLiteral("Bildimport: 2 angehängt, 0 fehlgeschlagen.")),
             qPrintable(review->statusLabel()->text()));
    QVERIFY(review->statusLabel()->isVisible());
    // The attached files are unassigned now.
    QCOMPARE(review->state().filteredProposalIndices().size(), 2);
    review->state().setFilter(ImportReviewView::ProposalFilter::needsMatch);
    QCOMPARE(review->proposalModel()->rowCount(), 2);
    // The picture is attached after the poem's earlier text, following a newline.
    QVERIFY(abend->text()->startsWith(QStringLiteral("Abendtext\n")));

    // Closing the sheet after the run.
    QTest::mouseClick(review->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!window.actions.reviewSheet());
    QCOMPARE(window.reviewShown.last(), false);
    QVERIFY(ImportUndoStore::hasRecord());
    QVERIFY(ImportReportStore::hasReport());

    // Restores both texts, drops the rich text the run added, reloads the rows once and removes
    // the record file. A second undo then finds nothing.
    window.actions.undoLastTextImport();
    QCOMPARE(window.statuses.last(), QStringLiteral("Letzter Import rückgängig gemacht: 2 Gedichte wiederhergestellt."));
    QCOMPARE(abend->text(), std::optional<QString>(QStringLiteral("Abendtext")));
    QCOMPARE(abend->richTextData(), std::nullopt);
    QCOMPARE(morgen->text(), std::optional<QString>(QStringLiteral("Morgentext")));
    QVERIFY(!window.archive.context.hasChanges());
    QCOMPARE(window.hasUndo, std::optional<bool>(false));
    QCOMPARE(window.reloads, 1);
    QVERIFY(!QFileInfo::exists(ImportUndoStore::fileURL()));

    window.actions.undoLastTextImport();
    QCOMPARE(window.statuses.last(), QStringLiteral("Kein Import zum Rückgängigmachen vorhanden."));
}

// Only the first item recorded for a poem counts, and it applies only where the poem's text or
// rich text now differs from it. "Zweimal" goes back to "vor allem" without rich text. The trashed
// poem gets its text and rich text back but stays in the trash. "Nur Format" loses its rich text.
// The unknown id is skipped. "Unverändert" and "Leer" already match their first items, so they
// stay as they are with unchanged timestamps, and the count is 3.
void ImportReviewActionsTest::undoRestoresTrashedPoemsAndEarliestTexts()
{
    Window window;
    Poem* trashed = window.archive.add(QStringLiteral("Papierkorb"), QStringLiteral("neu"), true);
    Poem* twice = window.archive.add(QStringLiteral("Zweimal"), QStringLiteral("nach beiden Importen"));
    twice->setRichTextData(QByteArray("{\\rtf1 neu}"));
    // Their batch was never saved: the program ended after the record was written.
    Poem* unchanged = window.archive.add(QStringLiteral("Unverändert"), QStringLiteral("wie vorher"));
    unchanged->setRichTextData(QByteArray("{\\rtf1 wie vorher}"));
    Poem* unchangedEmpty = window.archive.add(QStringLiteral("Leer"));
    // Equal text, other rich text: restored.
    Poem* richOnly = window.archive.add(QStringLiteral("Nur Format"), QStringLiteral("gleich"));
    richOnly->setRichTextData(QByteArray("{\\rtf1 importiert}"));
    window.archive.context.save();
    const std::optional<QDateTime> unchangedStamp = unchanged->updatedAt();
    ImportUndoStore::save({
        ImportUndoItem{*twice->id(), QStringLiteral("Zweimal"), QStringLiteral("vor allem"), std::nullopt},
        ImportUndoItem{*trashed->id(), QStringLiteral("Papierkorb"), QStringLiteral("alt"), QByteArray("{\\rtf1 alt}")},
        ImportUndoItem{*twice->id(), QStringLiteral("Zweimal"), QStringLiteral("dazwischen"), QByteArray("{\\rtf1 x}")},
        ImportUndoItem{QUuid::createUuid(), QStringLiteral("Gelöscht"), QStringLiteral("weg"), std::nullopt},
        ImportUndoItem{*unchanged->id(), QStringLiteral("Unverändert"), QStringLiteral("wie vorher"),
                       QByteArray("{\\rtf1 wie vorher}")},
        ImportUndoItem{*unchangedEmpty->id(), QStringLiteral("Leer"), std::nullopt, std::nullopt},
        ImportUndoItem{*richOnly->id(), QStringLiteral("Nur Format"), QStringLiteral("gleich"), std::nullopt},
        // A later item of a poem left as it is changes nothing either.
        ImportUndoItem{*unchanged->id(), QStringLiteral("Unverändert"), QStringLiteral("später"), std::nullopt},
    });

    window.actions.undoLastTextImport();
    QCOMPARE(window.statuses.last(), QStringLiteral("Letzter Import rückgängig gemacht: 3 Gedichte wiederhergestellt."));
    QCOMPARE(unchanged->text(), std::optional<QString>(QStringLiteral("wie vorher")));
    QCOMPARE(unchanged->richTextData(), std::optional<QByteArray>("{\\rtf1 wie vorher}"));
    QCOMPARE(unchanged->updatedAt(), unchangedStamp);
    QCOMPARE(unchangedEmpty->text(), std::nullopt);
    QCOMPARE(richOnly->richTextData(), std::nullopt);
    QCOMPARE(twice->text(), std::optional<QString>(QStringLiteral("vor allem")));
    QCOMPARE(twice->richTextData(), std::nullopt);
    QCOMPARE(trashed->text(), std::optional<QString>(QStringLiteral("alt")));
    QCOMPARE(trashed->richTextData(), std::optional<QByteArray>("{\\rtf1 alt}"));
    QVERIFY(trashed->deletedAt());
    QVERIFY(!window.archive.context.hasChanges());
}

void ImportReviewActionsTest::undoWithoutRecord_data()
{
    // Each row gives the record file's content, or none, then the expected start of the status and
    // whether the file is moved aside.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("movedAside");
    QTest::newRow("no file") << QByteArray() << "Kein Import zum Rückgängigmachen vorhanden." << false;
    QTest::newRow("empty list") << QByteArray("[]") << "Kein Import zum Rückgängigmachen vorhanden." << false;
    // A list whose item cannot be read is a damaged record: the undo fails and the file is kept
    // under another name.
    QTest::newRow("damaged") << QByteArray("[{\"id\": 5}]") << "Rückgängig fehlgeschlagen: " << true;
}

void ImportReviewActionsTest::undoWithoutRecord()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, status);
    QFETCH(bool, movedAside);
    Window window;
    Poem* poem = window.archive.add(QStringLiteral("Abend"), QStringLiteral("Text"));
    window.archive.context.save();
    // A null array means no file is written at all. "[]" is not null, so it is written as an empty
    // list.
    if (!file.isNull())
        QVERIFY(TestFiles::write(ImportUndoStore::fileURL(), file));

    window.actions.undoLastTextImport();
    QVERIFY2(window.statuses.last().startsWith(status), qPrintable(window.statuses.last()));
    // Every row refreshes the flag to false and reloads nothing, since no poem changed.
    QCOMPARE(window.hasUndo, std::optional<bool>(false));
    QCOMPARE(window.reloads, 0);
    QCOMPARE(poem->text(), std::optional<QString>(QStringLiteral("Text")));
    // A moved-aside file keeps its bytes unchanged, and the status names it so the poet can find
    // it.
    const QStringList aside =
        QDir(TestFiles::applicationFolder()).entryList({QStringLiteral("last_text_import_undo.damaged-*")}, QDir::Files);
    QCOMPARE(aside.size(), movedAside ? 1 : 0);
    if (movedAside) {
        QCOMPARE(TestFiles::read(TestFiles::applicationFolder() + QLatin1Char('/') + aside.first()), file);
        QVERIFY(window.statuses.last().contains(aside.first()));
    }
}

void ImportReviewActionsTest::failedUndoSaveLeavesNothingPending()
{
    Window window;
    Poem* poem = window.archive.add(QStringLiteral("Abend"), QStringLiteral("importiert"));
    window.archive.context.save();
    const std::optional<QDateTime> changed = poem->updatedAt();
    ImportUndoStore::save({ImportUndoItem{*poem->id(), QStringLiteral("Abend"), QStringLiteral("vorher"), std::nullopt}});

    // The archive refuses saves while refusal is held. The status must mention "voll" (full) and
    // the context must hold no pending changes. Text, timestamp and the offered record all stay as
    // before, and nothing is reloaded.
    std::unique_ptr<RawConnection> refusal = window.archive.refuseSaves();
    window.actions.undoLastTextImport();
    QVERIFY2(window.statuses.last().startsWith(QStringLiteral("Rückgängig fehlgeschlagen: ")),
             qPrintable(window.statuses.last()));
    QVERIFY(window.statuses.last().contains(QStringLiteral("voll")));
    QVERIFY(!window.archive.context.hasChanges());
    QCOMPARE(poem->text(), std::optional<QString>(QStringLiteral("importiert")));
    QCOMPARE(poem->updatedAt(), changed);
    QCOMPARE(window.hasUndo, std::optional<bool>(true));
    QCOMPARE(window.reloads, 0);

    // Once saves work again the record still undoes.
    ReviewTestArchive::allowSaves(*refusal);
    window.actions.undoLastTextImport();
    QCOMPARE(poem->text(), std::optional<QString>(QStringLiteral("vorher")));
}

void ImportReviewActionsTest::undoneRecordThatCannotBeDeletedIsNeverOfferedAgain()
{
    Window window;
    Poem* poem = window.archive.add(QStringLiteral("Abend"), QStringLiteral("importiert"));
    window.archive.context.save();
    ImportUndoStore::save({ImportUndoItem{*poem->id(), QStringLiteral("Abend"), QStringLiteral("vorher"), std::nullopt}});
    const QString record = ImportUndoStore::fileURL();
    // Permissions are put back before skipping, so the next test's init can still remove the
    // folder.
    if (!makeUndeletable(record)) {
        makeDeletable(record);
        QSKIP("this machine cannot keep a file from being deleted");
    }

    window.actions.undoLastTextImport();
    // Runs right after the undo, before any check can fail and leave the test early, so the file
    // never stays locked.
    makeDeletable(record);
    QVERIFY2(
        window.statuses.last().startsWith(QStringLiteral("Letzter Import rückgängig gemacht: 1 Gedichte wiederhergestellt. ")),
        qPrintable(window.statuses.last()));
    QVERIFY(window.statuses.last().contains(QStringLiteral("wird nicht mehr angeboten")));
    QCOMPARE(poem->text(), std::optional<QString>(QStringLiteral("vorher")));
    QCOMPARE(window.hasUndo, std::optional<bool>(false));
    // The spent record stays on disk, yet hasRecord already reports false and the status says it
    // will not be offered again.
    QVERIFY(QFileInfo::exists(record));

    // Later edits are never overwritten by the spent record.
    poem->setText(QStringLiteral("später bearbeitet"));
    window.archive.context.save();
    QVERIFY(!ImportUndoStore::hasRecord());
    window.actions.undoLastTextImport();
    QCOMPARE(window.statuses.last(), QStringLiteral("Kein Import zum Rückgängigmachen vorhanden."));
    QCOMPARE(poem->text(), std::optional<QString>(QStringLiteral("später bearbeitet")));

    // A new import's record is offered again.
    ImportUndoStore::save({ImportUndoItem{*poem->id(), QStringLiteral("Abend"), QStringLiteral("neu"), std::nullopt}});
    QVERIFY(ImportUndoStore::hasRecord());
}

// The program is killed right after the undo's save committed, before the record is removed.
// A new start does not offer the record again, so an edit made then is never overwritten.
void ImportReviewActionsTest::undoKilledOnceItsSaveCommittedIsNotOfferedAgain()
{
    Window window;
    Poem* poem = window.archive.add(QStringLiteral("Abend"), QStringLiteral("importiert"));
    window.archive.context.save();
    ImportUndoStore::save({ImportUndoItem{*poem->id(), QStringLiteral("Abend"), QStringLiteral("vorher"), std::nullopt}});

    std::optional<UndoRecordOnDisk> atCommit;
    // Copies the record's files at the moment the save commits, via UndoRecordOnDisk. putBack
    // writes them back after the undo has removed them, which leaves the disk as a kill right
    // after the commit would. The widget is the connection's context, so the connection ends with
    // the window.
    QObject::connect(&window.archive.context, &ManagedObjectContext::didSave, &window.widget,
                     [&atCommit] { atCommit = UndoRecordOnDisk::take(); });
    window.actions.undoLastTextImport();
    QCOMPARE(window.statuses.last(), QStringLiteral("Letzter Import rückgängig gemacht: 1 Gedichte wiederhergestellt."));
    QVERIFY(atCommit && !atCommit->files.isEmpty());
    atCommit->putBack();

    // The new start: the poet edits the poem, then looks for an undo.
    QVERIFY(!ImportUndoStore::hasRecord());
    QCOMPARE(poem->text(), std::optional<QString>(QStringLiteral("vorher")));
    poem->setText(QStringLiteral("nach dem Neustart bearbeitet"));
    window.archive.context.save();
    window.actions.undoLastTextImport();
    QCOMPARE(window.statuses.last(), QStringLiteral("Kein Import zum Rückgängigmachen vorhanden."));
    QCOMPARE(poem->text(), std::optional<QString>(QStringLiteral("nach dem Neustart bearbeitet")));

    // A failed undo leaves its record offered (the mark is taken back with the save).
    ImportUndoStore::save({ImportUndoItem{*poem->id(), QStringLiteral("Abend"), QStringLiteral("vorher"), std::nullopt}});
    // With saves refused the undo fails, and its record is still offered afterwards.
    std::unique_ptr<RawConnection> refusal = window.archive.refuseSaves();
    window.actions.undoLastTextImport();
    QVERIFY(window.statuses.last().startsWith(QStringLiteral("Rückgängig fehlgeschlagen: ")));
    QVERIFY(ImportUndoStore::hasRecord());
}

// The settings cannot be written (a full disk): without its mark on disk the undo could be
// offered again after a kill, over later edits, so it changes nothing and says why.
void ImportReviewActionsTest::undoWhoseMarkCannotBeWrittenChangesNothing()
{
    Window window;
    Poem* poem = window.archive.add(QStringLiteral("Abend"), QStringLiteral("importiert"));
    window.archive.context.save();
    ImportUndoStore::save({ImportUndoItem{*poem->id(), QStringLiteral("Abend"), QStringLiteral("vorher"), std::nullopt}});
    {
        // The limit lasts only for this inner block, so the second undo below runs without it and
        // succeeds.
        const FileSizeLimit full(16);
        window.actions.undoLastTextImport();
    }
    QCOMPARE(window.statuses.last(),
             QStringLiteral("Rückgängig fehlgeschlagen: Die Rückgängig-Datei konnte nicht als verwendet markiert werden, weil "
                            "die Einstellungen nicht gespeichert werden konnten. Es wurde nichts geändert."));
    // Nothing was changed: the text, the pending changes and the offered record are all as before.
    QCOMPARE(poem->text(), std::optional<QString>(QStringLiteral("importiert")));
    QVERIFY(!window.archive.context.hasChanges());
    QCOMPARE(window.hasUndo, std::optional<bool>(true));

    window.actions.undoLastTextImport();
    QCOMPARE(window.statuses.last(), QStringLiteral("Letzter Import rückgängig gemacht: 1 Gedichte wiederhergestellt."));
    QCOMPARE(poem->text(), std::optional<QString>(QStringLiteral("vorher")));
}

void ImportReviewActionsTest::killedUndoIsDoneOrOfferedAfterTheStart_data()
{
    QTest::addColumn<QString>("moment");
    QTest::addColumn<bool>("offered");
    // Its save began: the mark is written, nothing of the save committed.
    QTest::newRow("killed at its save's first write") << "willSave" << true;
    // Killed after the commit, the undo counts as done after the start and is no longer offered.
    QTest::newRow("killed once its save committed") << "didSave" << false;
}

// "Import rückgängig" is killed (kill -9) at a moment of its save. After the next start the
// undo is either done or still offered, and offered it restores every poem.
void ImportReviewActionsTest::killedUndoIsDoneOrOfferedAfterTheStart()
{
    QFETCH(QString, moment);
    QFETCH(bool, offered);
    QTemporaryDir folder;
    // Three child processes share one folder. Setup must end normally and print nothing. The undo
    // must be killed and so prints nothing. The start prints whether the undo is offered and then
    // the status of its undo.
    QCOMPARE(runKilledUndoStep(folder.path(), QStringLiteral("setup")), QString());
    QCOMPARE(runKilledUndoStep(folder.path(), QStringLiteral("undo ") + moment, true), QString());
    const QStringList start = runKilledUndoStep(folder.path(), QStringLiteral("start")).split(QLatin1Char('\n'));
    QCOMPARE(start.value(0), offered ? QStringLiteral("offered 1") : QStringLiteral("offered 0"));
    QCOMPARE(start.value(1),
             offered ? QStringLiteral("Letzter Import rückgängig gemacht: 2 Gedichte wiederhergestellt.")
                     : QStringLiteral("Kein Import zum Rückgängigmachen vorhanden."));
    // Opened directly on the store file. Whichever moment the kill hit, both poems (ordered by
    // title: Abend, Morgen) end with the text "vorher".
    RawConnection raw(folder.filePath(QStringLiteral("store.sqlite")));
    QCOMPARE(raw.rows(QStringLiteral("SELECT text FROM Poem ORDER BY title")),
             (QStringList{QStringLiteral("vorher"), QStringLiteral("vorher")}));
}

void ImportReviewActionsTest::reportOpensOrSaysWhy()
{
    Window window;
    // No report: nothing visible happens.
    window.actions.openImportReport();
    QVERIFY(!window.actions.reportSheet());
    QVERIFY(window.statuses.isEmpty());

    // A damaged report says why and is left as it is.
    QVERIFY(TestFiles::write(ImportReportStore::fileURL(), "{\"title\": 1}"));
    window.actions.openImportReport();
    QVERIFY2(window.statuses.last().startsWith(QStringLiteral("Importbericht konnte nicht geöffnet werden: ")),
             qPrintable(window.statuses.last()));
    QCOMPARE(window.hasReport, std::optional<bool>(false));
    QCOMPARE(TestFiles::read(ImportReportStore::fileURL()), QByteArray("{\"title\": 1}"));
    QVERIFY(!window.actions.reportSheet());

    ImportReport report;
    report.createdAt = QDateTime(QDate(2024, 5, 17), QTime(14, 3, 22), Qt::UTC);
    report.title = QStringLiteral("Letzter Bildimport");
    report.summary = QStringLiteral("Bildimport: 0 angehängt, 0 fehlgeschlagen. Sicherheitsbackup: pre-image-import-1.json.");
    // A report saved in full opens in a sheet showing its title. Closing the sheet clears both the
    // sheet and the loaded report.
    ImportReportStore::save(report);
    window.actions.openImportReport();
    QVERIFY(window.actions.reportSheet());
    QVERIFY(window.actions.importReport());
    QCOMPARE(window.actions.reportSheet()->titleLabel()->text(), QStringLiteral("Letzter Bildimport"));
    QTest::mouseClick(window.actions.reportSheet()->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!window.actions.reportSheet());
    QVERIFY(!window.actions.importReport());
}

// QTEST_MAIN creates the application and runs every private slot in turn. The moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(ImportReviewActionsTest)
#include "tst_ImportReviewActions.moc"
