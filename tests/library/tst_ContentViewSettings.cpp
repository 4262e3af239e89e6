// The library window's menu commands of the settings and info windows, used as a person would:
// the menu items, the settings window they open, and a language switch made there that the
// library window follows at once, by mouse or by keys (the keyboard stays where it was).

#include "app/AppPreferences.h"
#include "editor/DetailHeaderBar.h"
#include "editor/FormattingToolbar.h"
#include "editor/PoemDetailView.h"
#include "editor/RichPoemTextView.h"
#include "editor/WritingStatsBar.h"
#include "library/DetailColumn.h"
#include "library/EmptyDetailBrandView.h"
#include "library/LibraryListColumn.h"
#include "library/LibraryTestArchive.h"
#include "library/PoemListModel.h"
#include "library/SearchField.h"
#include "library/SidebarButton.h"
#include "library/ToolPanel.h"
#include "library/ToolTile.h"
#include "settings/AboutQuillSteadWindowController.h"
#include "settings/SettingsCommands.h"
#include "settings/SettingsView.h"
#include "support/KeyboardInput.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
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
    void languageSwitchKeepsThePoetsPlace_data();
    void languageSwitchKeepsThePoetsPlace();
    void languageSwitchKeepsTheSearchBeingTyped();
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
    QVERIFY2(shownTexts(window->sidebar()).contains(QStringLiteral("LIBRARY")),
             qPrintable(shownTexts(window->sidebar()).join(u'|')));
    QVERIFY(!shownTexts(window->sidebar()).contains(QStringLiteral("BIBLIOTHEK")));
    QCOMPARE(window->mainToolBar()->findChild<QToolButton*>(QStringLiteral("newPoemButton"))->text(), QStringLiteral("New Poem"));
    QVERIFY(menuItem(*window, QStringLiteral("Settings…")));
    QCOMPARE(window->locale().language(), QLocale::English);
    QCOMPARE(rowTitles(*window), QStringList{QStringLiteral("Wald")});
    QCOMPARE(window->listColumn()->findChild<QLineEdit*>()->text(), QStringLiteral("Wa"));
    settings->close();
    UserDefaults::remove(QStringLiteral("appLanguage"));
}

void ContentViewSettingsTest::languageSwitchKeepsThePoetsPlace_data()
{
    QTest::addColumn<bool>("writer");
    QTest::newRow("editing") << false;
    QTest::newRow("writer mode") << true;
}

