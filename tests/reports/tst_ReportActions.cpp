// The report actions as the library window uses them, on a real in-memory archive; also
// writes pictures of both sheets into the build folder (screenshots/reports-*.png).

#include "app/AppPreferences.h"
#include "platform/Error.h"
#include "reports/DuplicateCheckView.h"
#include "reports/DuplicateListModel.h"
#include "reports/ReportActions.h"
#include "reports/ReportTestArchive.h"
#include "reports/ReportWindowTesting.h"
#include "reports/StatisticsView.h"
#include "support/Screenshots.h"

#include <QDir>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The window side: an archive, its status line, and a fetch that can be made to fail.
struct Window {
    // Members are destroyed in reverse order, so actions, declared last, goes before the widget
    // and archive it refers to.
    ReportTestArchive archive;
    QWidget widget;
    QStringList statuses;
    // When set, the fetch hook throws quill::Error as a broken database would, before the archive
    // is touched.
    bool fetchFails = false;
    ReportActions actions{&widget, hooks()};

    ReportActions::Hooks hooks()
    {
        // The fetch gives only poems without deletedAt, newest updatedAt first; setScanStatus
        // keeps every status text in order.
        return {.fetchPoemsOutsideTrash =
                    [this] {
                        if (fetchFails)
                            throw quill::Error(QStringLiteral("Die Datenbank ist beschädigt."));
                        FetchRequest request = Poem::fetchRequest();
                        request.predicate = [](const Poem& p) { return !p.deletedAt(); };
                        request.sortDescriptors = {SortDescriptor(QStringLiteral("updatedAt"), false)};
                        return archive.context().fetch(request);
                    },
                .setScanStatus = [this](const QString& status) { statuses << status; }};
    }
    void add(const QString& title, const char* updated, bool trashed = false, std::optional<QString> category = {})
    {
        // Each poem gets the body "Zeile" and a fixed creation date; trashed poems get deletedAt
        // equal to their updatedAt, so the fetch leaves them out.
        Poem* p = archive.add({title, QStringLiteral("Zeile"), category, utc("2020-05-01T10:00:00")});
        p->setUpdatedAt(utc(updated));
        if (trashed)
            p->setDeletedAt(utc(updated));
    }
    // value() gives an empty QString for index −1, so this is empty before any status arrives.
    QString status() const { return statuses.value(statuses.size() - 1); }
};

void saveScreenshot(QWidget* sheet, const QString& name)
{
    const QString dir = QStringLiteral(QUILL_BUILD_DIR) + QStringLiteral("/screenshots");
    // mkpath creates the screenshots folder if it is missing and succeeds if it exists.
    QDir().mkpath(dir);
    QVERIFY(sheet->grab().save(dir + u'/' + name));
}

} // namespace

class ReportActionsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void duplicateCheck();
    void duplicateCheckMeanwhile_data();
    void duplicateCheckMeanwhile();
    void duplicateCheckSpeaksEnglish_data();
    void duplicateCheckSpeaksEnglish();
    void statistics();
    void failedFetchShowsItsError_data();
    void failedFetchShowsItsError();
    void screenshots();

private:
    // Set in init(), so every test runs with freshly installed scripted panels whose answers stand
    // in for the save dialog's choice.
    ScriptedPanels* m_panels = nullptr;
    // Lives as long as the test object; the statistics JSON is written into it.
    QTemporaryDir m_dir;
};

void ReportActionsTest::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
}

void ReportActionsTest::init()
{
    m_panels = &ScriptedPanels::install();
}

