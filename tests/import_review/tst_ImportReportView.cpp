/*
 * Tests the window that shows a finished import's report: its headline, symbol and counts, the
 * item list model, the backup and log lines, the technical details opened by a click, the date in
 * the interface language, the shortening of long names, and a large report saved as a screenshot.
 * Each test builds a report with reportWith, constructs an ImportReportView from it and reads the
 * result through the view's label, button and list accessors. Tests that switch the interface
 * language or the default locale switch them back, because the other tests compare German text.
 */
#include "app/AppPreferences.h"
#include "import_review/ImportReportView.h"
#include "support/ReadAloud.h"
#include "widgets/ElidedLabel.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QPushButton>
#include <QtTest>

using Status = ImportReport::Item::Status;

namespace {

// Each item is numbered from 1 in every field, so the second status gives "Datei 2.docx", "Gedicht
// 2" and "Grund 2"; the row strings compared in itemsAndDetailsAsShown rest on this.
ImportReport reportWith(const QList<Status>& statuses, const QString& summary = QString())
{
    ImportReport report;
    // A fixed UTC time; with TZ set to Europe/Berlin, May falls in summer time (UTC+2), so 14:03
    // is shown as 16:03 in dateInTheInterfaceLanguage.
    report.createdAt = QDateTime(QDate(2024, 5, 17), QTime(14, 3, 22), Qt::UTC);
    report.title = QStringLiteral("Letzter Textimport");
    report.summary = summary;
    int n = 0;
    for (const Status status : statuses) {
        ++n;
        report.items.append(ImportReport::Item(status, QStringLiteral("Datei %1.docx").arg(n),
                                               QStringLiteral("Gedicht %1").arg(n), QStringLiteral("Grund %1").arg(n)));
    }
    return report;
}

} // namespace

class ImportReportViewTest : public QObject {
    Q_OBJECT

private slots:
    // Setting TZ before any view exists makes the local time of the report independent of the
    // machine that runs the tests.
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }
    void outcomeAndCounts_data();
    void outcomeAndCounts();
    void backupAndLogLines_data();
    void backupAndLogLines();
    void itemsAndDetailsAsShown();
    void dateInTheInterfaceLanguage_data();
    void dateInTheInterfaceLanguage();
    void longBackupNameAndLogPathAreShortenedInTheMiddle();
    void largeReportAndScreenshot();
};

void ImportReportViewTest::outcomeAndCounts_data()
{
    QTest::addColumn<QList<Status>>("statuses");
    QTest::addColumn<QString>("success");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QStringList>("counts");
    // A report with no items still counts as a success and shows the checkmark symbol, with all
    // three counts at zero.
    QTest::newRow("empty") << QList<Status>{} << "Import abgeschlossen"
                           << "checkmark.seal.fill" << QStringList{"0", "0", "0"};
    // Skipped files alone do not turn the outcome into a warning; the counts follow the order
    // imported, skipped, failed: 1, 2, 0 here.
    QTest::newRow("skipped only") << QList<Status>{Status::Imported, Status::Skipped, Status::Skipped} << "Import abgeschlossen"
                                  << "checkmark.seal.fill" << QStringList{"1", "2", "0"};
    // A single failed file is enough for the warning headline and the triangle symbol.
    QTest::newRow("one failed") << QList<Status>{Status::Imported, Status::Failed} << "Import mit Hinweisen abgeschlossen"
                                << "exclamationmark.triangle.fill" << QStringList{"1", "0", "1"};
}

void ImportReportViewTest::outcomeAndCounts()
{
    QFETCH(QList<Status>, statuses);
    QFETCH(QString, success);
    QFETCH(QString, symbol);
    QFETCH(QStringList, counts);
    ImportReportView view(reportWith(statuses));
    QCOMPARE(view.successLabel()->text(), success);
    // The symbol is checked through the label's objectName, which must equal the symbol name given
    // in the rows above.
    QCOMPARE(view.symbolLabel()->objectName(), symbol);
    QCOMPARE(view.checkedCountLabel()->text(), QStringLiteral("%1 Dateien geprüft").arg(statuses.size()));
    // The three number labels are looked up by their German captions.
    QCOMPARE((QStringList{view.metricValueLabel(QStringLiteral("Übernommen"))->text(),
                          view.metricValueLabel(QStringLiteral("Übersprungen"))->text(),
                          view.metricValueLabel(QStringLiteral("Fehlgeschlagen"))->text()}),
             counts);
    QCOMPARE(view.itemList()->model()->rowCount(), statuses.size());
}

