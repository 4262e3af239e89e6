/*
 * Test helpers and fixtures that act on a ContentView only through its public widgets and model.
 * ShownWindow fills a fresh LibraryTestArchive, saves it, then builds and shows the window.
 * QuittableWindow adds a delegate on top of that already-built window. The card, count and menu
 * helpers read the list column's model and widgets as they are at the moment of the call.
 * resetContentViewState undoes the shared state that a test may leave behind.
 */
#pragma once

// What the library window tests share: a window on a test archive, shown, the helpers that
// drive it as a person does (typing, clicking cards and tiles, reading the count line), the
// sample archive of the screenshots, and the clean-up after each test.

#include "app/L10n.h"
#include "app/QuillSteadApplicationDelegate.h"
#include "backup_export/BackupActions.h"
#include "backup_export/BackupCodec.h"
#include "backup_export/BackupRestoreView.h"
#include "editor/DetailHeaderBar.h"
#include "editor/PoemDetailView.h"
#include "editor/RichPoemTextView.h"
#include "import/ImportReportStore.h"
#include "import/ImportUndoStore.h"
#include "library/BrandLogo.h"
#include "library/CategoryFilterButton.h"
#include "library/DetailColumn.h"
#include "library/LibraryListColumn.h"
#include "library/LibrarySidebar.h"
#include "library/LibraryTestArchive.h"
#include "library/MissingTextHint.h"
#include "library/PoemListModel.h"
#include "library/ScopeButton.h"
#include "library/SearchField.h"
#include "library/SelectableStatusText.h"
#include "library/ToolPanel.h"
#include "library/ToolTile.h"
#include "library/TrashView.h"
#include "library/WindowFrameOverlay.h"
#include "library/WriterTestPane.h"
#include "platform/ApplicationFolder.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "shared/AnsweringPanelService.h"
#include "shared/LibraryWindow.h"
#include "support/FileSizeLimit.h"
#include "support/RawConnection.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using Scope = SidebarScope;

// Registers SearchMode with Qt's meta-type system so that it can be held in a QVariant, which
// QTest's data-driven columns require.
Q_DECLARE_METATYPE(SearchMode)