void ReportActionsTest::duplicateCheck()
{
    Window w;
    w.add("Herbsttag", "2024-01-01T00:00:00");
    w.add("Herbsttag", "2024-02-01T00:00:00");
    w.add("Herbsttag", "2024-03-01T00:00:00", true); // in the trash: not examined
    w.add("Sternennacht", "2024-01-05T00:00:00");
    w.add("Sternennacht (Kopie)", "2024-04-01T00:00:00");
    w.archive.save();
    w.widget.show();

    // The comparison runs off the window's thread, so QTRY_COMPARE waits for the status text.
    w.actions.runDuplicateCheck();
    QTRY_COMPARE(w.status(), QStringLiteral("Duplikatprüfung: 1 gleiche Titel, 1 ähnliche Titel gefunden."));
    DuplicateCheckView* sheet = w.actions.duplicateCheckSheet();
    QVERIFY(sheet && sheet->isVisible());
    // Four poems: the trashed one is not counted.
    QCOMPARE(labelText(sheet, "summary"),
             QStringLiteral("4 Gedichte geprüft. 1 gleiche Titel, 1 ähnliche Titel gefunden. Es wurde nichts verändert."));
    // Newest change first: the copy, changed last, is the pair's first poem.
    const QAbstractItemModel* findings = sheet->findingsList()->model();
    // The last row is the pair, because the similar-titles section comes after the
    // identical-titles one.
    const QModelIndex pair = findings->index(findings->rowCount() - 1, 0);
    QCOMPARE(pair.data(DuplicateListModel::KindRole).toInt(), int(DuplicateListModel::Kind::Pair));
    const QVariantList lines = pair.data(DuplicateListModel::PoemLinesRole).toList();
    QCOMPARE((QStringList{lines.value(0).toStringList().value(0), lines.value(1).toStringList().value(0)}),
             (QStringList{"Sternennacht (Kopie)", "Sternennacht"}));

    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    // Closing drops both the report and the sheet; the check only reads, so the archive has no
    // unsaved changes.
    QVERIFY(!w.actions.duplicateCheckReport());
    QVERIFY(!w.actions.duplicateCheckSheet());
    QVERIFY(!w.archive.context().hasChanges());
}

void ReportActionsTest::duplicateCheckMeanwhile_data()
{
    QTest::addColumn<QString>("meanwhile");
    // Each row names what happens while the check is still running.
    QTest::newRow("a second click") << "click";
    QTest::newRow("the poem renamed and another deleted") << "edit";
    QTest::newRow("the window closed") << "close";
}

// The titles are compared off the window's thread: what the poet does meanwhile neither
// doubles the sheet, nor changes the report of the moment of the click, nor reaches a window
// that is gone.
void ReportActionsTest::duplicateCheckMeanwhile()
{
    QFETCH(QString, meanwhile);
    auto w = std::make_unique<Window>();
    w->add("Herbsttag", "2024-01-01T00:00:00");
    w->add("Herbsttag", "2024-02-01T00:00:00");
    w->add("Abendlied", "2024-03-01T00:00:00");
    w->archive.save();
    w->widget.show();

    w->actions.runDuplicateCheck();
    // Right after the click the check is still running and no sheet exists yet, so each branch
    // below acts before the result arrives.
    QVERIFY(w->actions.isCheckingDuplicates());
    QVERIFY(!w->actions.duplicateCheckSheet());
    if (meanwhile == u"click") {
        w->actions.runDuplicateCheck();
    } else if (meanwhile == u"edit") {
        // Renames "Abendlied" and deletes the first "Herbsttag" and saves; the report must still
        // describe the three poems as they were at the click.
        const QList<Poem*> poems = w->archive.context().fetch(Poem::fetchRequest());
        for (Poem* poem : poems) {
            if (poem->title() == u"Abendlied")
                poem->setTitle(QStringLiteral("Morgenlied"));
            else if (poem->updatedAt() == utc("2024-01-01T00:00:00"))
                w->archive.context().deleteObject(poem);
        }
        w->archive.save();
    } else {
        // The window's own actions go with it; the answer then reaches no one.
        QStringList told;
        ReportActions::Hooks hooks = w->hooks();
        hooks.setScanStatus = [&told](const QString& status) { told << status; };
        // A second ReportActions on the same widget with its own status list; it is destroyed
        // while its check is still running.
        auto actions = std::make_unique<ReportActions>(&w->widget, hooks);
        actions->runDuplicateCheck();
        QVERIFY(actions->isCheckingDuplicates());
        actions.reset();
        QTRY_VERIFY(w->actions.duplicateCheckSheet()); // the first check, which stays
        // The extra wait gives a late answer of the destroyed actions time to arrive; none must
        // reach its status list or add a sheet.
        QTest::qWait(100);
        QVERIFY(told.isEmpty());
        QCOMPARE(w->widget.findChildren<DuplicateCheckView*>().size(), 1);
        return;
    }
    QTRY_VERIFY(w->actions.duplicateCheckSheet());
    QVERIFY(!w->actions.isCheckingDuplicates());
    // Exactly one status: a second click starts no second check, and edits made meanwhile do not
    // change the report.
    QCOMPARE(w->statuses, QStringList{"Duplikatprüfung: 1 gleiche Titel, 0 ähnliche Titel gefunden."});
    QCOMPARE(labelText(w->actions.duplicateCheckSheet(), "summary"),
             QStringLiteral("3 Gedichte geprüft. 1 gleiche Titel, 0 ähnliche Titel gefunden. Es wurde nichts verändert."));
    // No second sheet follows.
    QTest::qWait(100);
    QCOMPARE(w->statuses.size(), 1);
    QCOMPARE(w->widget.findChildren<DuplicateCheckView*>().size(), 1);
}