void ImportReportViewTest::backupAndLogLines_data()
{
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("backupField");
    QTest::addColumn<QString>("logField");
    QTest::addColumn<QString>("backup");
    QTest::addColumn<QString>("log");
    const QString log = QStringLiteral("/home/a b/.local/share/quillStead/import_failures.txt");
    // The log path is read from after "Log: " up to the backup marker even though it holds a space
    // ("a b"), and the backup name loses its ".json" ending and the closing full stop.
    QTest::newRow("text import") << "Import fertig (1s): 2 gesetzt. Log: " + log
            + " Sicherheitsbackup: pre-text-import-2024.json."
                                 << QString() << QString() << "pre-text-import-2024" << log;
    QTest::newRow("picture import") << "Bildimport: 1 angehängt, 0 fehlgeschlagen. Sicherheitsbackup: pre-image-import-1.json."
                                    << QString() << QString() << "pre-image-import-1" << QString();
    // The blanks after the path are dropped, and with no backup marker there is no backup line.
    QTest::newRow("no backup part") << "Import fertig. Log: " + log + "  " << QString() << QString() << QString() << log;
    // Markers followed only by blanks give neither a backup line nor a log line.
    QTest::newRow("markers with blanks only")
        << "Sicherheitsbackup:   . Log:   " << QString() << QString() << QString() << QString();
    // The English marker "Safety backup:" is read as well as the German one.
    QTest::newRow("English summary") << "Picture import: 1 attached, 0 failed. Safety backup: pre-image-import-7.json."
                                     << QString() << QString() << "pre-image-import-7" << QString();
    // The report's own fields win over whatever the summary says.
    QTest::newRow("fields") << "Import done. Log: x Safety backup: y."
                            << "pre-text-import-9.json" << log << "pre-text-import-9" << log;
    // Folder names that look like markup are shown as they are.
    const QString oddLog = QStringLiteral("/home/<b>a</b>/.local/share/quillStead/import_failures.txt");
    // The expected texts keep the tags, so the labels must show them as plain characters.
    QTest::newRow("markup in the path") << "Import fertig. Log: " + oddLog + " Sicherheitsbackup: <i>x</i>.json." << QString()
                                        << QString() << "<i>x</i>" << oddLog;
}

void ImportReportViewTest::backupAndLogLines()
{
    QFETCH(QString, summary);
    QFETCH(QString, backupField);
    QFETCH(QString, logField);
    QFETCH(QString, backup);
    QFETCH(QString, log);
    ImportReport report = reportWith({Status::Imported}, summary);
    // An empty column leaves the report field unset, so the view has to fall back to the summary.
    if (!backupField.isEmpty())
        report.safetyBackupFileName = backupField;
    if (!logField.isEmpty())
        report.logFilePath = logField;
    ImportReportView view(report);
    // show() is needed because isVisible() is false for every widget of a window that was never
    // shown.
    view.show();
    QCOMPARE(view.backupLabel()->isVisible(), !backup.isEmpty());
    if (!backup.isEmpty())
        QCOMPARE(shownText(view.backupLabel()), QStringLiteral("Sicherheitsbackup: ") + backup);

    // The details open on a click: the log line when there is one, then the whole summary.
    QVERIFY(!view.detailsContent()->isVisible());
    QTest::mouseClick(view.detailsToggle(), Qt::LeftButton);
    QVERIFY(view.showsTechnicalDetails());
    QVERIFY(view.detailsContent()->isVisible());
    QCOMPARE(view.logLabel()->isVisible(), !log.isEmpty());
    // With no log, shownText of the hidden log label is empty as well, so the same compare covers
    // both cases.
    QCOMPARE(shownText(view.logLabel()), log);
    QCOMPARE(shownText(view.summaryLabel()), summary);
}

