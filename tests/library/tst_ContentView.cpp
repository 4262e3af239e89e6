// The library window driven as a person uses it: typing, pickers, scopes, categories, cards,
// their context menu, the toolbar, the tool tiles (backup, restore sheet, reader package, daily
// backup, CSV import) with panels answered by a test service, and closing the window.

#include "app/L10n.h"
#include "app/QuillSteadApplicationDelegate.h"
#include "library/AnsweringPanelService.h"
#include "library/CategoryFilterButton.h"
#include "library/LibraryListColumn.h"
#include "library/LibrarySidebar.h"
#include "library/SelectableStatusText.h"
#include "library/LibraryTestArchive.h"
#include "library/MissingTextHint.h"
#include "library/PoemListModel.h"
#include "library/ScopeButton.h"
#include "library/SearchField.h"
#include "library/BrandLogo.h"
#include "library/DetailColumn.h"
#include "editor/DetailHeaderBar.h"
#include "editor/PoemDetailView.h"
#include "editor/RichPoemTextView.h"
#include "library/ToolPanel.h"
#include "library/ToolTile.h"
#include "library/TrashView.h"
#include "library/WindowFrameOverlay.h"
#include "library/WriterTestPane.h"
#include "backup_export/BackupActions.h"
#include "backup_export/BackupCodec.h"
#include "backup_export/BackupRestoreView.h"
#include "import/ImportReportStore.h"
#include "import/ImportUndoStore.h"
#include "platform/ApplicationFolder.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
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
#include <QPushButton>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>
#include <QTextBrowser>
#include <QtTest>

using Scope = SidebarScope;

Q_DECLARE_METATYPE(SearchMode)