void ReportActionsTest::duplicateCheckSpeaksEnglish_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("englishStatus");
    QTest::addColumn<QString>("englishSummary");
    QTest::addColumn<QString>("germanStatus");
    QTest::newRow("one of each") << QStringList{"Herbsttag", "Herbsttag", "Sternennacht", "Sternennacht (Kopie)"}
                                 << "Duplicate check finished. Identical titles: 1, similar titles: 1."
                                 << "Poems checked: 4. Identical titles: 1, similar titles: 1. Nothing was changed."
                                 << "Duplikatprüfung: 1 gleiche Titel, 1 ähnliche Titel gefunden.";
    QTest::newRow("two of each") << QStringList{"Herbsttag",   "Herbsttag",        "Winterreise",
                                                "Winterreise", "Sternennacht",     "Sternennacht (Kopie)",
                                                "Abendlied",   "Abendlied (Kopie)"}
                                 << "Duplicate check finished. Identical titles: 2, similar titles: 2."
                                 << "Poems checked: 8. Identical titles: 2, similar titles: 2. Nothing was changed."
                                 << "Duplikatprüfung: 2 gleiche Titel, 2 ähnliche Titel gefunden.";
}

void ReportActionsTest::duplicateCheckSpeaksEnglish()
{
    QFETCH(QStringList, titles);
    Window w;
    for (const QString& title : titles)
        w.add(title, "2024-01-01T00:00:00");
    w.archive.save();
    w.widget.show();

    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    w.actions.runDuplicateCheck();
    // English stays set until the check has finished, and the status and summary read English.
    QTRY_VERIFY(!w.actions.isCheckingDuplicates());
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    QTEST(w.status(), "englishStatus");
    QVERIFY(w.actions.duplicateCheckSheet());
    QTEST(labelText(w.actions.duplicateCheckSheet(), "summary"), "englishSummary");
    QTest::mouseClick(w.actions.duplicateCheckSheet()->closeButton(), Qt::LeftButton);

    // This check starts in German and reports in German, so each check uses the language in force
    // for it.
    w.actions.runDuplicateCheck();
    QTRY_VERIFY(!w.actions.isCheckingDuplicates());
    QTEST(w.status(), "germanStatus");
}