void ImportReportViewTest::itemsAndDetailsAsShown()
{
    ImportReport report = reportWith({Status::Imported, Status::Skipped, Status::Failed});
    // Clearing the second title gives "  •  Grund 2" below: the separator stays even when the
    // title is empty.
    report.items[1].poemTitle.clear();
    ImportReportView view(report);
    view.show();
    QAbstractItemModel* model = view.itemList()->model();
    // The tester checks the model's answers for consistency and reports any breach as a QtTest
    // failure.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        // The display role carries the file name, UserRole + 2 the status word and UserRole + 4
        // the title and reason joined by "  •  ".
        rows << model->index(row, 0).data(Qt::DisplayRole).toString() + QStringLiteral(" | ")
                + model->index(row, 0).data(Qt::UserRole + 2).toString() + QStringLiteral(" | ")
                + model->index(row, 0).data(Qt::UserRole + 4).toString();
    }
    QCOMPARE(rows,
             (QStringList{"Datei 1.docx | Übernommen | Gedicht 1  •  Grund 1", "Datei 2.docx | Übersprungen |   •  Grund 2",
                          "Datei 3.docx | Fehlgeschlagen | Gedicht 3  •  Grund 3"}));
    QCOMPARE(view.titleLabel()->text(), QStringLiteral("Letzter Textimport"));
    QVERIFY(!view.dateLabel()->text().isEmpty());
    QVERIFY(view.dateLabel()->text().contains(QStringLiteral("2024")));

    // English interface: the window speaks English; the stored words stay German.
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    ImportReportView english(report);
    QCOMPARE(english.successLabel()->text(), QStringLiteral("Import finished with notes"));
    QCOMPARE(english.checkedCountLabel()->text(), QStringLiteral("3 files checked"));
    QCOMPARE(english.closeButton()->text(), QStringLiteral("Close"));
    QCOMPARE(english.itemList()->model()->index(0, 0).data(Qt::UserRole + 2).toString(), QStringLiteral("Imported"));
    // Switching back before the Escape check keeps the rest of this test and later tests on German
    // text.
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);

    // Escape closes.
    QTest::keyClick(&view, Qt::Key_Escape);
    // Escape was sent to the first view, built in German, and hides it.
    QVERIFY(!view.isVisible());
}

void ImportReportViewTest::dateInTheInterfaceLanguage_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("date");
    // As the other report windows show it, whatever the system's own locale.
    QTest::newRow("German") << false << "17.05.2024, 16:03";
    QTest::newRow("English") << true << "May 17, 2024, 4:03 PM";
}

void ImportReportViewTest::dateInTheInterfaceLanguage()
{
    QFETCH(bool, english);
    const QLocale system;
    // A French default locale shows that the date follows the interface language, not QLocale's
    // default.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    AppPreferences::setAppLanguage(english ? AppPreferences::AppLanguage::English : AppPreferences::AppLanguage::German);
    ImportReportView view(reportWith({Status::Imported}));
    // Both settings are restored right after construction and before QTEST, since a failing QTEST
    // returns at once and would leave them changed.
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    QLocale::setDefault(system);
    QTEST(view.dateLabel()->text(), "date");
}

