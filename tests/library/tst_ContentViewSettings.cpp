// The library window's menu commands of the settings and info windows, used as a person would:
// the menu items, the settings window they open, and a language switch made there that the
// library window follows at once, by mouse or by keys (the keyboard stays where it was).

#include "app/AppPreferences.h"
#include "library/LibraryListColumn.h"
#include "library/LibraryTestArchive.h"
#include "library/SidebarButton.h"
#include "settings/AboutQuillSteadWindowController.h"
#include "settings/SettingsCommands.h"
#include "settings/SettingsView.h"
#include "support/KeyboardInput.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

QStringList shownTexts(QWidget* root)
{
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

// The titles of the sidebar's choices (drawn by the buttons themselves).
QStringList sidebarChoices(QWidget* sidebar)
{
    QStringList titles;
    for (SidebarButton* button : sidebar->findChildren<SidebarButton*>())
        if (button->isVisibleTo(sidebar))
            titles << button->text();
    return titles;
}

} // namespace

class ContentViewSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void menuItemsOpenTheirWindows();
    void languageSwitchRebuildsTheLibraryWindow();
    void categoryRenameReachesTheList();
    void controlsThatRebuildKeepTheKeyboard();
};

void ContentViewSettingsTest::menuItemsOpenTheirWindows()
{
    LibraryTestArchive archive;
    auto window = archive.shownWindow();
    QAction* updates = menuItem(*window, QStringLiteral("Nach Updates suchen…"));
    QVERIFY(updates);
    QVERIFY(!updates->isEnabled()); // no update feed configured

    QAction* about = menuItem(*window, QStringLiteral("Über quillStead"));
    about->trigger();
    about->trigger();
    QWidget* aboutWindow = AboutQuillSteadWindowController::shared().window();
    QVERIFY(aboutWindow && aboutWindow->isVisible());
    QVERIFY(shownTexts(aboutWindow).contains(QStringLiteral("quillStead")));
    aboutWindow->close();

    menuItem(*window, QStringLiteral("Einstellungen…"))->trigger();
    SettingsView* settings = window->settingsCommands().settingsWindow();
    QVERIFY(settings && settings->isVisible());
    QVERIFY(shownTexts(settings).contains(QStringLiteral("Einstellungen")));
    settings->close();
}