// A poet writing in a long poem switches the language in the settings and goes on: the same
// poem stays open in the same mode, with the caret, the selection, the scrolled text, the
// keyboard and the undo history as they were; only the texts around it speak English.
void ContentViewSettingsTest::languageSwitchKeepsThePoetsPlace()
{
    using KeyboardInput::focused;
    using KeyboardInput::press;
    QFETCH(bool, writer);
    LibraryTestArchive archive;
    UserDefaults::setValue(QStringLiteral("appLanguage"), QStringLiteral("german"));
    QStringList lines;
    for (int i = 1; i <= 90; ++i)
        lines << QStringLiteral("Zeile %1 vom langen Weg durch den Wald").arg(i);
    const QString original = lines.join(u'\n');
    archive.addSaved({.title = QStringLiteral("Wald"), .text = original});
    auto window = archive.shownWindow();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    LibraryController& controller = window->controller();

    QListView* list = window->listColumn()->listView();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    QPointer<PoemDetailView> pane = qobject_cast<PoemDetailView*>(window->detailColumn()->pane());
    QVERIFY(pane);
    Poem* poem = pane->poem();
    QVERIFY(poem);
    QTest::mouseClick(writer ? pane->headerBar()->writerButton() : pane->headerBar()->editButton(), Qt::LeftButton);
    QCOMPARE(pane->isEditing(), true);
    QCOMPARE(pane->isFocusMode(), writer);
    QTRY_COMPARE(window->sidebar()->isVisible(), !writer);
    RichPoemTextView* editor = pane->editor();
    QTRY_COMPARE(focused(), editor);

    // Words added at the end of the text, the last four letters selected backwards; then the
    // text scrolled back up a little, as the poet reads what came before.
    press(Qt::Key_End, Qt::ControlModifier);
    KeyboardInput::type(QStringLiteral(" Nachtrag"));
    for (int i = 0; i < 4; ++i)
        press(Qt::Key_Left, Qt::ShiftModifier);
    poem->finishTextWrites(); // the stored poem as typed
    QCOMPARE(poem->text().value_or(QString()), original + QStringLiteral(" Nachtrag"));
    const int position = editor->textCursor().position();
    const int anchor = editor->textCursor().anchor();
    QCOMPARE(anchor - position, 4);
    QCoreApplication::processEvents();
    QScrollBar* scrollBar = editor->verticalScrollBar();
    QVERIFY(scrollBar->maximum() > 600);
    scrollBar->setValue(scrollBar->maximum() - 300);
    const int scrolled = scrollBar->value();

    press(Qt::Key_Comma, Qt::ControlModifier);
    SettingsView* settings = window->settingsCommands().settingsWindow();
    QVERIFY(settings && settings->isVisible());
    QTest::mouseClick(settings->findChild<QPushButton*>(QStringLiteral("language-english")), Qt::LeftButton);
    QCOMPARE(AppPreferences::appLanguage(), AppPreferences::AppLanguage::English);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settings->close();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QCoreApplication::processEvents();

    // The same pane with the same poem, in the same mode; the window keeps its writer layout.
    QVERIFY(pane);
    QCOMPARE(window->detailColumn()->pane(), pane.data());
    QCOMPARE(pane->poem(), poem);
    QCOMPARE(pane->isEditing(), true);
    QCOMPARE(pane->isFocusMode(), writer);
    QCOMPARE(controller.isWriterModeActive(), writer);
    QCOMPARE(window->sidebar()->isVisible(), !writer);
    QCOMPARE(window->listColumn()->isVisible(), !writer);
    // The keyboard, the caret, the selection and the scrolled text where they were.
    QCOMPARE(focused(), editor);
    QCOMPARE(editor->textCursor().position(), position);
    QCOMPARE(editor->textCursor().anchor(), anchor);
    QCOMPARE(editor->verticalScrollBar()->value(), scrolled);

    // The pane's texts speak English.
    QCOMPARE(pane->headerBar()->backButton()->text(), QStringLiteral("List"));
    if (writer) {
        QCOMPARE(pane->headerBar()->doneButton()->text(), QStringLiteral("Done"));
        QVERIFY(pane->headerBar()->control(QStringLiteral("Hide Notes")));
        QCOMPARE(pane->headerBar()->writerTitleField()->placeholderText(), QStringLiteral("Title"));
        QVERIFY2(pane->footerStatsBar()->badgeTexts().join(u'|').contains(QStringLiteral("Words")),
                 qPrintable(pane->footerStatsBar()->badgeTexts().join(u'|')));
        QCOMPARE(pane->saveStatusLabel()->text(), QStringLiteral("Saved"));
    } else {
        QCOMPARE(pane->headerBar()->editButton()->text(), QStringLiteral("Edit"));
        QCOMPARE(pane->metaPanel()->publishedBox()->text(), QStringLiteral("Published"));
        QCOMPARE(pane->metaPanel()->titleField()->placeholderText(), QStringLiteral("Title"));
        QVERIFY2(pane->statsBar()->badgeTexts().join(u'|').contains(QStringLiteral("Words")),
                 qPrintable(pane->statsBar()->badgeTexts().join(u'|')));
        QVERIFY(pane->formattingToolbar());
        QVERIFY(pane->formattingToolbar()->button(QStringLiteral("Undo")));
    }

    // Typing goes on over the selection; Ctrl+Z takes it back, then the words typed before the
    // switch, and the stored poem follows each step.
    // The stored poem once what the editor handed over to be written is in.
    const auto stored = [poem] {
        poem->finishTextWrites();
        return poem->text().value_or(QString());
    };
    KeyboardInput::type(QStringLiteral("t"));
    QCOMPARE(stored(), original + QStringLiteral(" Nacht"));
    press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(stored(), original + QStringLiteral(" Nachtrag"));
    for (int i = 0; i < 12 && stored() != original; ++i)
        press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(stored(), original);
    QVERIFY(!archive.context().hasChanges());
    QCOMPARE(focused(), editor);
    UserDefaults::remove(QStringLiteral("appLanguage"));
}