namespace {

// Types like a keyboard does, one character at a time (umlauts included).
void type(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// What the cards show, top to bottom.
QStringList cardTitles(const ContentView& window)
{
    const PoemListModel* model = window.listColumn()->model();
    QStringList titles;
    for (int i = 0; i < model->rowCount(); ++i)
        titles << model->index(i).data().toString();
    return titles;
}

int cardRow(const ContentView& window, const QString& title)
{
    return int(cardTitles(window).indexOf(title));
}

void clickCard(ContentView& window, int row)
{
    QListView* list = window.listColumn()->listView();
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

bool cardSelected(const ContentView& window, int row)
{
    return window.listColumn()->model()->index(row).data(PoemListModel::IsSelectedRole).toBool();
}

QString countLine(const ContentView& window)
{
    return window.listColumn()->countLabel()->text();
}

CategoryFilterButton* categoryButton(const ContentView& window, const QString& title)
{
    for (CategoryFilterButton* button : window.sidebar()->categoryButtons()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

void triggerContextMenu(ContentView& window, int row, int item)
{
    std::unique_ptr<QMenu> menu(window.listColumn()->makeContextMenu(row));
    menu->actions().at(item)->trigger();
}

// Clicks a tile of the tool panel, as a person starts the actions.
void clickTile(ContentView& window, const char* title)
{
    ToolTile* tile = window.sidebar()->toolPanel()->tile(QString::fromUtf8(title));
    QVERIFY(tile && tile->isVisible() && tile->isEnabled());
    QTest::mouseClick(tile, Qt::LeftButton);
}

QStringList safetyBackups(const QString& prefix)
{
    return QDir(ApplicationFolder::path() + QStringLiteral("/Safety Backups"))
        .entryList({prefix + QStringLiteral("-*.json")}, QDir::Files);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QVERIFY(TestFiles::write(path, bytes));
}

// Five poems in the archive, one in the trash.
void addArchive(LibraryTestArchive& archive)
{
    archive.add({.title = QStringLiteral("Über die Brücke"), .text = QStringLiteral("Wasser"),
                 .category = QStringLiteral("Natur"), .published = true, .date = LibraryTestArchive::day(4)});
    archive.add({.title = QStringLiteral("Herbst"), .text = QStringLiteral("Blätter fallen"),
                 .category = QStringLiteral("Natur"), .podcast = true});
    archive.add({.title = QStringLiteral("Stadtlicht"), .category = QStringLiteral("Stadt")});
    archive.add({.title = QString(), .text = QStringLiteral("Ohne Namen")});
    archive.add({.title = QStringLiteral("Winter"), .text = QStringLiteral("Schnee"), .published = true,
                 .changedMinutesAgo = 0});
    archive.add({.title = QStringLiteral("Verworfen"), .deletedAt = LibraryTestArchive::base()});
    archive.save();
}

struct ShownWindow {
    LibraryTestArchive archive;
    std::unique_ptr<ContentView> window;

    explicit ShownWindow(void (*fill)(LibraryTestArchive&) = addArchive)
    {
        fill(archive);
        window = archive.window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
};

// A sample archive for the screenshots: 30 poems and 4 in the trash.
const char* const kTitles[] = {
    "Über die Brücke", "Herbstabend am Fluss", "Die Amsel im Schnee", "Straßenlaternen", "Nachtgesang",
    "Gedicht 2", "Gedicht 10", "Ödnis (Entwurf)", "Wintermorgen", "Das leise Haus",
    "Am Meer", "Café No. 5", "Lichtung", "Zwischen den Jahren", "Kinderlied",
    "Regen über Dächern", "", "Sommerfrische", "Abschied am Bahnsteig", "Die alte Uhr",
    "Frühling in der Stadt", "Wolkenzug", "Mondlied", "Der Gärtner", "Schwalben",
    "Ein Brief an niemanden", "Heimweg", "Feldweg im August", "Sternbilder", "Ende des Sommers",
};

const char* const kLines[] = {
    "Der Abend legt sich sanft auf alle Dächer,",
    "und in den Gassen flüstert noch der Wind,",
    "ein Licht geht an, dann zwei, dann immer mehr,",
    "als ob die Fenster kleine Sterne sind.",
    "Ich gehe langsam über nasse Steine,",
    "die Stadt atmet, und irgendwo ein Lied,",
    "das niemand singt und das doch alle kennen,",
    "weil es in jedem stillen Herzen blüht.",
};

const char* const kCategories[] = {"Natur", "Liebe", "Stadt", "Jahreszeiten", "", "Natur", "Kindheit"};

void fillSampleArchive(LibraryTestArchive& archive)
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
        if (i % 11 != 4)
            spec.date = QDateTime(QDate(2019 + i % 6, 1 + i % 12, 1 + (i * 7) % 28), QTime(9, 0), Qt::UTC);
        spec.changedMinutesAgo = i * 90;
        archive.add(spec);
    }
    for (int i = 0; i < 4; ++i) {
        PoemFixture trashed;
        trashed.title = i == 2 ? QString() : QStringLiteral("Verworfen %1").arg(i + 1);
        if (i % 2 == 0)
            trashed.category = QStringLiteral("Entwürfe");
        trashed.deletedAt = LibraryTestArchive::base().addSecs(-3600 * 7 * i);
        archive.add(trashed);
    }
    archive.save();
}

QString screenshotPath(const QString& name)
{
    const QString dir = QStringLiteral(QUILL_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

} // namespace

class ContentViewTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void writesScreenshots();
    void startupShowsTheArchive();
    void typingSearchesAndClearsTheSelection();
    void pickersChangeModeAndOrder();
    void choiceTheSettingsCannotKeepIsReported();
    void scopesAndCategoriesFilter();
    void duplicateAndTrashFromTheContextMenu_data();
    void duplicateAndTrashFromTheContextMenu();
    void contextMenuOfAVanishedPoem();
    void newPoemFromTheToolbar();
    void newPoemOpensForWritingFromEveryLayout_data();
    void newPoemOpensForWritingFromEveryLayout();
    void editingInThePaneReloadsTheList();
    void writerModeCollapsesTheColumns();
    void detailColumnFollowsTheSelection();
    void textHighlight_data();
    void textHighlight();
    void paneCallbacksReloadAndReadTheUndoRecord();
    void toolPanelTiles();
    void trashWindowFromTheLibrary();
    void failedSavesAreReported();
    void closingSavesOrStaysOpen();
    void statusSection();
    void selectingScrollsTheCardToTheMiddle();
    void englishTexts();
    void importFlags_data();
    void importFlags();
    void dailyBackupWhenTheWindowAppears();
    void backupAndReaderPackageThroughPanels();
    void restoreThroughTheSheet();
    void csvImportThroughTheTile();
    void cancelledCSVPanel();
    void unreadableCSVFileIsReportedAfterTheSafetyBackup();
    void failedSafetyBackupImportsNothing();
    void unreadableArchiveStopsTheSafetyBackup_data();
    void unreadableArchiveStopsTheSafetyBackup();

private:
    QTemporaryDir m_files;
};

void ContentViewTest::cleanup()
{
    PanelService::setShared(nullptr);
    Workspace::setShared(nullptr);
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    ImportUndoStore::clear();
    QFile::remove(ImportReportStore::fileURL());
    QDir(ApplicationFolder::path()).removeRecursively();
}

void ContentViewTest::startupShowsTheArchive()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    LibrarySidebar* sidebar = window.sidebar();

    QCOMPARE(sidebar->brandCountLabel()->text(), QStringLiteral("5 Gedichte"));
    QCOMPARE(sidebar->scopeButton(Scope::archive)->count(), 5);
    QCOMPARE(sidebar->scopeButton(Scope::missingText)->count(), 1);
    QCOMPARE(sidebar->scopeButton(Scope::published)->count(), 2);
    QCOMPARE(sidebar->scopeButton(Scope::podcast)->count(), 1);
    QVERIFY(sidebar->scopeButton(Scope::archive)->isSelected());
    QCOMPARE(sidebar->scopeButton(Scope::missingText)->accessibleDescription(), QStringLiteral("1 Gedichte"));

    QStringList categories;
    for (const CategoryFilterButton* button : sidebar->categoryButtons())
        categories << button->text() + QLatin1Char('=') + QString::number(button->count());
    QCOMPARE(categories, (QStringList{"Alle Kategorien=5", "Natur=2", "Stadt=1", "Ohne Kategorie=2"}));
    QVERIFY(sidebar->categoryButtons().first()->isSelected());

    QVERIFY(!sidebar->statusSection()->isVisible());
    QCOMPARE(window.listColumn()->sortTitleLabel()->text(), QStringLiteral("Zuletzt geändert"));
    QCOMPARE(countLine(window), QStringLiteral("5 Einträge"));
    QVERIFY(!window.listColumn()->missingTextHint()->isVisible());
    QCOMPARE(window.controller().trashCount(), 1);
    QCOMPARE(cardTitles(window),
             (QStringList{"Winter", "(ohne Titel)", "Stadtlicht", "Herbst", "Über die Brücke"}));

    // What assistive technology reads of a card.
    const QModelIndex untitled = window.listColumn()->model()->index(1);
    QCOMPARE(untitled.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Gedicht ohne Titel"));
    QCOMPARE(untitled.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("unbekannt, Entwurf"));
    const QModelIndex bridge = window.listColumn()->model()->index(4);
    QCOMPARE(bridge.data(PoemListModel::DateTextRole).toString(), QStringLiteral("04.03.2024"));
    QCOMPARE(bridge.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("04.03.2024, Veröffentlicht"));
    QCOMPARE(window.listColumn()->model()->index(2).data(PoemListModel::ExcerptRole).toString(),
             QStringLiteral("Noch kein Gedichttext hinterlegt."));
    QCOMPARE(window.size(), QSize(1320, 820));
}

void ContentViewTest::typingSearchesAndClearsTheSelection()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    SearchField* search = window.listColumn()->searchField();

    clickCard(window, 2);
    QVERIFY(cardSelected(window, 2));
    QCOMPARE(window.controller().selectedPoemObjectID(), window.controller().rows().at(2).objectID);

    search->lineEdit()->setFocus();
    type(search->lineEdit(), QStringLiteral("üb"));
    QCOMPARE(search->lineEdit()->text(), QStringLiteral("üb"));
    QVERIFY(!window.controller().selectedPoemObjectID());
    QCOMPARE(cardTitles(window), QStringList{"Über die Brücke"});
    QCOMPARE(countLine(window), QStringLiteral("1 von 5 Gedicht gefunden"));
    QVERIFY(search->clearButton()->isVisible());

    // A search with no result shows an empty list and the summary with 0.
    type(search->lineEdit(), QStringLiteral("xq"));
    QVERIFY(cardTitles(window).isEmpty());
    QCOMPARE(countLine(window), QStringLiteral("0 von 5 Gedichte gefunden"));

    QTest::mouseClick(search->clearButton(), Qt::LeftButton);
    QCOMPARE(search->lineEdit()->text(), QString());
    QVERIFY(!search->clearButton()->isVisible());
    QCOMPARE(cardTitles(window).size(), 5);
    QCOMPARE(countLine(window), QStringLiteral("5 Einträge"));

    // Blanks show the clear button but search nothing.
    clickCard(window, 0);
    type(search->lineEdit(), QStringLiteral("  "));
    QVERIFY(search->clearButton()->isVisible());
    QVERIFY(!window.controller().selectedPoemObjectID());
    QCOMPARE(countLine(window), QStringLiteral("5 Einträge"));
}

void ContentViewTest::pickersChangeModeAndOrder()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    QComboBox* searchPicker = window.listColumn()->searchModePicker();
    QComboBox* sortPicker = window.listColumn()->sortModePicker();
    QCOMPARE(searchPicker->currentText(), QStringLiteral("Titel"));

    // "Text": the search looks into the poem text; the choice is stored at once.
    QTest::keyClick(searchPicker, Qt::Key_Down);
    QCOMPARE(searchPicker->currentText(), QStringLiteral("Text"));
    QCOMPARE(UserDefaults::string(QStringLiteral("searchMode")), std::optional<QString>(QStringLiteral("Text")));
    QCOMPARE(UserDefaults::boolean(QStringLiteral("searchTitleOnly")), std::optional<bool>(false));
    type(window.listColumn()->searchField()->lineEdit(), QStringLiteral("blätter"));
    QCOMPARE(cardTitles(window), QStringList{"Herbst"});

    window.listColumn()->searchField()->lineEdit()->clear();
    clickCard(window, 3);
    QVERIFY(window.controller().selectedPoemObjectID());
    QTest::keyClick(sortPicker, Qt::Key_Down); // "Titel"
    QCOMPARE(window.listColumn()->sortTitleLabel()->text(), QStringLiteral("Titel"));
    QCOMPARE(UserDefaults::string(QStringLiteral("sortMode")), std::optional<QString>(QStringLiteral("Titel")));
    QVERIFY(!window.controller().selectedPoemObjectID());
    QCOMPARE(cardTitles(window),
             (QStringList{"(ohne Titel)", "Herbst", "Stadtlicht", "Über die Brücke", "Winter"}));
    QCOMPARE(window.listColumn()->listView()->verticalScrollBar()->value(), 0);

    // The next window starts with the stored choices.
    auto next = shown.archive.window();
    QCOMPARE(next->controller().searchMode(), SearchMode::text);
    QCOMPARE(next->controller().sortMode(), PoemSortMode::title);
}

// A full disk: the order still changes for this session, and the status line says it was not kept.
void ContentViewTest::choiceTheSettingsCannotKeepIsReported()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    UserDefaults::setValue(QStringLiteral("sortMode"), QStringLiteral("Zuletzt geändert"));
    const QString file = QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("quillStead"),
                                   QStringLiteral("quillStead")).fileName();
    const QByteArray before = TestFiles::read(file);
    QVERIFY(!before.isEmpty());
    {
        const FileSizeLimit full(16);
        QTest::keyClick(window.listColumn()->sortModePicker(), Qt::Key_Down); // "Titel"
    }
    QCOMPARE(window.controller().sortMode(), PoemSortMode::title);
    QCOMPARE(TestFiles::read(file), before);
    LibrarySidebar* sidebar = window.sidebar();
    QVERIFY(sidebar->statusSection()->isVisible());
    QCOMPARE(sidebar->statusLabel()->text(),
             L10n::localized(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden. Die Änderung gilt nur bis zum Beenden.")));
}

void ContentViewTest::scopesAndCategoriesFilter()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    LibrarySidebar* sidebar = window.sidebar();

    clickCard(window, 0);
    QTest::mouseClick(sidebar->scopeButton(Scope::missingText), Qt::LeftButton);
    QVERIFY(!window.controller().selectedPoemObjectID());
    QVERIFY(sidebar->scopeButton(Scope::missingText)->isSelected());
    QVERIFY(!sidebar->scopeButton(Scope::archive)->isSelected());
    QVERIFY(window.listColumn()->missingTextHint()->isVisible());
    QCOMPARE(cardTitles(window), QStringList{"Stadtlicht"});
    QCOMPARE(countLine(window), QStringLiteral("1 Gedicht ohne Text"));

    // A category combines with the scope; the scope counts follow the category.
    QTest::mouseClick(sidebar->scopeButton(Scope::published), Qt::LeftButton);
    QVERIFY(!window.listColumn()->missingTextHint()->isVisible());
    QTest::mouseClick(categoryButton(window, QStringLiteral("Natur")), Qt::LeftButton);
    QVERIFY(categoryButton(window, QStringLiteral("Natur"))->isSelected());
    QVERIFY(!sidebar->categoryButtons().first()->isSelected());
    QCOMPARE(cardTitles(window), QStringList{"Über die Brücke"});
    QCOMPARE(countLine(window), QStringLiteral("1 Gedicht in Natur"));
    QCOMPARE(sidebar->scopeButton(Scope::archive)->count(), 2);
    QCOMPARE(sidebar->scopeButton(Scope::podcast)->count(), 1);
    QCOMPARE(sidebar->brandCountLabel()->text(), QStringLiteral("5 Gedichte"));
    QCOMPARE(sidebar->categoryButtons().first()->count(), 5);

    // Clicking the chosen category again keeps it; "Alle Kategorien" takes it back.
    QTest::mouseClick(categoryButton(window, QStringLiteral("Natur")), Qt::LeftButton);
    QVERIFY(categoryButton(window, QStringLiteral("Natur"))->isSelected());
    QTest::mouseClick(sidebar->categoryButtons().first(), Qt::LeftButton);
    QVERIFY(!window.controller().selectedCategory());
    QCOMPARE(cardTitles(window), (QStringList{"Winter", "Über die Brücke"}));

    QTest::mouseClick(sidebar->scopeButton(Scope::archive), Qt::LeftButton);
    QTest::mouseClick(categoryButton(window, QStringLiteral("Ohne Kategorie")), Qt::LeftButton);
    QCOMPARE(window.controller().selectedCategory(), std::optional<QString>(QString()));
    QCOMPARE(cardTitles(window), (QStringList{"Winter", "(ohne Titel)"}));
    QCOMPARE(countLine(window), QStringLiteral("2 Gedichte in Ohne Kategorie"));
}

void ContentViewTest::duplicateAndTrashFromTheContextMenu_data()
{
    QTest::addColumn<QVariant>("title"); // invalid: no title at all
    QTest::addColumn<QString>("copyTitle");
    QTest::addColumn<QString>("trashMessage");
    QTest::newRow("title with blanks") << QVariant(QStringLiteral("  Abend  ")) << QStringLiteral("Abend Kopie")
                                       << QStringLiteral("Gedicht in den Papierkorb verschoben:   Abend  ");
    QTest::newRow("copy of a copy") << QVariant(QStringLiteral("Abend Kopie")) << QStringLiteral("Abend Kopie Kopie")
                                    << QStringLiteral("Gedicht in den Papierkorb verschoben: Abend Kopie");
    QTest::newRow("no title") << QVariant() << QStringLiteral("Gedicht Kopie")
                              << QStringLiteral("Gedicht in den Papierkorb verschoben: (ohne Titel)");
    QTest::newRow("empty title") << QVariant(QString(QLatin1String(""))) << QStringLiteral("Gedicht Kopie")
                                 << QStringLiteral("Gedicht in den Papierkorb verschoben: ");
}

void ContentViewTest::duplicateAndTrashFromTheContextMenu()
{
    QFETCH(QVariant, title);
    QFETCH(QString, copyTitle);
    QFETCH(QString, trashMessage);
    LibraryTestArchive archive;
    Poem* source = archive.add({.title = title.isValid() ? std::optional(title.toString()) : std::nullopt,
                                .text = QStringLiteral("Zeilen"), .category = QStringLiteral("Natur"),
                                .published = true, .date = LibraryTestArchive::day(2)});
    source->setExternalId(QStringLiteral("ext-1"));
    source->setWriterNotes(QStringLiteral("Notiz"));
    source->setRichTextData(QByteArrayLiteral("{\\rtf1 Zeilen}"));
    archive.save();
    auto window = archive.window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    triggerContextMenu(*window, 0, 0); // "Duplizieren"
    QCOMPARE(statusLine(*window), QStringLiteral("Gedicht dupliziert: ") + copyTitle);
    QCOMPARE(window->controller().rows().size(), 2);
    Poem* copy = archive.context().existingObject(*window->controller().selectedPoemObjectID());
    QVERIFY(copy != source);
    QVERIFY(cardSelected(*window, cardRow(*window, copyTitle)));
    QCOMPARE(copy->title(), std::optional<QString>(copyTitle));
    QCOMPARE(copy->titleNormalized(), std::optional<QString>(normalizeTitle(copyTitle)));
    QVERIFY(copy->id() && copy->id() != source->id());
    QVERIFY(!copy->externalId());
    QVERIFY(!copy->writerNotes());
    QCOMPARE(copy->category(), source->category());
    QCOMPARE(copy->date(), source->date());
    QCOMPARE(copy->text(), source->text());
    QCOMPARE(copy->richTextData(), source->richTextData());
    QVERIFY(copy->isPublished() && !copy->inPodcast());
    QCOMPARE(copy->createdAt(), copy->updatedAt());
    QVERIFY(!archive.context().hasChanges());

    triggerContextMenu(*window, window->listColumn()->model()->rowOf(source->objectID()), 1); // "In Papierkorb"
    QCOMPARE(statusLine(*window), trashMessage);
    QVERIFY(source->deletedAt());
    QCOMPARE(source->updatedAt(), source->deletedAt());
    QCOMPARE(window->controller().trashCount(), 1);
    QCOMPARE(cardTitles(*window), QStringList{copyTitle});
    QVERIFY(!window->controller().selectedPoemObjectID());
}

void ContentViewTest::contextMenuOfAVanishedPoem()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    Poem* poem = shown.archive.context().existingObject(window.controller().rows().at(0).objectID);
    shown.archive.context().deleteObject(poem);
    shown.archive.save();

