// Writes pictures of the settings and info windows into the build folder
// (screenshots/settings-*.png), so that anyone can look at them without starting the program.

#include "SettingsTestFixture.h"

#include "app/AppPreferences.h"
#include "settings/AboutQuillSteadWindowController.h"
#include "settings/PrivacyInfoView.h"
#include "support/FileSizeLimit.h"

#include <QCheckBox>
#include <QDir>
#include <QScrollArea>
#include <QToolButton>

namespace {

// Grabs the widget as currently rendered and writes it as settings-<name>.png under the build
// folder's screenshots directory, creating the directory first. Each step is a QVERIFY, so a
// failed grab or write records a failure in the running test.
void save(QWidget* widget, const QString& name)
{
    const QString dir = QStringLiteral(QUILL_BUILD_DIR "/screenshots");
    QVERIFY(QDir().mkpath(dir));
    const QImage image = widget->grab().toImage();
    QVERIFY(!image.isNull());
    QVERIFY(image.save(dir + QStringLiteral("/settings-") + name + QStringLiteral(".png")));
}

} // namespace

// Qt Test case whose slots each write one picture.
class SettingsScreenshotsTest : public QObject {
    Q_OBJECT

private slots:
    void settingsWindow();
    void settingsWindowWriteFailed();
    void aboutWindow();
    void privacyNotes();
};

void SettingsScreenshotsTest::settingsWindow()
{
    SettingsTestFixture fixture;
    UserDefaults::setValue(QStringLiteral("poemCategories"),
                           QStringList{QStringLiteral("Natur"), QStringLiteral("Liebe"), QStringLiteral("Zyklus 2")});
    // A saved backup folder makes its row show a path instead of the empty note.
    AppPreferences::saveFolder(QDir::homePath(), AppPreferences::FolderKind::backup);
    auto view = fixture.openWindow();
    // The whole column, not only what the window shows.
    QWidget* column = view->findChild<QScrollArea*>()->widget();
    // adjustSize gives the column its preferred size before the grab.
    column->adjustSize();
    save(column, QStringLiteral("window"));
    // The window itself, limited to the part of the column the scroll area shows.
    save(view.get(), QStringLiteral("window-top"));
}

// The note that a change was not kept, below the scrolled column.
void SettingsScreenshotsTest::settingsWindowWriteFailed()
{
    SettingsTestFixture fixture;
    auto view = fixture.openWindow();
    {
        // The click happens only while this FileSizeLimit is in scope, and the checks below expect
        // the write it causes to fail.
        const FileSizeLimit full(16);
        QTest::mouseClick(view->findChild<QCheckBox*>(QStringLiteral("automaticDailyBackupEnabled")), Qt::LeftButton);
    }
    QVERIFY(view->settingsWriteFailed());
    save(view.get(), QStringLiteral("window-write-failed"));
}

void SettingsScreenshotsTest::aboutWindow()
{
    AboutQuillSteadWindowController::shared().show();
    QWidget* window = AboutQuillSteadWindowController::shared().window();
    // Waiting for exposure lets the window paint before the grab.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    save(window, QStringLiteral("about"));
    // The About window belongs to a shared controller, so it is closed here and does not outlive
    // the test.
    window->close();
}

void SettingsScreenshotsTest::privacyNotes()
{
    // The privacy sheet is shown on its own, without a settings window around it.
    PrivacyInfoView sheet;
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    save(&sheet, QStringLiteral("privacy"));
}

QTEST_MAIN(SettingsScreenshotsTest)
#include "tst_SettingsScreenshots.moc"