void ContentViewSettingsTest::languageSwitchRebuildsTheLibraryWindow()
{
    LibraryTestArchive archive;
    UserDefaults::setValue(QStringLiteral("appLanguage"), QStringLiteral("german"));
    archive.addSaved({.title = QStringLiteral("Wald")});
    archive.addSaved({.title = QStringLiteral("Meer")});
    auto window = archive.shownWindow();
    window->controller().setSearchText(QStringLiteral("Wa"));
    QCOMPARE(rowTitles(*window), QStringList{QStringLiteral("Wald")});
    QVERIFY(shownTexts(window->sidebar()).contains(QStringLiteral("BIBLIOTHEK")));

    menuItem(*window, QStringLiteral("Einstellungen…"))->trigger();
    SettingsView* settings = window->settingsCommands().settingsWindow();
    QTest::mouseClick(settings->findChild<QPushButton*>(QStringLiteral("language-english")), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Window texts, menus and locale follow at once; the list keeps its search.
    QVERIFY2(shownTexts(window->sidebar()).contains(QStringLiteral("LIBRARY")), qPrintable(shownTexts(window->sidebar()).join(u'|')));
    QVERIFY(!shownTexts(window->sidebar()).contains(QStringLiteral("BIBLIOTHEK")));
    QCOMPARE(window->mainToolBar()->findChild<QToolButton*>(QStringLiteral("newPoemButton"))->text(), QStringLiteral("New Poem"));
    QVERIFY(menuItem(*window, QStringLiteral("Settings…")));
    QCOMPARE(window->locale().language(), QLocale::English);
    QCOMPARE(rowTitles(*window), QStringList{QStringLiteral("Wald")});
    QCOMPARE(window->listColumn()->findChild<QLineEdit*>()->text(), QStringLiteral("Wa"));
    settings->close();
    UserDefaults::remove(QStringLiteral("appLanguage"));
}

void ContentViewSettingsTest::categoryRenameReachesTheList()
{
    LibraryTestArchive archive;
    UserDefaults::setValue(QStringLiteral("poemCategories"), QStringList{QStringLiteral("Natur")});
    archive.addSaved({.title = QStringLiteral("Wald"), .category = QStringLiteral("Natur")});
    auto window = archive.shownWindow();
    QVERIFY(sidebarChoices(window->sidebar()).contains(QStringLiteral("Natur")));
    menuItem(*window, QStringLiteral("Einstellungen…"))->trigger();
    SettingsView* settings = window->settingsCommands().settingsWindow();
    QWidget* row = settings->findChild<QWidget*>(QStringLiteral("categoryRow"));
    auto* edit = row->findChild<QLineEdit*>(QStringLiteral("categoryEdit"));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Landschaft"));
    QTest::mouseClick(row->findChild<QPushButton*>(QStringLiteral("renameCategory")), Qt::LeftButton);
    QTRY_VERIFY2(sidebarChoices(window->sidebar()).contains(QStringLiteral("Landschaft")),
                 qPrintable(sidebarChoices(window->sidebar()).join(u'|')));
    QVERIFY(!sidebarChoices(window->sidebar()).contains(QStringLiteral("Natur")));
    settings->close();
}

// Choosing the language with the arrow keys builds the settings window anew in the other
// language; so does resetting a remembered folder. Each time the keyboard stays on the control
// just used, in view, and Tab goes on from there.
void ContentViewSettingsTest::controlsThatRebuildKeepTheKeyboard()
{
    using KeyboardInput::focused;
    using KeyboardInput::press;
    LibraryTestArchive archive;
    UserDefaults::setValue(QStringLiteral("appLanguage"), QStringLiteral("german"));
    QTemporaryDir folder;
    AppPreferences::saveFolder(folder.path(), AppPreferences::FolderKind::csv);
    auto window = archive.shownWindow();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    press(Qt::Key_Comma, Qt::ControlModifier);
    SettingsView* settings = window->settingsCommands().settingsWindow();
    QVERIFY(settings && settings->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(settings));
    auto* scroll = settings->findChild<QScrollArea*>(QStringLiteral("settingsScroll"));
    const auto inView = [scroll](QWidget* widget) {
        return scroll->viewport()->rect().contains(QRect(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size()));
    };
    const auto tabTo = [&](const QString& namePrefix) {
        for (int i = 0; i < 60; ++i) {
            if (focused() && focused()->objectName().startsWith(namePrefix))
                return true;
            press(Qt::Key_Tab);
        }
        return false;
    };

    // Tab reaches the language choice at one of its buttons; the arrows go from button to
    // button, and choose where they come to the one after the chosen language.
    QVERIFY(tabTo(QStringLiteral("language-")));
    for (int i = 0; i < 3 && AppPreferences::appLanguage() == AppPreferences::AppLanguage::German; ++i)
        press(Qt::Key_Right);
    QCOMPARE(AppPreferences::appLanguage(), AppPreferences::AppLanguage::English);
    QCOMPARE(settings->windowTitle(), QStringLiteral("Settings"));
    QWidget* choice = focused();
    QVERIFY(choice);
    QCOMPARE(choice->objectName(), QStringLiteral("language-english"));
    QCOMPARE(choice->window(), settings);
    QVERIFY(choice->isVisible());
    QVERIFY(qobject_cast<QPushButton*>(choice)->isChecked());
    QVERIFY(inView(choice));
    // The second arrow goes on from there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    press(Qt::Key_Left);
    QCOMPARE(AppPreferences::appLanguage(), AppPreferences::AppLanguage::German);
    QCOMPARE(settings->windowTitle(), QStringLiteral("Einstellungen"));
    QCOMPARE(focused()->objectName(), QStringLiteral("language-german"));
    QVERIFY(inView(focused()));
    // Tab leaves the language choice forwards, not from the top of the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int languageTop = focused()->mapTo(scroll->widget(), QPoint(0, 0)).y();
    press(Qt::Key_Tab);
    QVERIFY(settings->isAncestorOf(focused()));
    QVERIFY2(focused()->mapTo(scroll->widget(), QPoint(0, 0)).y() >= languageTop, qPrintable(focused()->objectName()));

    // Resetting the CSV folder builds the folder section anew: the keyboard stays on its row.
    const auto onCSVReset = [] {
        return focused() && focused()->objectName() == u"resetFolder"
            && focused()->parentWidget()->objectName() == u"folderRow-csvFolderBookmark";
    };
    for (int i = 0; i < 60 && !onCSVReset(); ++i)
        press(Qt::Key_Tab);
    QVERIFY(onCSVReset());
    QCOMPARE(focused()->parentWidget()->objectName(), QStringLiteral("folderRow-csvFolderBookmark"));
    press(Qt::Key_Space);
    QVERIFY(!AppPreferences::resolvedFolder(AppPreferences::FolderKind::csv));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(focused()->objectName(), QStringLiteral("resetFolder"));
    QCOMPARE(focused()->parentWidget()->objectName(), QStringLiteral("folderRow-csvFolderBookmark"));
    QTRY_VERIFY(focused()->isVisible());
    QTRY_VERIFY(inView(focused()));
    settings->close();
    UserDefaults::remove(QStringLiteral("appLanguage"));
}

QTEST_MAIN(ContentViewSettingsTest)
#include "tst_ContentViewSettings.moc"