    triggerContextMenu(window, 0, 0);
    QCOMPARE(statusLine(window), QStringLiteral("Gedicht konnte nicht geladen werden."));
    QCOMPARE(cardTitles(window).size(), 5); // nothing else changed
    triggerContextMenu(window, 0, 1);
    QCOMPARE(window.controller().trashCount(), 1);
}

void ContentViewTest::newPoemFromTheToolbar()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    auto* button = window.mainToolBar()->findChild<QToolButton*>(QStringLiteral("newPoemButton"));
    QVERIFY(button && button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("Neues Gedicht"));
    QCOMPARE(button->toolTip(), QStringLiteral("Neues Gedicht"));

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(cardTitles(window).size(), 6);
    QVERIFY(window.controller().selectedPoemObjectID());
    Poem* poem = shown.archive.context().existingObject(*window.controller().selectedPoemObjectID());
    QCOMPARE(poem->title(), std::optional<QString>(QString()));
    QCOMPARE(poem->titleNormalized(), std::optional<QString>(QString()));
    QVERIFY(!poem->text() && !poem->category() && !poem->richTextData());
    QVERIFY(poem->date() && poem->date() == poem->createdAt() && poem->date() == poem->updatedAt());
    QVERIFY(!poem->isPublished() && !poem->inPodcast());
    QVERIFY(!shown.archive.context().hasChanges());
    QVERIFY(cardSelected(window, cardRow(window, QStringLiteral("(ohne Titel)"))));
    QVERIFY(!window.sidebar()->statusSection()->isVisible()); // no status text
    // The editor's pane opens the new poem in writer mode, with the title field to type in.
    QVERIFY(window.controller().isWriterModeActive());
    auto* pane = qobject_cast<PoemDetailView*>(window.detailColumn()->pane());
    QVERIFY(pane && pane->isFocusMode() && pane->isEditing());
    QVERIFY(pane->headerBar()->writerTitleField()->isVisible());
}

void ContentViewTest::newPoemOpensForWritingFromEveryLayout_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("from reading") << "reading";
    QTest::newRow("from editing") << "editing";
    QTest::newRow("from writer mode") << "writer";
}