// Types like a keyboard does, one character at a time (umlauts included).
inline void type(QWidget* widget, const QString& text)
{
    // Each character goes out as its own key click with Qt::Key_unknown and the character as the
    // event text, so the widget gets text input rather than a key code.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// What the cards show, top to bottom.
inline QStringList cardTitles(const ContentView& window)
{
    // Rows are read in model order with the default display role, so the list matches the cards
    // from top to bottom.
    const PoemListModel* model = window.listColumn()->model();
    QStringList titles;
    for (int i = 0; i < model->rowCount(); ++i)
        titles << model->index(i).data().toString();
    return titles;
}

inline int cardRow(const ContentView& window, const QString& title)
{
    // indexOf gives -1 when no card has this title; the qsizetype result is narrowed to int.
    return int(cardTitles(window).indexOf(title));
}

// The poem of the card with `title` open for editing by the pencil, the keyboard at the end of
// its text; null when the pane or its editor did not come.
inline PoemDetailView* editAtTheEnd(ContentView& window, const QString& title)
{
    // The card must be clicked first so that a detail pane exists; if the title has no card, the
    // row passed is -1.
    clickCard(window, cardRow(window, title));
    PoemDetailView* pane = detailPane(window);
    if (!pane)
        return nullptr;
    QTest::mouseClick(pane->headerBar()->editButton(), Qt::LeftButton);
    // Waits, up to qWaitFor's default timeout, until the pane reports editing and its editor
    // accepts input; a timeout yields nullptr.
    if (!QTest::qWaitFor([pane] { return pane->isEditing() && !pane->editor()->isReadOnly(); }))
        return nullptr;
    // Focus goes to the editor so that later typed keys reach it; Ctrl+End then puts the caret
    // after the last character.
    pane->editor()->setFocus();
    QTest::keyClick(pane->editor(), Qt::Key_End, Qt::ControlModifier);
    return pane;
}

inline bool cardSelected(const ContentView& window, int row)
{
    // Selection is read from the model's own IsSelectedRole, not from a view selection model.
    return window.listColumn()->model()->index(row).data(PoemListModel::IsSelectedRole).toBool();
}

inline QString countLine(const ContentView& window)
{
    return window.listColumn()->countLabel()->text();
}

inline CategoryFilterButton* categoryButton(const ContentView& window, const QString& title)
{
    // Returns the first button whose text matches exactly, or nullptr if none does.
    for (CategoryFilterButton* button : window.sidebar()->categoryButtons()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

inline void triggerContextMenu(ContentView& window, int row, int item)
{
    // The unique_ptr deletes the menu when the helper returns. `item` indexes all actions,
    // separators included, and at() does not tolerate an out-of-range index.
    std::unique_ptr<QMenu> menu(window.listColumn()->makeContextMenu(row));
    menu->actions().at(item)->trigger();
}

// Clicks a tile of the tool panel, as a person starts the actions.
inline void clickTile(ContentView& window, const char* title)
{
    ToolTile* tile = window.sidebar()->toolPanel()->tile(QString::fromUtf8(title));
    // A failing QVERIFY returns only from this helper; the calling test keeps running unless it
    // checks for the failure.
    QVERIFY(tile && tile->isVisible() && tile->isEnabled());
    QTest::mouseClick(tile, Qt::LeftButton);
}

inline QStringList safetyBackups(const QString& prefix)
{
    // Only file names are returned, those matching "<prefix>-*.json" in the Safety Backups folder
    // of the application folder.
    return QDir(ApplicationFolder::path() + QStringLiteral("/Safety Backups"))
        .entryList({prefix + QStringLiteral("-*.json")}, QDir::Files);
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    // As in clickTile, a failed write ends only this helper, not the test.
    QVERIFY(TestFiles::write(path, bytes));
}

// Five poems in the archive, one in the trash.
inline void addArchive(LibraryTestArchive& archive)
{
    archive.add({.title = QStringLiteral("Über die Brücke"),
                 .text = QStringLiteral("Wasser"),
                 .category = QStringLiteral("Natur"),
                 .published = true,
                 .date = LibraryTestArchive::day(4)});
    archive.add({.title = QStringLiteral("Herbst"),
                 .text = QStringLiteral("Blätter fallen"),
                 .category = QStringLiteral("Natur"),
                 .podcast = true});
    archive.add({.title = QStringLiteral("Stadtlicht"), .category = QStringLiteral("Stadt")});
    archive.add({.title = QString(), .text = QStringLiteral("Ohne Namen")});
    // changedMinutesAgo 0 makes Winter the most recently changed poem; the others fall back to
    // creation order, each one newer than the one before.
    archive.add({.title = QStringLiteral("Winter"), .text = QStringLiteral("Schnee"), .published = true, .changedMinutesAgo = 0});
    archive.add({.title = QStringLiteral("Verworfen"), .deletedAt = LibraryTestArchive::base()});
    // add() only inserts into the context; without this save the window would be built on unsaved
    // poems.
    archive.save();
}

struct ShownWindow {
    LibraryTestArchive archive;
    std::unique_ptr<ContentView> window;

    // Any function that fills an archive can replace the default; it runs before the window
    // exists, so the window opens on its poems.
    explicit ShownWindow(void (*fill)(LibraryTestArchive&) = addArchive)
    {
        fill(archive);
        window = archive.window();
        window->show();
        // A failed wait returns only from the constructor, and the test then goes on with a window
        // that may not be exposed.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
};

// A shown window whose closing and quitting take the program's quit path, with the keyboard in
// it.
struct QuittableWindow : ShownWindow {
    // Base classes are constructed before members, so archive and window already exist when the
    // delegate takes the archive's context.
    QuillSteadApplicationDelegate delegate{archive.context()};

    QuittableWindow()
    {
        // The window is put under the delegate's watch before the wait for activation, so closing
        // it follows the quit path from the start.
        delegate.watchMainWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
};

// A sample archive for the screenshots: 30 poems and 4 in the trash.
inline constexpr const char* kTitles[] = {
    "Über die Brücke",
    "Herbstabend am Fluss",
    "Die Amsel im Schnee",
    "Straßenlaternen",
    "Nachtgesang",
    "Gedicht 2",
    "Gedicht 10",
    "Ödnis (Entwurf)",
    "Wintermorgen",
    "Das leise Haus",
    "Am Meer",
    "Café No. 5",
    "Lichtung",
    "Zwischen den Jahren",
    "Kinderlied",
    "Regen über Dächern",
    "",
    "Sommerfrische",
    "Abschied am Bahnsteig",
    "Die alte Uhr",
    "Frühling in der Stadt",
    "Wolkenzug",
    "Mondlied",
    "Der Gärtner",
    "Schwalben",
    "Ein Brief an niemanden",
    "Heimweg",
    "Feldweg im August",
    "Sternbilder",
    "Ende des Sommers",
};

// Eight lines; fillSampleArchive picks them modulo 8, so each poem starts one line further on.
inline constexpr const char* kLines[] = {
    "Der Abend legt sich sanft auf alle Dächer,",
    "und in den Gassen flüstert noch der Wind,",
    "ein Licht geht an, dann zwei, dann immer mehr,",
    "als ob die Fenster kleine Sterne sind.",
    "Ich gehe langsam über nasse Steine,",
    "die Stadt atmet, und irgendwo ein Lied,",
    "das niemand singt und das doch alle kennen,",
    "weil es in jedem stillen Herzen blüht.",
};

// Seven entries picked by i % 7; the empty entry leaves the category unset.
inline constexpr const char* kCategories[] = {"Natur", "Liebe", "Stadt", "Jahreszeiten", "", "Natur", "Kindheit"};

inline void fillSampleArchive(LibraryTestArchive& archive)
{
    for (int i = 0; i < 30; ++i) {
        PoemFixture spec;
        spec.title = QString::fromUtf8(kTitles[i]);
        if (i % 7 != 3) {
            QStringList lines;
            for (int l = 0; l < 4 + i % 5; ++l)
                lines << QString::fromUtf8(kLines[(i + l) % 8]);
            spec.text = lines.join(QLatin1Char('\n'));
        }
        const QString category = QString::fromUtf8(kCategories[i % 7]);
        if (!category.isEmpty())
            spec.category = category;
        spec.published = i % 3 == 0;
        spec.podcast = i % 5 == 0;
        // i = 4, 15 and 26 get no date. The day 1 + (i*7) % 28 never goes past 28, so every month
        // gives a valid date.
        if (i % 11 != 4)
            spec.date = QDateTime(QDate(2019 + i % 6, 1 + i % 12, 1 + (i * 7) % 28), QTime(9, 0), Qt::UTC);
        // Each poem is 90 minutes older than the one before, so i = 0 is the newest.
        spec.changedMinutesAgo = i * 90;
        archive.add(spec);
    }
    for (int i = 0; i < 4; ++i) {
        PoemFixture trashed;
        trashed.title = i == 2 ? QString() : QStringLiteral("Verworfen %1").arg(i + 1);
        if (i % 2 == 0)
            trashed.category = QStringLiteral("Entwürfe");
        // The trashed poems are deleted 0, 7, 14 and 21 hours before base(); the third one has no
        // title, and the first and third have the Entwürfe category.
        trashed.deletedAt = LibraryTestArchive::base().addSecs(-3600 * 7 * i);
        archive.add(trashed);
    }
    archive.save();
}

inline QString screenshotPath(const QString& name)
{
    // QUILL_BUILD_DIR is a macro that must be defined at compile time; mkpath creates the
    // screenshots folder if it is missing.
    const QString dir = QStringLiteral(QUILL_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// After each test: no test panel or file manager, the German interface, no import record or
// report, and an empty application folder.
inline void resetContentViewState()
{
    // Nulling the shared services means no test panel or file manager is left over for the next
    // test.
    PanelService::setShared(nullptr);
    Workspace::setShared(nullptr);
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    ImportUndoStore::clear();
    QFile::remove(ImportReportStore::fileURL());
    // Removing the whole application folder also removes the safety backups that safetyBackups
    // lists.
    QDir(ApplicationFolder::path()).removeRecursively();
}
