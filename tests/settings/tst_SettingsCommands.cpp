/*
 * Drives SettingsCommands through its menus, actions and keys as a user would, and checks what
 * follows. It covers the menu bar it installs, first in the default language and then in English;
 * the update item tracking whether the updater has a feed; single About and settings windows
 * however often their items fire; feedback reaching the shared workspace as a mail link; and the
 * desktop shortcuts. Each test builds its own SettingsTestFixture before SettingsCommands, which
 * takes the fixture's context and updates. Tests that look at menus call installMenus on a
 * QMainWindow's bar first.
 */
#include "SettingsTestFixture.h"

#include "app/AppPreferences.h"
#include "app/L10n.h"
#include "platform/Workspace.h"
#include "settings/AboutQuillSteadView.h"
#include "settings/AboutQuillSteadWindowController.h"
#include "settings/SettingsCommands.h"
#include "support/RecordingWorkspace.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

namespace {

// Flattens the bar into one list as a reader would see it: each menu title, then its items
// indented by two spaces, with a dash for each separator. Every top-level action must carry a
// menu, because its menu() is used without a check.
QStringList menuTexts(QMenuBar* bar)
{
    QStringList texts;
    for (QAction* menuAction : bar->actions()) {
        texts << menuAction->text();
        for (QAction* item : menuAction->menu()->actions())
            texts << (item->isSeparator() ? QStringLiteral("—") : QStringLiteral("  ") + item->text());
    }
    return texts;
}

// Searches the items of every top-level menu, one level deep, and returns the first whose text
// matches exactly. Returns nullptr when none does, so callers QVERIFY the result before triggering
// it.
QAction* item(QMenuBar* bar, const QString& text)
{
    for (QAction* menuAction : bar->actions())
        for (QAction* a : menuAction->menu()->actions())
            if (a->text() == text)
                return a;
    return nullptr;
}

} // namespace

// Qt Test case: each private slot runs as one test, in declaration order, under the application
// object that QTEST_MAIN creates.
class SettingsCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void menusAndTheirTexts();
    void updateItemFollowsTheUpdater();
    void aboutItemTwiceIsOneWindow();
    void settingsItemOpensOneWindow();
    void feedbackItemOpensTheMail();
    void keysOpenAndCloseTheWindows();
};

void SettingsCommandsTest::menusAndTheirTexts()
{
    SettingsTestFixture fixture;
    QMainWindow window;
    SettingsCommands commands(fixture.context(), fixture.updates());
    commands.installMenus(window.menuBar());
    QCOMPARE(menuTexts(window.menuBar()),
             (QStringList{"quillStead", "  Über quillStead", "  Nach Updates suchen…", "—", "  Einstellungen…", "—", "  Beenden",
                          "Hilfe", "  Feedback senden…"}));

    // A language change renames the items at once.
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    // The preference is set before the announcement so that the installed items find English when
    // they read their texts again.
    L10n::announceLanguageChange();
    QCOMPARE(menuTexts(window.menuBar()),
             (QStringList{"quillStead", "  About quillStead", "  Check for Updates…", "—", "  Settings…", "—", "  Quit", "Help",
                          "  Send Feedback…"}));
    // Puts the language back to the system choice so the English setting is not left behind for
    // later tests.
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::System);
}

void SettingsCommandsTest::updateItemFollowsTheUpdater()
{
    {
        SettingsTestFixture fixture;
        SettingsCommands commands(fixture.context(), fixture.updates());
        QVERIFY(!commands.checkForUpdatesAction()->isEnabled());
    }
    QTemporaryDir dir;
    // A minimal feed file; a fixture given its path as the first value has something to check,
    // which enables the item.
    const QString feed = dir.filePath(QStringLiteral("appcast.xml"));
    QFile file(feed);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<rss/>");
    file.close();
    SettingsTestFixture fixture({feed, QString()});
    SettingsCommands commands(fixture.context(), fixture.updates());
    QVERIFY(commands.checkForUpdatesAction()->isEnabled());
    commands.checkForUpdatesAction()->trigger();
    // The check ends asynchronously, so QTRY_VERIFY polls until a check date is recorded; the item
    // must be enabled again once it has.
    QTRY_VERIFY(fixture.updates().lastUpdateCheckDate().has_value());
    QVERIFY(commands.checkForUpdatesAction()->isEnabled());
}