void ContentViewTest::newPoemOpensForWritingFromEveryLayout()
{
    QFETCH(QString, layout);
    ShownWindow shown;
    ContentView& window = *shown.window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    LibraryController& controller = window.controller();
    auto* button = window.mainToolBar()->findChild<QToolButton*>(QStringLiteral("newPoemButton"));
    QVERIFY(button);
    const QPoint buttonPlace = button->mapTo(&window, button->rect().center());
    const int poems = int(controller.rows().size());
    const int trashed = controller.trashCount();

    clickCard(window, cardRow(window, QStringLiteral("Herbst")));
    auto* pane = qobject_cast<PoemDetailView*>(window.detailColumn()->pane());
    QVERIFY(pane);
    Poem* herbst = pane->poem();
    if (layout == QLatin1String("editing"))
        QTest::mouseClick(pane->headerBar()->editButton(), Qt::LeftButton);
    else if (layout == QLatin1String("writer"))
        QTest::mouseClick(pane->headerBar()->writerButton(), Qt::LeftButton);
    QTRY_COMPARE(window.mainToolBar()->isVisible(), layout != QLatin1String("writer"));
    QCOMPARE(pane->isEditing(), layout != QLatin1String("reading"));
    QCOMPARE(pane->isFocusMode(), layout == QLatin1String("writer"));

    // "Neues Gedicht" (writer mode hides the toolbar item: the window's step behind it).
    const auto makePoem = [&] {
        if (window.mainToolBar()->isVisible())
            QTest::mouseClick(button, Qt::LeftButton);
        else
            controller.addPoem();
    };
    // The new poem in the same pane, in writer mode, the keyboard in its title.
    const auto expectWriting = [&](const QString& title) {
        Poem* fresh = pane->poem();
        QCOMPARE(window.detailColumn()->pane(), pane);
        QVERIFY(fresh != herbst);
        QCOMPARE(fresh->objectID(), *controller.selectedPoemObjectID());
        QVERIFY(controller.isWriterModeActive());
        QVERIFY(pane->isFocusMode() && pane->isEditing());
        QLineEdit* field = pane->headerBar()->writerTitleField();
        QVERIFY(field->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
        type(field, title);
        QCOMPARE(fresh->title().value_or(QString()), title);
    };
    makePoem();
    expectWriting(QStringLiteral("Neu"));
    if (QTest::currentTestFailed())
        return;
    Poem* first = pane->poem();
    QCOMPARE(herbst->title().value_or(QString()), QStringLiteral("Herbst"));

    // Once the columns have collapsed, a second click where "Neues Gedicht" was never trashes
    // the poem just made.
    QTRY_VERIFY(!window.mainToolBar()->isVisible());
    if (QWidget* there = window.childAt(buttonPlace))
        QTest::mouseClick(there, Qt::LeftButton, {}, there->mapFrom(&window, buttonPlace));
    QCOMPARE(controller.trashCount(), trashed);
    QVERIFY(!first->deletedAt());

    // "Fertig": the reading layout takes no typing.
    if (pane->isFocusMode())
        QTest::mouseClick(pane->headerBar()->doneButton(), Qt::LeftButton);
    QVERIFY(!pane->isEditing() && !pane->isFocusMode());
    QWidget* focused = QApplication::focusWidget();
    if (focused && pane->isAncestorOf(focused)) {
        type(focused, QStringLiteral("xy"));
        QTest::keyClick(focused, Qt::Key_Backspace);
    }
    QCOMPARE(first->title().value_or(QString()), QStringLiteral("Neu"));
    QVERIFY(first->text().value_or(QString()).isEmpty());

    // And "Neues Gedicht" again: a second poem, opened for writing as the first.
    QTRY_VERIFY(button->isVisible());
    makePoem();
    expectWriting(QStringLiteral("Zwei"));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(int(controller.rows().size()), poems + 2);
    QCOMPARE(controller.trashCount(), trashed);
    QVERIFY(!shown.archive.context().hasChanges());
}

void ContentViewTest::editingInThePaneReloadsTheList()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    clickCard(window, cardRow(window, QStringLiteral("Herbst")));
    auto* pane = qobject_cast<PoemDetailView*>(window.detailColumn()->pane());
    QVERIFY(pane);
    QTest::mouseClick(pane->headerBar()->editButton(), Qt::LeftButton);
    QVERIFY(pane->titleField()->isVisible());
    pane->titleField()->setFocus();
    pane->titleField()->setCursorPosition(4); // "Herb|st"
    for (const QChar c : QStringLiteral("ö"))
        QTest::sendKeyEvent(QTest::Click, pane->titleField(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    // The list shows the new title at once; the pane, its field, focus and caret stay.
    QVERIFY(cardTitles(window).contains(QStringLiteral("Herböst")));
    QCOMPARE(window.detailColumn()->pane(), pane);
    QVERIFY(pane->titleField()->hasFocus());
    QCOMPARE(pane->titleField()->cursorPosition(), 5);
    QCOMPARE(pane->saveStatus(), QStringLiteral("Gespeichert"));

    // Typing in the editor stores the text; the card shows it after the next reload.
    RichPoemTextView* editor = pane->editor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QStringLiteral("!"), Qt::NoModifier);
    Poem* poem = shown.archive.context().existingObject(*window.controller().selectedPoemObjectID());
    QCOMPARE(poem->text().value(), QStringLiteral("Blätter fallen!"));
    QVERIFY(!shown.archive.context().hasChanges());
    QVERIFY(editor->hasFocus());
}

void ContentViewTest::writerModeCollapsesTheColumns()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    window.setDetailPaneFactory(WriterTestPane::factory(), true);
    QCOMPARE(window.sidebar()->width(), 176);
    QCOMPARE(window.listColumn()->width(), 340);

    // "Neues Gedicht" opens the new poem in writer mode: the pane is told so and reports it.
    QTest::mouseClick(window.mainToolBar()->findChild<QToolButton*>(QStringLiteral("newPoemButton")), Qt::LeftButton);
    QVERIFY(window.controller().isWriterModeActive());
    QPointer<WriterTestPane> pane = WriterTestPane::last();
    QVERIFY(pane && pane->inputs.startInWriterMode && pane->writerMode);
    QTRY_VERIFY(!window.sidebar()->isVisible() && !window.listColumn()->isVisible());
    QTRY_VERIFY(!window.mainToolBar()->isVisible());
    QVERIFY(window.detailColumn()->width() >= 760);
    QCOMPARE(window.palette().color(QPalette::Window), QColor(31, 29, 25));

    // Leaving writer mode in the pane brings the columns back; the poem stays open.
    pane->setWriterMode(false);
    QVERIFY(!window.controller().isWriterModeActive());
    QTRY_VERIFY(window.sidebar()->isVisible() && window.listColumn()->isVisible());
    QTRY_COMPARE(window.sidebar()->width(), 176);
    QTRY_COMPARE(window.listColumn()->width(), 340);
    QTRY_VERIFY(window.mainToolBar()->isVisible());
    QVERIFY(window.controller().selectedPoemObjectID());

    // Another poem goes into the same pane, which keeps its own state.
    pane->setWriterMode(true);
    QTRY_VERIFY(!window.sidebar()->isVisible());
    triggerContextMenu(window, 0, 0); // a duplicate selects the copy
    QCOMPARE(WriterTestPane::last(), pane);
    QCOMPARE(pane->poemsShownLater, 1);
    QVERIFY(window.controller().isWriterModeActive());

    // Back to the list: the pane leaves the screen and reports the end of writer mode.
    pane->inputs.onBackToList();
    QVERIFY(!window.controller().selectedPoemObjectID());
    QVERIFY(!window.controller().isWriterModeActive());
    QCOMPARE(window.detailColumn()->content(), DetailColumn::Content::placeholder);
    QTRY_VERIFY(!pane);
}

