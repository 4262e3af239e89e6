/*
 * Widget tests for BackupRestoreView, the sheet that previews restoring a backup. Each test builds
 * a Preview with fixed counts through makePreview, then builds and shows the view through
 * makeView. It then reads labels by object name and drives the four buttons. The button callbacks
 * only bump counters in a Calls record, so a test can check which action fired and how often
 * without any restore happening. init sets German before every test, so expected strings are
 * German unless a test switches the language itself.
 */
#include "app/AppPreferences.h"
#include "app/AppTheme.h"
#include "backup_export/BackupRestoreView.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using BackupExporter::Preview;

namespace {

// Only create, update and the older flag vary. The other counts are fixed so card and comparison
// texts have known values: poemCount 412 with backupDeletedCount 7 gives the card "412|Im Backup|7
// im Papierkorb".
Preview makePreview(int create, int update, bool older)
{
    Preview p;
    p.url = QStringLiteral("/home/user/Backups/quillStead-Backup-2024-05-17-1403.json");
    p.backup.exportedAt = QDateTime(QDate(2024, 5, 17), QTime(14, 3, 22), Qt::LocalTime);
    p.backup.poemCount = 412; // as stored in the file, not the length of its list
    p.localCount = 405;
    p.identicalCount = 398;
    p.createCount = create;
    p.updateCount = update;
    p.localOnlyCount = 3;
    p.backupDeletedCount = 7;
    p.localDeletedCount = 5;
    p.isOlderThanLocalData = older;
    return p;
}

// A missing label gives the text "<missing name>" instead of a null dereference, so QCOMPARE fails
// with a message that names the absent object.
QString labelText(const QWidget* root, const char* objectName)
{
    const auto* label = root->findChild<QLabel*>(QLatin1String(objectName));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(objectName));
}

// Counts how often each view callback ran; close and cancel share the cancel counter.
struct Calls {
    int cancel = 0;
    int missing = 0;
    int update = 0;
};

// The lambdas capture calls by reference, so the Calls must outlive the returned view. Each test
// declares its Calls before the view, so the view is destroyed first. Resizing and showing give
// real geometry and visibility for the width and isVisible checks.
std::unique_ptr<BackupRestoreView> makeView(const Preview& preview, Calls& calls)
{
    auto view = std::make_unique<BackupRestoreView>(
        preview, [&calls] { ++calls.cancel; }, [&calls] { ++calls.missing; }, [&calls] { ++calls.update; });
    view->resize(760, 560);
    view->show();
    return view;
}

} // namespace

class BackupRestoreViewTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void showsStateOfThePreview_data();
    void showsStateOfThePreview();
    void cardsAndComparison();
    void eachButtonCallsOneCallback();
    void escapeCancelsAndReturnPressesNothing();
    void longFileNameStaysOnOneLine();
    void speaksEnglish();
    void screenshot();
};

void BackupRestoreViewTest::init()
{
    // Runs before every test function, so the switch to English in speaksEnglish does not carry
    // over to later tests.
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
}

// Across the rows, the title and text depend on whether create and update are both zero, and the
// older flag changes them only when there is work to do. The missing-only button is enabled in the
// rows where create is above zero.
void BackupRestoreViewTest::showsStateOfThePreview_data()
{
    QTest::addColumn<int>("create");
    QTest::addColumn<int>("update");
    QTest::addColumn<bool>("older");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("missingEnabled");
    QTest::addColumn<QString>("primary");
    const QString nothing = QStringLiteral("Dieses Backup entspricht bereits deinem aktuellen Archiv.");
    const QString olderText =
        QStringLiteral("Das Backup ist älter als mindestens eine lokale Änderung. Lokale Gedichte werden nicht gelöscht.");
    const QString ready = QStringLiteral("quillStead kann fehlende Gedichte ergänzen und vorhandene Einträge aktualisieren.");
    QTest::newRow("nothing to do") << 0 << 0 << false << "Keine Änderungen nötig" << nothing << false
                                   << "Sicherheitskopie erstellen";
    QTest::newRow("nothing to do, backup older")
        << 0 << 0 << true << "Keine Änderungen nötig" << nothing << false << "Sicherheitskopie erstellen";
    QTest::newRow("only updates") << 0 << 4 << false << "Wiederherstellung bereit" << ready << false
                                  << "Ergänzen und aktualisieren";
    QTest::newRow("additions, backup older")
        << 2 << 0 << true << "Backup prüfen" << olderText << true << "Ergänzen und aktualisieren";
    QTest::newRow("additions and updates") << 2 << 4 << false << "Wiederherstellung bereit" << ready << true
                                           << "Ergänzen und aktualisieren";
}