// A poet halfway through typing a search switches the language and comes back: the keyboard is
// still in the search field with the caret where it was, and typing goes on there; the
// columns around it, down to the pickers, the category titles and the tools, speak English.
void ContentViewSettingsTest::languageSwitchKeepsTheSearchBeingTyped()
{
    using KeyboardInput::focused;
    using KeyboardInput::press;
    LibraryTestArchive archive;
    UserDefaults::setValue(QStringLiteral("appLanguage"), QStringLiteral("german"));
    archive.addSaved({.title = QStringLiteral("Wald"), .category = QStringLiteral("Natur")});
    archive.addSaved({.title = QStringLiteral("Weg")});
    archive.addSaved({.title = QStringLiteral("Meer")});
    auto window = archive.shownWindow();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    LibraryListColumn* list = window->listColumn();
    QLineEdit* search = list->searchField()->lineEdit();
    QTest::mouseClick(search, Qt::LeftButton);
    QTRY_COMPARE(focused(), search);
    KeyboardInput::type(QStringLiteral("Wd"));
    press(Qt::Key_Left);
    QCOMPARE(window->controller().searchText(), QStringLiteral("Wd"));

    press(Qt::Key_Comma, Qt::ControlModifier);
    SettingsView* settings = window->settingsCommands().settingsWindow();
    QVERIFY(settings && settings->isVisible());
    QTest::mouseClick(settings->findChild<QPushButton*>(QStringLiteral("language-english")), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settings->close();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    // The same field, with the keyboard, the text and the caret as they were.
    QCOMPARE(list, window->listColumn());
    QCOMPARE(focused(), search);
    QCOMPARE(search->text(), QStringLiteral("Wd"));
    QCOMPARE(search->cursorPosition(), 1);
    QCOMPARE(search->placeholderText(), QStringLiteral("Search title or text"));
    KeyboardInput::type(QStringLiteral("al"));
    QCOMPARE(search->text(), QStringLiteral("Wald"));
    QCOMPARE(window->controller().searchText(), QStringLiteral("Wald"));
    QCOMPARE(rowTitles(*window), QStringList{QStringLiteral("Wald")});

    // Everything else around it in English.
    QCOMPARE(list->searchModePicker()->currentText(), LibraryChoice::title(window->controller().searchMode()));
    QCOMPARE(list->sortModePicker()->currentText(), LibraryChoice::title(window->controller().sortMode()));
    QCOMPARE(list->sortModePicker()->accessibleName(), QStringLiteral("Sort"));
    const QStringList choices = sidebarChoices(window->sidebar());
    QVERIFY2(choices.contains(QStringLiteral("All categories")) && choices.contains(QStringLiteral("No category"))
                 && !choices.contains(QStringLiteral("Ohne Kategorie")),
             qPrintable(choices.join(u'|')));
    ToolTile* trash = window->sidebar()->toolPanel()->tile(QStringLiteral("Papierkorb"));
    QCOMPARE(trash->text(), QStringLiteral("Trash"));
    QCOMPARE(trash->subtitle(), QStringLiteral("0 deleted"));
    QVERIFY(shownTexts(window->sidebar()).contains(QStringLiteral("TOOLS")));
    QCOMPARE(window->detailColumn()->placeholder()->findChild<QLabel*>(QStringLiteral("emptyDetailText"))->text(),
             QStringLiteral("Choose a poem."));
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

// Choosing the language with the arrow keys turns the settings window to the other language;
// resetting a remembered folder builds the folder section anew. Each time the keyboard stays on the control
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