void ContentViewTest::detailColumnFollowsTheSelection()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    DetailColumn* detail = window.detailColumn();
    QCOMPARE(detail->content(), DetailColumn::Content::placeholder);
    QCOMPARE(detail->findChild<QLabel*>(QStringLiteral("emptyDetailText"))->text(), QStringLiteral("Wähle ein Gedicht."));
    if (BrandLogo::imagePath(QStringLiteral("QuillLogo")).isEmpty())
        QCOMPARE(detail->findChild<QLabel*>(QStringLiteral("emptyDetailLogo"))->property("symbol").toString(),
                 QStringLiteral("book.closed.fill"));

    clickCard(window, cardRow(window, QStringLiteral("Herbst")));
    QCOMPARE(detail->content(), DetailColumn::Content::pane);
    auto* pane = qobject_cast<PoemDetailView*>(detail->pane());
    QVERIFY(pane && pane->isVisible());
    QCOMPARE(pane->titleLabel()->text(), QStringLiteral("Herbst"));
    QCOMPARE(pane->reader()->toPlainText(), QStringLiteral("Blätter fallen"));
    QVERIFY(!window.controller().isWriterModeActive());

    // Another card: the same pane shows the other poem.
    clickCard(window, cardRow(window, QStringLiteral("(ohne Titel)")));
    QCOMPARE(detail->pane(), pane);
    QCOMPARE(pane->titleLabel()->text(), QStringLiteral("(ohne Titel)"));

    // The pane's actions.
    QTest::mouseClick(pane->headerBar()->duplicateButton(), Qt::LeftButton);
    QCOMPARE(statusLine(window), QStringLiteral("Gedicht dupliziert: Gedicht Kopie"));
    QCOMPARE(pane->titleLabel()->text(), QStringLiteral("Gedicht Kopie"));
    QTest::mouseClick(pane->headerBar()->trashButton(), Qt::LeftButton);
    QCOMPARE(statusLine(window), QStringLiteral("Gedicht in den Papierkorb verschoben: Gedicht Kopie"));
    QCOMPARE(detail->content(), DetailColumn::Content::placeholder);
    QCOMPARE(window.controller().trashCount(), 2);

    clickCard(window, 0);
    QVERIFY(detail->pane());
    QTest::mouseClick(qobject_cast<PoemDetailView*>(detail->pane())->headerBar()->backButton(), Qt::LeftButton);
    QVERIFY(!window.controller().selectedPoemObjectID());
    QCOMPARE(detail->content(), DetailColumn::Content::placeholder);

    // A selection whose poem vanished shows the failure text and stays.
    clickCard(window, 0);
    const ObjectID selected = *window.controller().selectedPoemObjectID();
    shown.archive.context().deleteObject(shown.archive.context().existingObject(selected));
    window.controller().reloadRows();
    QCOMPARE(detail->content(), DetailColumn::Content::failure);
    QCOMPARE(detail->failureLabel()->text(), QStringLiteral("Gedicht konnte nicht geladen werden."));
    QCOMPARE(window.controller().selectedPoemObjectID(), std::optional<ObjectID>(selected));
}

void ContentViewTest::textHighlight_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<SearchMode>("mode");
    QTest::addColumn<QString>("highlight");
    using Mode = SearchMode;
    QTest::newRow("text") << QStringLiteral("  Wind \n") << Mode::text << QStringLiteral("Wind");
    QTest::newRow("all") << QStringLiteral(" Wind ") << Mode::all << QStringLiteral("Wind");
    QTest::newRow("title") << QStringLiteral(" Wind ") << Mode::title << QString();
    QTest::newRow("category") << QStringLiteral("Wind") << Mode::category << QString();
    QTest::newRow("blanks") << QStringLiteral("   ") << Mode::text << QString();
}

void ContentViewTest::textHighlight()
{
    QFETCH(QString, search);
    QFETCH(SearchMode, mode);
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Wind"), .text = QStringLiteral("Wind und Wetter"),
                      .category = QStringLiteral("Wind")});
    auto window = archive.window();
    window->setDetailPaneFactory(WriterTestPane::factory(), false);
    window->controller().setSearchMode(mode);
    window->controller().setSearchText(search);
    QTEST(window->controller().textHighlightQuery(), "highlight");
    if (!window->controller().rows().isEmpty()) {
        window->controller().selectPoem(window->controller().rows().at(0).objectID);
        QTEST(WriterTestPane::last()->inputs.textHighlight, "highlight");
    }
}

void ContentViewTest::paneCallbacksReloadAndReadTheUndoRecord()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    window.setDetailPaneFactory(WriterTestPane::factory(), true);
    clickCard(window, cardRow(window, QStringLiteral("Herbst")));
    WriterTestPane* pane = WriterTestPane::last();
    QVERIFY(pane && !pane->inputs.startInWriterMode && !pane->writerMode);

    pane->poem()->setTitle(QStringLiteral("Herbstlaub"));
    pane->inputs.onPoemChanged();
    QVERIFY(cardTitles(window).contains(QStringLiteral("Herbstlaub")));

    QVERIFY(!window.sidebar()->toolPanel()->tile(QStringLiteral("Import rückgängig"))->isVisibleTo(window.sidebar()));
    ImportUndoStore::save({ImportUndoItem{*pane->poem()->id(), QStringLiteral("Herbst"), QStringLiteral("alt"), std::nullopt}});
    pane->inputs.onTextImportUndoChanged();
    QVERIFY(window.controller().hasPendingTextImportUndo());
    QVERIFY(window.sidebar()->toolPanel()->tile(QStringLiteral("Import rückgängig"))->isVisibleTo(window.sidebar()));
}

void ContentViewTest::toolPanelTiles()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    ToolPanel* tools = window.sidebar()->toolPanel();
    const auto shownTiles = [&] {
        QStringList out;
        for (const ToolTile* tile : tools->visibleTiles())
            out << tile->text() + QLatin1Char('/') + tile->subtitle();
        return out;
    };
    QCOMPARE(shownTiles(), (QStringList{"Import/CSV laden", "Ordner scan/DOCX/PDF zuordnen",
                                        "Bilder importieren/PNG/JPG zuordnen", "Sicherung/Backup erstellen",
                                        "Reader-Paket/Für iPhone/iPad", "Wiederherstellen/Backup laden",
                                        "Duplikate/Titel prüfen", "Statistik/Archiv auswerten", "Papierkorb/1 gelöscht"}));
    QCOMPARE(tools->tile(QStringLiteral("Papierkorb"))->symbolName(), QStringLiteral("trash"));

    ImportUndoStore::save({ImportUndoItem{QUuid::createUuid(), QStringLiteral("A"), std::nullopt, std::nullopt}});
    ImportReport report;
    report.createdAt = QDateTime::currentDateTimeUtc();
    ImportReportStore::save(report);
    window.controller().setShowImportReview(true);
    window.controller().setShowImportReview(false); // closing the review re-reads both
    QStringList titles;
    for (const ToolTile* tile : tools->visibleTiles())
        titles << tile->text();
    QCOMPARE(titles, (QStringList{"Import", "Ordner scan", "Bilder importieren", "Importbericht", "Sicherung",
                                  "Reader-Paket", "Wiederherstellen", "Import rückgängig", "Duplikate", "Statistik",
                                  "Papierkorb"}));

    // A running folder scan disables every tile.
    window.controller().setScanningFolder(true);
    for (const ToolTile* tile : tools->visibleTiles())
        QVERIFY(!tile->isEnabled());
    QTest::mouseClick(tools->tile(QStringLiteral("Papierkorb")), Qt::LeftButton);
    QVERIFY(!window.trashView());
    window.controller().setScanningFolder(false);
    QTest::mouseClick(tools->tile(QStringLiteral("Papierkorb")), Qt::LeftButton);
    QVERIFY(window.trashView() && window.trashView()->isVisible());
    QVERIFY(window.showTrash());
    window.trashView()->close();
    QVERIFY(!window.showTrash());
}

void ContentViewTest::trashWindowFromTheLibrary()
{
    AnsweringPanelService& panels = AnsweringPanelService::install();
    ShownWindow shown;
    ContentView& window = *shown.window;
    ToolPanel* tools = window.sidebar()->toolPanel();

    triggerContextMenu(window, cardRow(window, QStringLiteral("Herbst")), 1);
    triggerContextMenu(window, cardRow(window, QStringLiteral("Winter")), 1);
    QCOMPARE(tools->tile(QStringLiteral("Papierkorb"))->subtitle(), QStringLiteral("3 gelöscht"));
    QCOMPARE(window.sidebar()->brandCountLabel()->text(), QStringLiteral("3 Gedichte"));

    QTest::mouseClick(tools->tile(QStringLiteral("Papierkorb")), Qt::LeftButton);
    TrashView* trash = window.trashView();
    QVERIFY(trash && trash->isVisible());
    QCOMPARE(trash->windowModality(), Qt::WindowModal);
    QCOMPARE(trash->countLabel()->text(), QStringLiteral("3 gelöschte Gedichte"));
    // Newest deletion first: "Winter" went last.
    QCOMPARE(TrashView::displayTitle(*trash->poems().at(0)), QStringLiteral("Winter"));

    QTest::mouseClick(trash->rows().at(0)->findChild<QPushButton*>(QStringLiteral("restoreButton")), Qt::LeftButton);
    QCOMPARE(statusLine(window), QStringLiteral("Gedicht wiederhergestellt: Winter"));
    QVERIFY(cardTitles(window).contains(QStringLiteral("Winter")));
    QCOMPARE(tools->tile(QStringLiteral("Papierkorb"))->subtitle(), QStringLiteral("2 gelöscht"));
    QCOMPARE(window.sidebar()->brandCountLabel()->text(), QStringLiteral("4 Gedichte"));

    panels.answers << QStringLiteral("Endgültig löschen");
    QTest::mouseClick(trash->rows().at(0)->findChild<QPushButton*>(QStringLiteral("deleteButton")), Qt::LeftButton);
    QCOMPARE(statusLine(window), QStringLiteral("Gedicht endgültig gelöscht: Herbst"));
    QCOMPARE(tools->tile(QStringLiteral("Papierkorb"))->subtitle(), QStringLiteral("1 gelöscht"));
    QCOMPARE(trash->rows().size(), 1);
    QCOMPARE(window.controller().trashCount(), 1);
}