void BackupRestoreViewTest::showsStateOfThePreview()
{
    QFETCH(int, create);
    QFETCH(int, update);
    QFETCH(bool, older);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, missingEnabled);
    QFETCH(QString, primary);
    Calls calls;
    const auto view = makeView(makePreview(create, update, older), calls);
    QCOMPARE(labelText(view.get(), "statusTitle"), title);
    QCOMPARE(labelText(view.get(), "statusText"), text);
    QCOMPARE(view->restoreMissingButton()->isEnabled(), missingEnabled);
    QCOMPARE(view->primaryButton()->text(), primary);
    // The three other buttons are always there and enabled.
    for (const QPushButton* b : {view->closeButton(), view->cancelButton(), view->primaryButton()})
        QVERIFY(b->isVisible() && b->isEnabled());
    // The symbol follows the older flag alone, even in the nothing-to-do row where the title stays
    // "Keine Änderungen nötig".
    const auto* symbol = view->findChild<QLabel*>(QStringLiteral("statusSymbol"));
    QCOMPARE(symbol->property("symbolName").toString(),
             older ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("externaldrive.badge.checkmark"));
    QCOMPARE(symbol->property("symbolColor").value<QColor>(), older ? QColor(255, 149, 0) : AppTheme::accent());
}

void BackupRestoreViewTest::cardsAndComparison()
{
    Calls calls;
    const auto view = makeView(makePreview(2, 4, false), calls);
    QCOMPARE(labelText(view.get(), "title"), QStringLiteral("Backup wiederherstellen"));
    QCOMPARE(labelText(view.get(), "createdAt"), QStringLiteral("Erstellt am 17.05.2024, 14:03"));

    // Relies on findChildren returning the cards in creation order. Each card is flattened to
    // value|title|detail so one comparison checks all four.
    QStringList cards;
    for (const QWidget* card : view->findChildren<QWidget*>(QStringLiteral("card")))
        cards << labelText(card, "cardValue") + u'|' + labelText(card, "cardTitle") + u'|' + labelText(card, "cardDetail");
    QCOMPARE(cards,
             (QStringList{"412|Im Backup|7 im Papierkorb", "405|Aktuell|5 im Papierkorb", "2|Neu|würden ergänzt",
                          "4|Updates|würden geändert"}));
    // Equal shares of the width.
    const QList<QWidget*> cardWidgets = view->findChildren<QWidget*>(QStringLiteral("card"));
    // Compares only the first and last card, allowing one pixel for rounding when the width is
    // split.
    QVERIFY(qAbs(cardWidgets.first()->width() - cardWidgets.last()->width()) <= 1);

    QStringList rows;
    for (const QWidget* row : view->findChildren<QWidget*>(QStringLiteral("comparisonRow")))
        rows << labelText(row, "rowTitle") + u'|' + labelText(row, "rowValue");
    QCOMPARE(rows, (QStringList{"Identisch|398", "Nur lokal|3"}));
    QCOMPARE(labelText(view.get(), "comparisonHeading"), QStringLiteral("Abgleich"));
    QCOMPARE(labelText(view.get(), "safetyNoteText"),
             QStringLiteral(
                 "Vor jeder Wiederherstellung legt quillStead automatisch eine Sicherheitskopie deines aktuellen Archivs an."));
}

