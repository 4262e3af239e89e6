// The library window's menu commands of the settings and info windows, used as a person would:
// the menu items, the settings window they open, and a language switch made there that the
// library window follows at once.

#include "app/AppPreferences.h"
#include "library/LibraryListColumn.h"
#include "library/LibraryTestArchive.h"
#include "library/SidebarButton.h"
#include "settings/AboutQuillSteadWindowController.h"
#include "settings/SettingsCommands.h"
#include "settings/SettingsView.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

QAction* menuItem(ContentView& window, const QString& text)
{
    for (QAction* menu : window.menuBar()->actions())
        for (QAction* item : menu->menu()->actions())
            if (item->text() == text)
                return item;
    return nullptr;
}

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

QTEST_MAIN(ContentViewSettingsTest)
#include "tst_ContentViewSettings.moc"