void ContentViewTest::failedSavesAreReported()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    RawConnection raw(shown.archive.storePath());
    raw.exec(QStringLiteral("CREATE TRIGGER refuseInsert BEFORE INSERT ON Poem "
                            "BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END"));

    triggerContextMenu(window, cardRow(window, QStringLiteral("Herbst")), 0);
    QVERIFY2(statusLine(window).startsWith(QStringLiteral("Speichern fehlgeschlagen: ")), qPrintable(statusLine(window)));
    QVERIFY(statusLine(window).contains(QStringLiteral("Datenträger voll")));
    QVERIFY(shown.archive.context().hasChanges()); // the copy waits for the next save
    QVERIFY(cardTitles(window).contains(QStringLiteral("Herbst Kopie")));

    raw.exec(QStringLiteral("DROP TRIGGER refuseInsert"));
    raw.exec(QStringLiteral("CREATE TRIGGER refuseUpdate BEFORE UPDATE ON Poem "
                            "BEGIN SELECT RAISE(ABORT, 'Nur lesen'); END"));
    triggerContextMenu(window, cardRow(window, QStringLiteral("Winter")), 1);
    QVERIFY(statusLine(window).contains(QStringLiteral("Nur lesen")));
    QVERIFY(!cardTitles(window).contains(QStringLiteral("Winter")));
    QCOMPARE(window.controller().trashCount(), 2);
    QVERIFY(shown.archive.context().hasChanges());
}

void ContentViewTest::closingSavesOrStaysOpen()
{
    ShownWindow shown;
    ContentView& window = *shown.window;
    AnsweringPanelService& panels = AnsweringPanelService::install();
    QuillSteadApplicationDelegate delegate(shown.archive.context());
    delegate.watchMainWindow(&window);
    RawConnection raw(shown.archive.storePath());

    // A failed save keeps the window open with the change pending.
    shown.archive.context().existingObject(window.controller().rows().at(0).objectID)->setTitle(QStringLiteral("Winterreise"));
    raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Poem BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    QCOMPARE(panels.alerts.size(), 1);
    QVERIFY(panels.alerts.first().message.contains(QStringLiteral("gesperrt"))
            || panels.alerts.first().informativeText.contains(QStringLiteral("gesperrt")));
    QVERIFY(shown.archive.context().hasChanges());

    raw.exec(QStringLiteral("DROP TRIGGER refuse"));
    QVERIFY(window.close());
    QVERIFY(!shown.archive.context().hasChanges());
    QVERIFY(raw.rows(QStringLiteral("SELECT title FROM Poem")).contains(QStringLiteral("Winterreise")));
}

void ContentViewTest::statusSection()
{
    class RecordingWorkspace : public Workspace {
    public:
        QStringList revealed;
        void activateFileViewerSelecting(const QStringList& paths) override { revealed += paths; }
    };
    auto recording = std::make_unique<RecordingWorkspace>();
    RecordingWorkspace* workspace = recording.get();
    Workspace::setShared(std::move(recording));

    ShownWindow shown;
    ContentView& window = *shown.window;
    LibrarySidebar* sidebar = window.sidebar();
    QVERIFY(!sidebar->statusSection()->isVisible());

    window.controller().setScanningFolder(true);
    QVERIFY(sidebar->statusSection()->isVisible() && sidebar->scanRow()->isVisible());
    QVERIFY(!sidebar->statusLabel()->isVisible());
    window.controller().setScanStatus(QStringLiteral("Ordner wird gescannt…"));
    window.controller().setScanningFolder(false);
    QVERIFY(!sidebar->scanRow()->isVisible());
    QCOMPARE(statusLine(window), QStringLiteral("Ordner wird gescannt…"));
    QVERIFY(!sidebar->revealButton()->isVisible());

    window.controller().setLastBackupURL(QStringLiteral("/tmp/Sicherung.json"));
    QVERIFY(sidebar->revealButton()->isVisible());
    QCOMPARE(sidebar->revealButton()->text(), QStringLiteral("Im Dateimanager zeigen"));
    QTest::mouseClick(sidebar->revealButton(), Qt::LeftButton);
    QCOMPARE(workspace->revealed, QStringList{"/tmp/Sicherung.json"});
}

void ContentViewTest::selectingScrollsTheCardToTheMiddle()
{
    ShownWindow shown([](LibraryTestArchive& archive) {
        for (int i = 0; i < 60; ++i)
            archive.add({.title = QStringLiteral("Gedicht %1").arg(i), .text = QStringLiteral("Zeile")});
        archive.save();
    });
    ContentView& window = *shown.window;
    QListView* list = window.listColumn()->listView();
    window.controller().selectPoem(window.controller().rows().at(50).objectID);
    QTRY_VERIFY(list->verticalScrollBar()->value() > 0);
    QTest::qWait(300); // the scroll is animated
    const QRect card = list->visualRect(list->model()->index(50, 0));
    QVERIFY(list->viewport()->rect().contains(card));
    QVERIFY(qAbs(card.center().y() - list->viewport()->rect().center().y()) < 20);
}

void ContentViewTest::englishTexts()
{
    LibraryTestArchive archive;
    addArchive(archive);
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::English);
    auto shownWindow = archive.window();
    ContentView& window = *shownWindow;
    window.show();
    AppPreferences::setAppLanguage(AppPreferences::AppLanguage::German);
    QCOMPARE(window.listColumn()->searchField()->lineEdit()->placeholderText(), QStringLiteral("Search title or text"));
    QCOMPARE(countLine(window), QStringLiteral("5 entries"));
    QCOMPARE(window.listColumn()->sortTitleLabel()->text(), QStringLiteral("Last modified"));
    QCOMPARE(window.sidebar()->scopeButton(Scope::missingText)->text(), QStringLiteral("Without text"));
    QCOMPARE(window.controller().rows().at(1).statusText, QStringLiteral("Draft"));
    QCOMPARE(window.controller().rows().at(1).dateText, QStringLiteral("unknown"));
    QCOMPARE(window.controller().rows().at(4).dateText, QStringLiteral("Mar 4, 2024"));
    const ToolTile* trashTile = window.sidebar()->toolPanel()->tile(QStringLiteral("Papierkorb"));
    QCOMPARE(trashTile->text(), QStringLiteral("Trash"));
    QCOMPARE(trashTile->subtitle(), QStringLiteral("1 deleted"));
    // Stored choices keep their German raw values.
    QTest::keyClick(window.listColumn()->sortModePicker(), Qt::Key_Down);
    QCOMPARE(UserDefaults::string(QStringLiteral("sortMode")), std::optional<QString>(QStringLiteral("Titel")));
}

void ContentViewTest::importFlags_data()
{
    QTest::addColumn<QByteArray>("undoFile");   // empty: no file
    QTest::addColumn<QByteArray>("reportFile"); // empty: no file
    QTest::addColumn<bool>("hasUndo");
    QTest::addColumn<bool>("hasReport");
    const QByteArray oneItem = R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"Abend"}])";
    const QByteArray report = R"({"createdAt":"2024-05-17T14:03:22Z","items":[],"summary":"1 Datei","title":"Textimport"})";
    QTest::newRow("no files") << QByteArray() << QByteArray() << false << false;
    QTest::newRow("empty undo list") << QByteArray("[]") << report << false << true;
    QTest::newRow("corrupt undo file") << QByteArray("[{") << QByteArray() << false << false;
    QTest::newRow("one undo item") << oneItem << QByteArray() << true << false;
    QTest::newRow("report date not ISO")
        << oneItem << QByteArray(R"({"createdAt":"17.05.2024","items":[],"summary":"","title":""})") << true << false;
}