void ImportReportViewTest::longBackupNameAndLogPathAreShortenedInTheMiddle()
{
    // 300 letters make the backup name far wider than the 760 pixels used below.
    const QString backup = QStringLiteral("pre-text-import-") + QString(300, QLatin1Char('x')) + QStringLiteral("-ende");
    const QString log = QStringLiteral("/home/anna/") + QStringList(40, QStringLiteral("Unterordner")).join(QLatin1Char('/'))
        + QStringLiteral("/import_failures.txt");
    ImportReport report = reportWith({Status::Failed});
    report.safetyBackupFileName = backup + QStringLiteral(".json");
    report.logFilePath = log;
    ImportReportView view(report);
    view.resize(760, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::mouseClick(view.detailsToggle(), Qt::LeftButton);
    // Processing events lets the layout run and the labels shorten their text after the details
    // open.
    QCoreApplication::processEvents();

    // The window keeps its width; the backup row is one line with its start and its end.
    QCOMPARE(view.width(), 760);
    // A minimum width above 760 would force the window wider than the size the test set.
    QVERIFY(view.layout()->minimumSize().width() <= 760);
    const QString backupShown = view.backupLabel()->text();
    // U+2026 is the ellipsis; its presence and the single line prove the name was shortened, not
    // wrapped.
    QVERIFY2(!backupShown.contains(QLatin1Char('\n')) && backupShown.contains(QChar(0x2026)), qPrintable(backupShown));
    QVERIFY(backupShown.startsWith(QStringLiteral("Sicherheitsbackup: pre-text-import-")));
    QVERIFY(backupShown.endsWith(QStringLiteral("-ende")));
    QVERIFY(view.backupLabel()->fontMetrics().horizontalAdvance(backupShown) <= view.backupLabel()->contentsRect().width());
    // A label exactly one font line high shows no second line.
    QCOMPARE(view.backupLabel()->height(), view.backupLabel()->fontMetrics().height());

    // The log path: two lines, the folder's start and the file's name.
    const QStringList logLines = view.logLabel()->text().split(QLatin1Char('\n'));
    // Exactly two lines: the start of the folder path on the first, the file name at the end of
    // the last.
    QCOMPARE(logLines.size(), 2);
    QVERIFY2(logLines.join(QString()).contains(QChar(0x2026)), qPrintable(logLines.join(QLatin1Char('|'))));
    QVERIFY(logLines.first().startsWith(QStringLiteral("/home/anna/Unterordner")));
    QVERIFY(logLines.last().endsWith(QStringLiteral("/import_failures.txt")));
    for (const QString& line : logLines)
        QVERIFY(view.logLabel()->fontMetrics().horizontalAdvance(line) <= view.logLabel()->contentsRect().width());
    // A screen reader gets everything.
    QCOMPARE(shownText(view.backupLabel()), QStringLiteral("Sicherheitsbackup: ") + backup);
    QCOMPARE(shownText(view.logLabel()), log);

    // A wider window shows more of both.
    view.resize(1400, 600);
    QCoreApplication::processEvents();
    // At 1400 pixels the shortened backup text must be longer than at 760.
    QVERIFY(view.backupLabel()->text().size() > backupShown.size());
}

void ImportReportViewTest::largeReportAndScreenshot()
{
    QList<Status> statuses;
    // The check for 17 comes first, so i = 0 and i = 85 are Failed and i = 5 is Skipped; over 2000
    // rows this gives 118 failed, 376 skipped and 1506 imported.
    for (int i = 0; i < 2000; ++i)
        statuses << (i % 17 == 0 ? Status::Failed : i % 5 == 0 ? Status::Skipped : Status::Imported);
    const QString log = QStringLiteral("/home/anna/.local/share/quillStead/")
        + QStringList(12, QStringLiteral("Unterordner")).join(QLatin1Char('/')) + QStringLiteral("/import_failures.txt");
    ImportReportView view(reportWith(statuses,
                                     QStringLiteral("Import fertig (12s): 1530 gesetzt. Log: ") + log
                                         + QStringLiteral(" Sicherheitsbackup: pre-text-import-2024-05-17-140322-")
                                         + QString(120, QLatin1Char('x')) + QStringLiteral(".json.")));
    view.resize(760, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // All 2000 items must reach the model.
    QCOMPARE(view.itemList()->model()->rowCount(), 2000);
    QTest::mouseClick(view.detailsToggle(), Qt::LeftButton);
    // The screenshots folder is created first, since saving the image to a folder that does not
    // exist fails.
    QDir().mkpath(QStringLiteral(QUILL_BUILD_DIR "/screenshots"));
    QVERIFY(view.grab().save(QStringLiteral(QUILL_BUILD_DIR "/screenshots/import_report.png")));
}

// QTEST_MAIN supplies main(), which creates the application object the widgets need before running
// the slots.
QTEST_MAIN(ImportReportViewTest)
#include "tst_ImportReportView.moc"