void ReportActionsTest::statistics()
{
    Window w;
    w.add("Eins", "2024-01-01T00:00:00", false, QStringLiteral("Natur"));
    w.add("Zwei", "2024-02-01T00:00:00");
    w.add("Drei", "2024-03-01T00:00:00", true);
    w.archive.save();
    w.widget.show();

    w.actions.showStatistics();
    // Statistics are shown without any status text; the status line is used only when the
    // statistics are saved.
    QVERIFY(w.statuses.isEmpty());
    StatisticsView* sheet = w.actions.statisticsSheet();
    QVERIFY(sheet && sheet->isVisible());
    QCOMPARE(w.actions.statisticsReport()->totalPoems, 2);
    // The first card shows the total of two, the trashed poem left out.
    QCOMPARE(labelTexts(sheet, "cardValue").value(0), QStringLiteral("2"));

    // A save reports into the window's status line; the sheet stays open.
    const QString path = m_dir.filePath(QStringLiteral("statistik.json"));
    // The scripted panel answers the save dialog with this path.
    m_panels->answers = {path};
    QTest::mouseClick(sheet->jsonButton(), Qt::LeftButton);
    QCOMPARE(w.status(), QStringLiteral("Statistik gespeichert: statistik.json"));
    QVERIFY(QFile::exists(path));
    QVERIFY(sheet->isVisible());

    // Escape closes the sheet, and the actions drop both report and sheet.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QVERIFY(!w.actions.statisticsReport());
    QVERIFY(!w.actions.statisticsSheet());
}

void ReportActionsTest::failedFetchShowsItsError_data()
{
    QTest::addColumn<bool>("statistics");
    QTest::newRow("duplicate check") << false;
    QTest::newRow("statistics") << true;
}

void ReportActionsTest::failedFetchShowsItsError()
{
    QFETCH(bool, statistics);
    Window w;
    w.add("Herbsttag", "2024-01-01T00:00:00");
    w.archive.save();
    // Set after saving, so the poem exists but every fetch throws.
    w.fetchFails = true;
    if (statistics)
        w.actions.showStatistics();
    else
        w.actions.runDuplicateCheck();
    // Not an empty report: the error, and no sheet.
    QCOMPARE(w.statuses, QStringList{"Gedichte konnten nicht geladen werden: Die Datenbank ist beschädigt."});
    QVERIFY(!w.actions.statisticsReport() && !w.actions.statisticsSheet());
    QVERIFY(!w.actions.duplicateCheckReport() && !w.actions.duplicateCheckSheet());
}

void ReportActionsTest::screenshots()
{
    QUILL_SCREENSHOTS_ONLY();
    Window w;
    const char* categories[] = {"Natur", "Liebe", "Natur", "Zyklus 2", "Natur", "Liebe", "", "Zyklus 10"};
    const QStringList titles{"Herbsttag", "Herbsttag", "Abendlied",    "Abendlied (Kopie)",  "Mondnacht",     "Mondnacht!",
                             "Grüße",     "Gruesse",   "Sternennacht", "Sternennacht final", "Die Mondnacht", "Nachtgesang"};
    // The indices taken modulo 2, 3, 4, 5 and 8 vary text, category, date and the other fields, so
    // the pictures show many kinds of rows.
    for (qsizetype i = 0; i < titles.size(); ++i) {
        Poem* p = w.archive.add({titles[i], i % 3 == 0 ? std::nullopt : std::optional<QString>("Zeile"),
                                 QString::fromUtf8(categories[i % 8]),
                                 i % 4 == 0 ? std::nullopt : std::optional<QDateTime>(utc("2019-06-01T10:00:00")), i % 2 == 0,
                                 i % 5 == 0, utc("2024-05-17T14:03:22").addDays(-i)});
        Q_UNUSED(p);
    }
    w.archive.save();
    w.widget.resize(1000, 700);
    w.widget.show();

    w.actions.showStatistics();
    // Each sheet is resized and events processed before the grab, so the picture shows the
    // finished layout.
    w.actions.statisticsSheet()->resize(760, 720);
    QCoreApplication::processEvents();
    saveScreenshot(w.actions.statisticsSheet(), QStringLiteral("reports-statistics.png"));

    w.actions.runDuplicateCheck();
    // The duplicate check answers later, so the test waits for its sheet before resizing and
    // grabbing it.
    QTRY_VERIFY(w.actions.duplicateCheckSheet());
    w.actions.duplicateCheckSheet()->resize(760, 640);
    QCoreApplication::processEvents();
    saveScreenshot(w.actions.duplicateCheckSheet(), QStringLiteral("reports-duplicates.png"));
}

QTEST_MAIN(ReportActionsTest)
#include "tst_ReportActions.moc"