void SettingsCommandsTest::aboutItemTwiceIsOneWindow()
{
    SettingsTestFixture fixture;
    QMainWindow window;
    SettingsCommands commands(fixture.context(), fixture.updates());
    commands.installMenus(window.menuBar());
    QAction* about = item(window.menuBar(), QStringLiteral("Über quillStead"));
    QVERIFY(about);
    about->trigger();
    about->trigger();
    // Two triggers must leave exactly one visible About view among all top-level widgets, so the
    // second trigger reuses the window of the shared controller.
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        shown += (qobject_cast<AboutQuillSteadView*>(w) && w->isVisible()) ? 1 : 0;
    QCOMPARE(shown, 1);
    QWidget* aboutWindow = AboutQuillSteadWindowController::shared().window();
    QVERIFY(visibleLabelTexts(aboutWindow).contains(QStringLiteral("Eine Schreib- und Verwaltungsapp für Gedichte.")));
    // The shared window outlives this test, so it is closed here to keep it out of the next one.
    aboutWindow->close();
}

void SettingsCommandsTest::settingsItemOpensOneWindow()
{
    SettingsTestFixture fixture;
    UserDefaults::setValue(QStringLiteral("poemCategories"), QStringList{QStringLiteral("Natur")});
    SettingsCommands commands(fixture.context(), fixture.updates());
    commands.settingsAction()->trigger();
    // A QPointer turns null once the window is destroyed, which the check after close relies on.
    QPointer<SettingsView> first = commands.settingsWindow();
    QVERIFY(first && first->isVisible());
    QCOMPARE(first->windowTitle(), QStringLiteral("Einstellungen"));
    QVERIFY(visibleLabelTexts(first).contains(QStringLiteral("Kategorien")));
    commands.settingsAction()->trigger();
    // The second trigger returns the very window of the first instead of building another.
    QCOMPARE(commands.settingsWindow(), first.data());

    // Closing and opening again builds a fresh window that reads the settings anew.
    first->close();
    // Destruction does not happen at once inside close(), so QTRY_VERIFY waits for the pointer to
    // clear.
    QTRY_VERIFY(!first);
    // The value is written only after the first window is gone; seeing it in the next window shows
    // the window was rebuilt from the stored settings rather than reused.
    UserDefaults::setValue(QStringLiteral("poemFooterAuthor"), QStringLiteral("Anna"));
    commands.settingsAction()->trigger();
    QVERIFY(commands.settingsWindow());
    QCOMPARE(commands.settingsWindow()->findChild<QLineEdit*>(QStringLiteral("poemFooterAuthor"))->text(),
             QStringLiteral("Anna"));
}

void SettingsCommandsTest::feedbackItemOpensTheMail()
{
    SettingsTestFixture fixture;
    auto workspace = std::make_unique<RecordingWorkspace>();
    // A reference is kept before ownership passes to Workspace::setShared, so the test can still
    // read what was opened.
    RecordingWorkspace& recorded = *workspace;
    Workspace::setShared(std::move(workspace));
    SettingsCommands commands(fixture.context(), fixture.updates());
    commands.feedbackAction()->trigger();
    // Exactly one URL was opened, and its scheme is mailto.
    QCOMPARE(recorded.opened.size(), 1);
    QCOMPARE(recorded.opened[0].scheme(), QStringLiteral("mailto"));
}

// What the desktop's keys do, sent to whichever window is active as a keyboard would:
// Ctrl+, opens the settings, Ctrl+W closes them, Escape and Ctrl+W close the About window,
// Ctrl+Q closes the window of the menus (the program's quit path).
void SettingsCommandsTest::keysOpenAndCloseTheWindows()
{
    SettingsTestFixture fixture;
    QMainWindow window;
    SettingsCommands commands(fixture.context(), fixture.updates());
    commands.installMenus(window.menuBar());
    window.show();
    // The window must be active before key clicks, or the shortcuts of its menus would not fire.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(commands.settingsAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    QCOMPARE(commands.quitAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

    QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
    QPointer<SettingsView> settings = commands.settingsWindow();
    QVERIFY(settings && settings->isVisible());
    settings->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(settings));
    // Keys go to the focused widget when there is one, otherwise to the window itself, the way a
    // keyboard delivers them.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : settings.data(), Qt::Key_W, Qt::ControlModifier);
    QTRY_VERIFY(!settings);

    // Each pass shows the About window afresh through the shared controller and closes it with one
    // key: first Escape, then Ctrl+W.
    for (const auto& key : {std::pair{Qt::Key_Escape, Qt::NoModifier}, std::pair{Qt::Key_W, Qt::ControlModifier}}) {
        AboutQuillSteadWindowController::shared().show();
        QPointer<QWidget> about = AboutQuillSteadWindowController::shared().window();
        QVERIFY(QTest::qWaitForWindowActive(about));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : about.data(), key.first,
                        Qt::KeyboardModifiers(key.second));
        QTRY_VERIFY(!about);
    }

    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    // Ctrl+Q is checked right after the click without waiting, so the window is hidden at once.
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(SettingsCommandsTest)
#include "tst_SettingsCommands.moc"