void BackupRestoreViewTest::eachButtonCallsOneCallback()
{
    Calls calls;
    const auto view = makeView(makePreview(2, 0, false), calls);
    QTest::mouseClick(view->closeButton(), Qt::LeftButton);
    QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
    QCOMPARE(calls.cancel, 2);
    QTest::mouseClick(view->restoreMissingButton(), Qt::LeftButton);
    QCOMPARE(calls.missing, 1);
    QTest::mouseClick(view->primaryButton(), Qt::LeftButton);
    QCOMPARE(calls.update, 1);
    // 2 from close and cancel, plus 1 from the missing-only click.
    QCOMPARE(calls.cancel + calls.missing, 3);
    // The sheet does not close itself; its presenter does.
    QVERIFY(view->isVisible());

    // A disabled "Nur fehlende ergänzen" calls nothing.
    Calls none;
    // With create and update both zero the missing-only button is disabled, yet the primary button
    // still fires the update callback.
    const auto nothing = makeView(makePreview(0, 0, false), none);
    QTest::mouseClick(nothing->restoreMissingButton(), Qt::LeftButton);
    QCOMPARE(none.missing, 0);
    QTest::mouseClick(nothing->primaryButton(), Qt::LeftButton);
    QCOMPARE(none.update, 1);
}

void BackupRestoreViewTest::escapeCancelsAndReturnPressesNothing()
{
    Calls calls;
    const auto view = makeView(makePreview(2, 4, false), calls);
    // Waits until the window is exposed so focus and key events reach the buttons.
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    // Return and Enter on each focused button, and then Return on the view itself, must trigger no
    // callback.
    for (QPushButton* focused : {view->primaryButton(), view->restoreMissingButton(), view->cancelButton()}) {
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Return);
        QTest::keyClick(focused, Qt::Key_Enter);
    }
    QTest::keyClick(view.get(), Qt::Key_Return);
    QCOMPARE(calls.cancel + calls.missing + calls.update, 0);

    // Escape reaches the cancel callback exactly once, and hiding the sheet stays with its
    // presenter.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    QCOMPARE(calls.cancel, 1);
    QCOMPARE(calls.missing + calls.update, 0);
    QVERIFY(view->isVisible());
}

void BackupRestoreViewTest::longFileNameStaysOnOneLine()
{
    Preview preview = makePreview(1, 0, false);
    // 300 filler characters force elision. The checks expect an ellipsis (U+2026) in the middle,
    // keeping the "Anfang-" start and the "-Ende.json" end visible.
    const QString name = QStringLiteral("Anfang-") + QString(300, u'x') + QStringLiteral("-Ende.json");
    preview.url = QStringLiteral("/tmp/") + name;
    Calls calls;
    const auto view = makeView(preview, calls);
    const auto* label = view->findChild<QLabel*>(QStringLiteral("fileName"));
    QVERIFY(label->text().startsWith(QStringLiteral("Anfang-")));
    QVERIFY(label->text().endsWith(QStringLiteral("-Ende.json")));
    QVERIFY(label->text().contains(QChar(0x2026)));
    // A height under two font lines shows the label did not wrap; the view must also not grow past
    // the 760 pixel width set in makeView.
    QVERIFY(label->height() < 2 * label->fontMetrics().height());
    QVERIFY(view->width() <= 760);
}

void BackupRestoreViewTest::speaksEnglish()
{
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    Calls calls;
    const auto view = makeView(makePreview(2, 0, true), calls);
    QCOMPARE(labelText(view.get(), "statusTitle"), QStringLiteral("Check Backup"));
    QCOMPARE(view->primaryButton()->text(), QStringLiteral("Add and Update"));
    // The same moment as in the German tests, formatted with the English month name and a 12-hour
    // clock.
    QCOMPARE(labelText(view.get(), "createdAt"), QStringLiteral("Created on May 17, 2024, 2:03 PM"));
}

void BackupRestoreViewTest::screenshot()
{
    Calls calls;
    // Additions, updates and an older backup together put the warning state into the saved image.
    const auto view = makeView(makePreview(12, 4, true), calls);
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    // QUILL_BUILD_DIR is a string-literal macro joined to "/screenshots" at compile time; mkpath
    // creates the folder so that save can succeed.
    const QString folder = QStringLiteral(QUILL_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    QVERIFY(view->grab().save(folder + QStringLiteral("/BackupRestoreView.png")));
}

QTEST_MAIN(BackupRestoreViewTest)
#include "tst_BackupRestoreView.moc"