void ContentViewTest::importFlags()
{
    QFETCH(QByteArray, undoFile);
    QFETCH(QByteArray, reportFile);
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile::remove(path);
        if (!bytes.isEmpty())
            QVERIFY(TestFiles::write(path, bytes));
    };
    write(ImportUndoStore::fileURL(), undoFile);
    write(ImportReportStore::fileURL(), reportFile);

    ShownWindow shown;
    QTEST(shown.window->controller().hasPendingTextImportUndo(), "hasUndo");
    QTEST(shown.window->controller().hasImportReport(), "hasReport");

    // Opening the import review re-reads nothing; closing it does.
    ImportUndoStore::clear();
    QFile::remove(ImportReportStore::fileURL());
    shown.window->controller().setShowImportReview(true);
    QTEST(shown.window->controller().hasPendingTextImportUndo(), "hasUndo");
    shown.archive.addSaved({.title = QStringLiteral("Neu aus dem Import")});
    shown.window->controller().setShowImportReview(false);
    QVERIFY(!shown.window->controller().hasPendingTextImportUndo());
    QVERIFY(!shown.window->controller().hasImportReport());
    QCOMPARE(shown.window->controller().rows().size(), 6);
}

void ContentViewTest::dailyBackupWhenTheWindowAppears()
{
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Winter")});
    archive.addSaved({.title = QStringLiteral("Im Papierkorb"), .deletedAt = LibraryTestArchive::day(2)});
    UserDefaults::setValue(QStringLiteral("automaticDailyBackupEnabled"), true);

    // The window is painted first; the backup is written after that, off the window's thread.
    const auto window = archive.window();
    qsizetype backupsAtFirstFrame = -1;
    connect(window->findChild<WindowFrameOverlay*>(), &WindowFrameOverlay::framePainted, this, [&] {
        if (backupsAtFirstFrame < 0)
            backupsAtFirstFrame = safetyBackups(QStringLiteral("daily")).size();
    });
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_COMPARE(safetyBackups(QStringLiteral("daily")).size(), 1);
    QCOMPARE(backupsAtFirstFrame, 0);
    QTRY_COMPARE(statusLine(*window), QStringLiteral("Automatische Tagessicherung erstellt: 2 Gedichte gespeichert. Datei: ")
                                          + safetyBackups(QStringLiteral("daily")).first());
    QVERIFY(!window->backupActions().isDailyBackupRunning());
    QVERIFY(window->sidebar()->revealButton()->isVisible());

    // A second window on the same day writes nothing and says nothing.
    const auto again = archive.window();
    bool painted = false;
    connect(again->findChild<WindowFrameOverlay*>(), &WindowFrameOverlay::framePainted, this, [&] { painted = true; });
    again->show();
    QTRY_VERIFY(painted);
    QCoreApplication::processEvents();
    QVERIFY(!again->backupActions().isDailyBackupRunning());
    QCOMPARE(safetyBackups(QStringLiteral("daily")).size(), 1);
    QCOMPARE(statusLine(*again), QString());
}

void ContentViewTest::backupAndReaderPackageThroughPanels()
{
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Winter")});
    archive.addSaved({.title = QStringLiteral("Weg"), .deletedAt = LibraryTestArchive::day(2)});
    const auto window = archive.shownWindow();
    AnsweringPanelService& panels = AnsweringPanelService::install();
    QTemporaryDir dir;

    panels.paths = {std::nullopt, dir.filePath(QStringLiteral("archiv.json")), dir.filePath(QStringLiteral("leser.quillsteadreader"))};
    clickTile(*window, "Sicherung");
    QTRY_COMPARE(statusLine(*window), QStringLiteral("Backup abgebrochen."));
    QVERIFY(!window->sidebar()->revealButton()->isVisible());

    clickTile(*window, "Sicherung");
    QTRY_COMPARE(statusLine(*window), QStringLiteral("Sicherung erstellt: 2 Gedichte gespeichert. Datei: archiv.json"));
    QCOMPARE(window->controller().lastBackupURL(), dir.filePath(QStringLiteral("archiv.json")));
    QVERIFY(window->sidebar()->revealButton()->isVisible());

    clickTile(*window, "Reader-Paket");
    QTRY_COMPARE(statusLine(*window), QStringLiteral("Reader-Paket erstellt: 1 Gedichte gespeichert. Datei: leser.quillsteadreader"));
    QCOMPARE(panels.panelTitles, (QStringList{"quillStead-Backup speichern", "quillStead-Backup speichern",
                                              "quillStead Reader-Paket speichern"}));
}

void ContentViewTest::restoreThroughTheSheet()
{
    LibraryTestArchive archive;
    Poem* winter = archive.addSaved({.title = QStringLiteral("Winter")});
    QTemporaryDir dir;
    const QString backupPath = dir.filePath(QStringLiteral("alt.json"));
    {
        // A backup with one poem more than the archive.
        BackupExporter::Backup backup;
        backup.app = QStringLiteral("quillStead");
        backup.schemaVersion = 3;
        backup.exportedAt = LibraryTestArchive::base();
        BackupExporter::PoemBackup extra = BackupExporter::PoemBackup::from(*winter);
        extra.id = QUuid::createUuid();
        extra.title = QStringLiteral("Frühling");
        extra.titleNormalized = QStringLiteral("fruehling");
        backup.poems = {BackupExporter::PoemBackup::from(*winter), extra};
        backup.poemCount = 2;
        QFile file(backupPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(BackupCodec::encode(backup));
    }
    const QString brokenPath = dir.filePath(QStringLiteral("kaputt.json"));
    {
        QFile file(brokenPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"app\":\"quillStead\"}");
    }
    const auto window = archive.shownWindow();
    window->controller().selectPoem(winter->objectID());
    AnsweringPanelService& panels = AnsweringPanelService::install();

    // An unreadable backup: the reason in the status line, no sheet.
    panels.paths = {brokenPath, backupPath};
    clickTile(*window, "Wiederherstellen");
    QTRY_VERIFY(statusLine(*window).startsWith(QStringLiteral("Backup konnte nicht gelesen werden: Der Schlüssel „exportedAt“ fehlt")));
    QVERIFY(!window->findChild<BackupRestoreView*>());

    clickTile(*window, "Wiederherstellen");
    QTRY_VERIFY(window->findChild<BackupRestoreView*>());
    BackupRestoreView* sheet = window->findChild<BackupRestoreView*>();
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("fileName"))->toolTip(), QStringLiteral("alt.json"));
    QVERIFY(window->backupActions().restorePreview());

    QTest::mouseClick(sheet->restoreMissingButton(), Qt::LeftButton);
    QVERIFY2(statusLine(*window).startsWith(QStringLiteral(
                 "Wiederherstellung abgeschlossen: 1 neu ergänzt, 0 aktualisiert. Sicherheitskopie: pre-restore-")),
             qPrintable(statusLine(*window)));
    QCOMPARE(safetyBackups(QStringLiteral("pre-restore")).size(), 1);
    QVERIFY(!window->backupActions().restorePreview());
    QTRY_VERIFY(!window->findChild<BackupRestoreView*>());
    QVERIFY(!window->controller().selectedPoemObjectID());
    QVERIFY(rowTitles(*window).contains(QStringLiteral("Frühling")));
}

void ContentViewTest::csvImportThroughTheTile()
{
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Über die Brücke"), .text = QStringLiteral("alt")});
    auto window = archive.shownWindow();

    const QString path = m_files.filePath(QStringLiteral("Gedichte März.csv"));
    writeFile(path, "Titel;Text;Kategorie\n\"UEBER die Bruecke!\";neu;Natur\nAbendlied;Der Mond ist aufgegangen;Natur\n");
    AnsweringPanelService& panels = AnsweringPanelService::install();
    panels.paths << path;

    ToolTile* tile = window->sidebar()->toolPanel()->tile(QStringLiteral("Import"));
    QVERIFY(tile && tile->isEnabled());
    QTest::mouseClick(tile, Qt::LeftButton);
    QCOMPARE(panels.panelTitles, QStringList{QStringLiteral("CSV-Datei importieren")});
    QTRY_COMPARE(safetyBackups(QStringLiteral("pre-csv-import")).size(), 1);
    QTRY_VERIFY(statusLine(*window).startsWith(QStringLiteral("CSV Import: 1 neu, 1 aktualisiert, 0 übersprungen. Zeilen: 2, Spalten: 3, Trennzeichen: ;. Sicherheitsbackup: ")
                                               + safetyBackups(QStringLiteral("pre-csv-import")).first() + QStringLiteral(". ")));
    QCOMPARE(window->controller().rows().size(), 2);
    QCOMPARE(AppPreferences::resolvedFolder(AppPreferences::FolderKind::csv), QFileInfo(m_files.path()).canonicalFilePath());
    QVERIFY(!archive.context().hasChanges());
}

void ContentViewTest::cancelledCSVPanel()
{
    LibraryTestArchive archive;
    auto window = archive.shownWindow();
    AnsweringPanelService::install(); // no path prepared: the panel is cancelled
    window->openCSVPanel();
    QTRY_COMPARE(statusLine(*window), QStringLiteral("CSV-Auswahl abgebrochen."));
    QVERIFY(safetyBackups(QStringLiteral("pre-csv-import")).isEmpty());
}

void ContentViewTest::unreadableCSVFileIsReportedAfterTheSafetyBackup()
{
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Winter")});
    auto window = archive.shownWindow();
    window->controller().importCSV(m_files.filePath(QStringLiteral("fehlt.csv")));
    QCOMPARE(safetyBackups(QStringLiteral("pre-csv-import")).size(), 1);
    QVERIFY2(statusLine(*window).startsWith(QStringLiteral("CSV Fehler: Datei konnte nicht gelesen werden")),
             qPrintable(statusLine(*window)));
    QCOMPARE(window->controller().rows().size(), 1);
}

void ContentViewTest::failedSafetyBackupImportsNothing()
{
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Winter")});
    auto window = archive.shownWindow();
    // A file stands where the safety backups' folder belongs.
    QVERIFY(QDir().mkpath(ApplicationFolder::path()));
    writeFile(ApplicationFolder::path() + QStringLiteral("/Safety Backups"), "kein Ordner");

    const QString path = m_files.filePath(QStringLiteral("neu.csv"));
    writeFile(path, "Titel\nNeu\n");
    window->controller().importCSV(path);
    QVERIFY2(statusLine(*window).startsWith(QStringLiteral("CSV-Import abgebrochen: Sicherheitsbackup fehlgeschlagen (")),
             qPrintable(statusLine(*window)));
    QCOMPARE(archive.context().count(Poem::fetchRequest()), 1);
}

void ContentViewTest::unreadableArchiveStopsTheSafetyBackup_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("statusStart");
    QTest::newRow("daily") << QStringLiteral("daily") << QStringLiteral("Automatische Tagessicherung fehlgeschlagen: ");
    QTest::newRow("csv import") << QStringLiteral("pre-csv-import")
                                << QStringLiteral("CSV-Import abgebrochen: Sicherheitsbackup fehlgeschlagen (");
    QTest::newRow("restore") << QStringLiteral("pre-restore")
                             << QStringLiteral("Wiederherstellung abgebrochen: Die Sicherheitskopie oder das "
                                               "Einspielen ist fehlgeschlagen (");
}

// A fetch that fails is never an empty archive: no empty safety backup is written, the
// operation stops and the status line says why.
void ContentViewTest::unreadableArchiveStopsTheSafetyBackup()
{
    QFETCH(QString, prefix);
    QFETCH(QString, statusStart);
    LibraryTestArchive archive;
    Poem* winter = archive.addSaved({.title = QStringLiteral("Winter")});
    const bool daily = prefix == QStringLiteral("daily");
    UserDefaults::setValue(QStringLiteral("automaticDailyBackupEnabled"), daily);
    auto window = archive.window();
    if (!daily) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    const QString backupPath = m_files.filePath(QStringLiteral("alt.json"));
    if (prefix == QStringLiteral("pre-restore")) {
        BackupExporter::Backup backup;
        backup.app = QStringLiteral("quillStead");
        backup.schemaVersion = 3;
        backup.exportedAt = LibraryTestArchive::base();
        BackupExporter::PoemBackup extra = BackupExporter::PoemBackup::from(*winter);
        extra.id = QUuid::createUuid();
        extra.title = QStringLiteral("Frühling");
        backup.poems = {extra};
        backup.poemCount = 1;
        writeFile(backupPath, BackupCodec::encode(backup));
        window->backupActions().previewBackupRestore(backupPath);
        QVERIFY(window->findChild<BackupRestoreView*>());
    }
    const QString csvPath = m_files.filePath(QStringLiteral("neu.csv"));
    writeFile(csvPath, "Titel\nNeu\n");

    RawConnection raw(archive.storePath());
    raw.exec(QStringLiteral("ALTER TABLE Poem RENAME TO PoemElsewhere"));
    if (daily) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(!statusLine(*window).isEmpty()); // after the first frame
    } else if (prefix == QStringLiteral("pre-csv-import")) {
        window->controller().importCSV(csvPath);
    } else {
        QTest::mouseClick(window->findChild<BackupRestoreView*>()->restoreMissingButton(), Qt::LeftButton);
        QVERIFY(window->backupActions().restorePreview()); // the sheet stays open
    }
    const QString status = statusLine(*window);
    QVERIFY2(status.startsWith(statusStart) && status.size() > statusStart.size() + 1, qPrintable(status));
    QVERIFY(safetyBackups(prefix).isEmpty());
    QVERIFY(!UserDefaults::string(QStringLiteral("lastAutomaticBackupDay")));

    raw.exec(QStringLiteral("ALTER TABLE PoemElsewhere RENAME TO Poem"));
    QCOMPARE(raw.rows(QStringLiteral("SELECT title FROM Poem")), QStringList{QStringLiteral("Winter")});
}

// Pictures of the window with a sample archive in the build folder (screenshots/*.png), so
// that anyone can look at the window without starting it.
void ContentViewTest::writesScreenshots()
{
    LibraryTestArchive archive;
    fillSampleArchive(archive);
    auto window = archive.window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_COMPARE(window->controller().rows().size(), 30);

    QTest::qWait(200);
    QVERIFY(window->grab().save(screenshotPath(QStringLiteral("library-nothing-selected.png"))));

    // A selected poem and a status text, as after a duplicate.
    window->controller().selectPoem(window->controller().rows().at(2).objectID);
    window->controller().setScanStatus(QStringLiteral("Gedicht dupliziert: Die Amsel im Schnee Kopie"));
    QTest::qWait(400);
    QVERIFY(window->grab().save(screenshotPath(QStringLiteral("library-normal.png"))));

    // A search in the scope without text, with a category chosen.
    window->listColumn()->searchField()->lineEdit()->setText(QStringLiteral("e"));
    window->controller().selectScope(SidebarScope::missingText);
    QTest::qWait(200);
    QVERIFY(window->grab().save(screenshotPath(QStringLiteral("library-missing-text.png"))));

    window->controller().selectScope(SidebarScope::archive);
    window->listColumn()->searchField()->lineEdit()->clear();

    // The tool panel on its own (the sidebar scrolls it out of sight in a window this high).
    ImportUndoStore::save({ImportUndoItem{QUuid::createUuid(), QStringLiteral("Am Meer"), std::nullopt, std::nullopt}});
    ImportReport report;
    report.createdAt = quill::Clock::nowUtc();
    report.title = QStringLiteral("Textimport");
    ImportReportStore::save(report);
    window->controller().refreshImportUndoFlag();
    window->controller().refreshImportReportFlag();
    QVERIFY(window->sidebar()->toolPanel()->grab().save(screenshotPath(QStringLiteral("library-tools.png"))));

    // Writer mode: an editor-like pane takes the whole window.
    window->setDetailPaneFactory(WriterTestPane::factory(), true);
    window->controller().selectPoem(window->controller().rows().at(0).objectID);
    QVERIFY(WriterTestPane::last());
    WriterTestPane::last()->setWriterMode(true);
    QTest::qWait(500);
    QVERIFY(!window->mainToolBar()->isVisible());
    QVERIFY(window->grab().save(screenshotPath(QStringLiteral("library-writer.png"))));
    WriterTestPane::last()->setWriterMode(false);
    QTest::qWait(300);

    // The trash window, with poems and empty.
    window->setShowTrash(true);
    QVERIFY(window->trashView());
    window->trashView()->resize(760, 560);
    QTest::qWait(100);
    QVERIFY(window->trashView()->grab().save(screenshotPath(QStringLiteral("trash-window.png"))));
    window->trashView()->emptyTrash();
    QTest::qWait(100);
    QVERIFY(window->trashView()->grab().save(screenshotPath(QStringLiteral("trash-window-empty.png"))));
}

QTEST_MAIN(ContentViewTest)
#include "tst_ContentView.moc"
