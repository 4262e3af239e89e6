// One day of a poet with the whole program: the real library window on the real store in a
// fresh home folder, driven only through what a person clicks and types. Panels are answered
// by a test service, the web browser and the printer are stand-ins that record what they are
// given. The steps run in order and carry their state; each reads what a person would see
// (status line, list, pane), reads the store, and leaves a picture of the window in
// <build>/screenshots.

#include "app/AppPreferences.h"
#include "app/FetchRequest.h"
#include "app/L10n.h"
#include "app/ManagedObjectContext.h"
#include "app/PersistenceController.h"
#include "app/Poem.h"
#include "app/PoemRichText.h"
#include "app/QuillSteadApplicationDelegate.h"
#include "backup_export/BackupRestoreView.h"
#include "backup_export/DOCXExporter.h"
#include "editor/DetailHeaderBar.h"
#include "editor/FindReplaceBar.h"
#include "editor/FormattingToolbar.h"
#include "editor/PoemDetailView.h"
#include "editor/PrintHelper.h"
#include "editor/RichPoemTextView.h"
#include "import/DocumentTextExtractor.h"
#include "import/ExtractionWorkerPool.h"
#include "import_review/ImportReportView.h"
#include "import_review/ImportReviewActions.h"
#include "import_review/ImportReviewView.h"
#include "import_review/ProposalListModel.h"
#include "library/ContentView.h"
#include "library/DetailColumn.h"
#include "library/LibraryController.h"
#include "library/LibraryListColumn.h"
#include "library/LibrarySidebar.h"
#include "library/PoemListModel.h"
#include "library/ScopeButton.h"
#include "library/SidebarButton.h"
#include "library/ToolPanel.h"
#include "library/ToolTile.h"
#include "library/TrashView.h"
#include "library/WindowFrameOverlay.h"
#include "platform/ApplicationFolder.h"
#include "platform/Clock.h"
#include "platform/Workspace.h"
#include "reports/DuplicateCheckView.h"
#include "reports/ReportActions.h"
#include "reports/StatisticsView.h"
#include "settings/SettingsCommands.h"
#include "settings/SettingsView.h"
#include "shared/AnsweringPanelService.h"
#include "support/FilePrinter.h"
#include "support/KeyboardInput.h"
#include "support/RecordingWorkspace.h"
#include "support/RichTextTesting.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <poppler-qt6.h>

#include <ctime>

namespace {

// The entry of a button's menu (or of one of its submenus) with this text.
QAction* menuEntry(QToolButton* button, const QString& text)
{
    if (!button || !button->menu())
        return nullptr;
    // Submenus are queued and searched after the entries of the menu that holds them, so an entry
    // directly in the button's menu is found before one of the same text deeper down; an entry
    // that opens a submenu is only searched, never returned.
    QList<QMenu*> menus{button->menu()};
    while (!menus.isEmpty()) {
        QMenu* menu = menus.takeFirst();
        for (QAction* action : menu->actions()) {
            if (action->menu())
                menus << action->menu();
            else if (action->text() == text)
                return action;
        }
    }
    return nullptr;
}

// Chooses a menu entry as a click on it does; false when there is no such enabled entry.
[[nodiscard]] bool trigger(QAction* entry)
{
    // A missing or disabled entry makes the step fail instead of running something a person could
    // not choose.
    if (!entry || !entry->isEnabled())
        return false;
    entry->trigger();
    return true;
}

// Searches only the entries directly in each menu of the menu bar, not their submenus; gives null
// when no menu has the text, which trigger then turns into false.
QAction* menuBarItem(QMainWindow& window, const QString& text)
{
    for (QAction* menu : window.menuBar()->actions()) {
        if (!menu->menu())
            continue;
        for (QAction* item : menu->menu()->actions()) {
            if (item->text() == text)
                return item;
        }
    }
    return nullptr;
}

QString screenshotFolder()
{
    // QUILL_BUILD_DIR is a string macro given by the build; the literal is glued to it at compile
    // time, and mkpath does nothing when the folder already exists.
    const QString folder = QStringLiteral(QUILL_BUILD_DIR "/screenshots");
    QDir().mkpath(folder);
    return folder;
}

// The text of a PDF as its reader extracts it.
QString pdfText(const QString& path)
{
    // An unreadable or missing file gives a null document and so an empty text, which makes every
    // contains check of a step fail.
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document)
        return {};
    QString text;
    for (int i = 0; i < document->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page = document->page(i);
        // A null rectangle asks Poppler for the text of the whole page; pages are joined with a
        // newline each.
        text += page->text(QRectF()) + QLatin1Char('\n');
    }
    return text;
}

int pdfPages(const QString& path)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    // -1 for a file Poppler cannot open keeps it apart from any real page count.
    return document ? document->numPages() : -1;
}

// A one-page PDF with a heading and lines of text, as a word processor would print it.
bool writePDF(const QString& path, const QString& title, const QStringList& lines)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dots per inch one unit is one point, so the coordinates below are points: the text
    // starts one inch from the left edge, and line i stands at 150 + 20·i, the third line at 190.
    writer.setResolution(72);
    QPainter painter(&writer);
    // The painter is inactive when the writer could not open the file.
    if (!painter.isActive())
        return false;
    QFont font(QStringLiteral("Roboto"));
    font.setPointSize(16);
    painter.setFont(font);
    painter.drawText(QPointF(72, 100), title);
    font.setPointSize(12);
    painter.setFont(font);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(72, 150 + 20 * i), lines[i]);
    // end() reports whether the PDF could be finished and written.
    return painter.end();
}

// The category rows the settings window shows now (a rebuild hides the old ones first).
QList<QWidget*> categoryRows(QWidget* settings)
{
    QList<QWidget*> rows;
    // findChildren also returns rows a rebuild has hidden; isVisibleTo keeps only those the window
    // would show, so counts match what a person sees.
    for (QWidget* row : settings->findChildren<QWidget*>(QStringLiteral("categoryRow")))
        if (row->isVisibleTo(settings))
            rows << row;
    return rows;
}

bool writePicture(const QString& path, const QColor& colour, const char* format)
{
    // A small solid-colour image; the format argument, not the file suffix, decides whether it is
    // written as PNG or JPEG.
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, format);
}

// The runs of a formatted text set in bold, and its pictures.
QStringList boldRuns(const QTextDocument& document)
{
    QStringList bold;
    // Each block is walked fragment by fragment; a change of character format starts a new
    // fragment, so a word set in bold inside a line comes out as its own run.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // Weights at or above Bold count, so heavier weights are taken as bold too.
            if (it.fragment().charFormat().fontWeight() >= QFont::Bold)
                bold << it.fragment().text();
        }
    }
    return bold;
}

// The umlauts exercise the store's normalized title, which the first step checks as maerzgruen.
const QString kTitle = QStringLiteral("Märzgrün");
// Joined with newlines these four lines are the poem's plain text as the store is expected to keep
// it, before the picture's paragraph.
const QStringList kLines{
    QStringLiteral("Über die Wiesen weht der Wind,"),
    QStringLiteral("die Blüten öffnen sich geschwind,"),
    QStringLiteral("es grünt und blüht im Sonnenschein,"),
    QStringLiteral("der Bach läuft fröhlich übers Feld hinein."),
};

// Fifty titles for the CSV import; the ones in kTextless have no text and get it from the
// folder import.
QString csvTitle(int i)
{
    // The title is first[i % 10] followed by second[i / 10], so i must lie in 0..49; each of the
    // fifty pairs is different, for example i = 7 gives Sternelied and i = 11 gives Morgengesang.
    static const char* const first[] = {"Abend", "Morgen", "Winter", "Sommer", "Herbst",
                                        "Nacht", "Regen",  "Wolken", "Sterne", "Wald"};
    static const char* const second[] = {"lied", "gesang", "stille", "weg", "traum"};
    return QString::fromUtf8(first[i % 10]) + QString::fromUtf8(second[i / 10]);
}

} // namespace

// QtTest runs the private slots in the order they are declared; initTestCase first, then the five
// steps of the day, then cleanupTestCase, with the window, store and recorders kept in members
// from one step to the next.
class PoetsDayTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first step: fixes time and zone, checks the home folder and installs
    // the answering panels, the recording workspace and the file printer.
    void initTestCase();
    // Destroys the window, delegate and store in that order and takes the shared services down
    // after them.
    void cleanupTestCase();
    // Step 1: an empty archive, two categories, a first poem with a bold word and a picture, its
    // metadata, then a restart that must bring it all back.
    void writeAPoemAndStartAgain();
    // Step 2: find and replace with undo, the rhyme lookup, the three exports and printing, on the
    // poem step 1 left open.
    void findReplaceRhymeExportAndPrint();
    // Step 3: a fifty-poem CSV list, a text scan and a picture scan of one folder, the import
    // report and the undo of the picture import.
    void importCsvFolderAndPictures();
    // Step 4: a backup, trashing and renaming, a restore with updates, the reader package and the
    // safety backups.
    void backupRestoreAndReaderPackage();
    // Step 5: statistics, the duplicate check, a category rename, and English after a restart,
    // down to the trash window.
    void reportsSettingsAndEnglish();

private:
    // The program's start as its entry makes it, around a window built on the store in the
    // home folder; and its end by the window's close button.
    // Each helper that acts says whether it could, so that a step stops at the first failure.
    [[nodiscard]] bool start();
    // Fails unless the close is accepted, willTerminate comes exactly once and nothing is left
    // unsaved; the objects are destroyed only then.
    [[nodiscard]] bool quit();
    // A picture of the library window, or of the sheet open over it.
    void screenshot(const QString& step, QWidget* sheet = nullptr);

    // Empty when the status section or its label is hidden.
    QString statusLine() const;
    // The titles in the order of the list model's rows.
    QStringList cardTitles() const;
    // Clicks the card's visual centre and waits until the pane shows that poem; false when no card
    // has the title or the pane never follows.
    [[nodiscard]] bool clickCard(const QString& title);
    // Takes the tile's shown name as UTF-8, since names such as Import rückgängig carry umlauts.
    [[nodiscard]] bool clickTile(const char* title);
    // Null when the detail column shows no poem pane.
    PoemDetailView* pane() const;
    // Trashed poems are included unless includeDeleted is false.
    QList<Poem*> storedPoems(bool includeDeleted = true);
    // The first stored poem whose title matches exactly, trashed ones included; null when there is
    // none.
    Poem* storedPoem(const QString& title);
    QString file(const QString& name) const { return m_files.filePath(name); }
    // The day goes on only after the steps before it; each step counts itself done last.
    bool reached(int step) const { return m_stepsDone == step - 1; }

    // Every file the steps write or give to the panels lives here; the folder is removed with the
    // test object.
    QTemporaryDir m_files;
    // The window and delegate are built on this store's view context, so cleanupTestCase and quit
    // reset them before it.
    std::unique_ptr<PersistenceController> m_store;
    std::unique_ptr<QuillSteadApplicationDelegate> m_delegate;
    std::unique_ptr<ContentView> m_window;
    // These three were handed to the shared services by move; the steps use the pointers to set
    // panel answers and read what was opened, revealed or printed.
    AnsweringPanelService* m_panels = nullptr;
    RecordingWorkspace* m_workspace = nullptr;
    FilePrinter* m_printer = nullptr;
    // Counts finished steps from 0 to 5; a step sets it to its own number only after all its
    // checks passed.
    int m_stepsDone = 0;
};

void PoetsDayTest::initTestCase()
{
    // With TZ set and tzset called, the C library's local time is UTC, the zone of the fixed clock
    // below, so shown dates do not shift by a day.
    qputenv("TZ", "UTC");
    tzset();
    QVERIFY(m_files.isValid());
    // The store is placed under the home folder, so the test refuses to run unless that home lies
    // in the temp directory.
    QVERIFY(QDir::home().absolutePath().startsWith(QDir::tempPath())); // never the user's home
    // Every today the program asks for is this fixed moment: it fills the new poem's date, names
    // the daily backup once per day and puts the year into the safety backup names that step 4
    // splits on.
    quill::Clock::setFixed(QDateTime(QDate(2026, 4, 1), QTime(9, 30), Qt::UTC));
    // Text extraction runs in a separate worker program, taken from the build directory.
    ExtractionWorkerPool::setWorkerProgram(QStringLiteral(QUILL_BUILD_DIR "/quillStead-extract"));

    auto panels = std::make_unique<AnsweringPanelService>();
    // The raw pointer is taken before the move, because afterwards the unique_ptr is empty; the
    // same order holds for the workspace and printer.
    m_panels = panels.get();
    PanelService::setShared(std::move(panels));
    auto workspace = std::make_unique<RecordingWorkspace>();
    m_workspace = workspace.get();
    Workspace::setShared(std::move(workspace));
    auto printer = std::make_unique<FilePrinter>();
    m_printer = printer.get();
    PrintService::setShared(std::move(printer));
}

void PoetsDayTest::cleanupTestCase()
{
    // Reverse order of building: the window and delegate go before the store whose context they
    // use.
    m_window.reset();
    m_delegate.reset();
    m_store.reset();
    PanelService::setShared(nullptr);
    Workspace::setShared(nullptr);
    PrintService::setShared(nullptr);
}

bool PoetsDayTest::start()
{
    // The language is chosen before any window text is made, so a start after step 5's switch
    // shows English throughout.
    L10n::chooseStartupLanguage();
    m_store = std::make_unique<PersistenceController>();
    // A store anywhere but the application folder in the test's home fails the start, so nothing
    // is written outside that folder.
    if (m_store->container().storePath() != ApplicationFolder::path() + QStringLiteral("/quillStead.sqlite")) {
        qWarning("the store is not in the home folder's application folder");
        return false;
    }
    AppPreferences::applyAppLanguage(AppPreferences::appLanguage());
    // The delegate watches this window so that the close button leads to willTerminate and the
    // saving that quit checks.
    m_delegate = std::make_unique<QuillSteadApplicationDelegate>(m_store->container().viewContext());
    m_window = std::make_unique<ContentView>(m_store->container().viewContext());
    m_delegate->watchMainWindow(m_window.get());
    // A start ends with the window's first frame and the turn of the event loop after it, in
    // which the day's backup begins with the poems as they are then.
    QSignalSpy painted(m_window->findChild<WindowFrameOverlay*>(), &WindowFrameOverlay::framePainted);
    m_window->show();
    // Either wait failing, window not exposed or no frame painted, makes the start fail.
    if (!QTest::qWaitForWindowExposed(m_window.get()) || !QTest::qWaitFor([&painted] { return !painted.isEmpty(); }))
        return false;
    QCoreApplication::processEvents();
    return true;
}

bool PoetsDayTest::quit()
{
    // The close button asks the application to quit, which saves what is pending.
    QSignalSpy terminated(m_delegate.get(), &QuillSteadApplicationDelegate::willTerminate);
    // A second willTerminate or pending changes in the view context count as failure just like a
    // refused close.
    if (!m_window->close() || terminated.size() != 1 || m_store->container().viewContext().hasChanges()) {
        qWarning("the window did not close with everything saved");
        return false;
    }
    m_window.reset();
    m_delegate.reset();
    m_store.reset();
    return true;
}

void PoetsDayTest::screenshot(const QString& step, QWidget* sheet)
{
    // Pending layout and paint events run first, so the picture shows the state the checks just
    // read.
    QCoreApplication::processEvents();
    // grab() renders only the given widget, so a sheet is pictured alone; files are named
    // poets_day_<step>.png and a failed save fails the step.
    QVERIFY((sheet ? sheet : m_window.get())
                ->grab()
                .save(screenshotFolder() + QStringLiteral("/poets_day_") + step + QStringLiteral(".png")));
}

QString PoetsDayTest::statusLine() const
{
    const LibrarySidebar* sidebar = m_window->sidebar();
    // The label alone can be visible inside a hidden section, hence both checks.
    return sidebar->statusSection()->isVisible() && sidebar->statusLabel()->isVisible() ? sidebar->statusLabel()->text()
                                                                                        : QString();
}

QStringList PoetsDayTest::cardTitles() const
{
    const PoemListModel* model = m_window->listColumn()->model();
    QStringList titles;
    // data() with no role gives the display text, which is the card's title.
    for (int i = 0; i < model->rowCount(); ++i)
        titles << model->index(i).data().toString();
    return titles;
}

bool PoetsDayTest::clickCard(const QString& title)
{
    // indexOf gives -1 for a missing title, which ends the click with a warning.
    const int row = int(cardTitles().indexOf(title));
    if (row < 0) {
        qWarning("no card %s", qPrintable(title));
        return false;
    }
    QListView* list = m_window->listColumn()->listView();
    const QModelIndex index = list->model()->index(row, 0);
    // With fifty-one cards a card can lie below the visible part; scrolling first puts its visual
    // rectangle inside the viewport so the click hits it.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    // qWaitFor gives up after its default five seconds, and the click then counts as failed.
    return QTest::qWaitFor([&] { return pane() && pane()->poem() && pane()->poem()->title() == title; });
}

bool PoetsDayTest::clickTile(const char* title)
{
    ToolTile* tile = m_window->sidebar()->toolPanel()->tile(QString::fromUtf8(title));
    // A hidden or disabled tile is one a person could not click, so the step fails here rather
    // than sending a click to it.
    if (!tile || !tile->isVisible() || !tile->isEnabled()) {
        qWarning("the tile %s cannot be clicked", title);
        return false;
    }
    QTest::mouseClick(tile, Qt::LeftButton);
    return true;
}

PoemDetailView* PoetsDayTest::pane() const
{
    // qobject_cast gives null when the column holds another kind of pane or none.
    return qobject_cast<PoemDetailView*>(m_window->detailColumn()->pane());
}

QList<Poem*> PoetsDayTest::storedPoems(bool includeDeleted)
{
    FetchRequest request = Poem::fetchRequest();
    // Without the predicate every poem comes back, including those in the trash, whose deletedAt
    // is set.
    if (!includeDeleted)
        request.predicate = [](const Poem& poem) { return !poem.deletedAt(); };
    return m_store->container().viewContext().fetch(request);
}

Poem* PoetsDayTest::storedPoem(const QString& title)
{
    // Titles are distinct throughout the day, so the first match is the only one.
    for (Poem* poem : storedPoems())
        if (poem->title() == title)
            return poem;
    return nullptr;
}

void PoetsDayTest::writeAPoemAndStartAgain()
{
    // reached(1) holds only while no step is done; each later step asks for the one before it in
    // the same way.
    QVERIFY2(reached(1), "an earlier step failed");
    QVERIFY(start());
    // A fresh home starts with no cards, a count of zero entries and no status line.
    QCOMPARE(cardTitles(), QStringList());
    QCOMPARE(m_window->listColumn()->countLabel()->text(), QStringLiteral("0 Einträge"));
    QCOMPARE(statusLine(), QString()); // nothing to back up on an empty archive

    // The categories come from the settings window.
    QVERIFY(trigger(menuBarItem(*m_window, QStringLiteral("Einstellungen…"))));
    SettingsView* settings = m_window->settingsCommands().settingsWindow();
    QVERIFY(settings && settings->isVisible());
    // Both names go through the same field and add button, as a person adds them one after
    // another.
    for (const QString& name : {QStringLiteral("Natur"), QStringLiteral("Liebe")}) {
        auto* field = settings->findChild<QLineEdit*>(QStringLiteral("newCategoryName"));
        KeyboardInput::typeInto(field, name);
        QTest::mouseClick(settings->findChild<QPushButton*>(QStringLiteral("addCategory")), Qt::LeftButton);
    }
    // The rows are rebuilt after each add, so the count is polled until both are shown.
    QTRY_COMPARE(categoryRows(settings).size(), 2);
    settings->close();

    // "Neues Gedicht" opens the poem in writer mode with the title field.
    QTest::mouseClick(m_window->mainToolBar()->findChild<QToolButton*>(QStringLiteral("newPoemButton")), Qt::LeftButton);
    PoemDetailView* view = pane();
    QVERIFY(view && view->isFocusMode());
    QLineEdit* title = view->headerBar()->writerTitleField();
    QVERIFY(title->isVisible());
    title->setFocus();
    KeyboardInput::typeInto(title, kTitle);
    // The card appears while the title is still being typed, so it is polled.
    QTRY_COMPARE(cardTitles(), QStringList{kTitle});

    // Four lines, one word in bold: the bold button switches the typing style on and off.
    RichPoemTextView* editor = view->editor();
    QTest::mouseClick(editor->viewport(), Qt::LeftButton);
    FormattingToolbar* toolbar = view->formattingToolbar();
    QVERIFY(toolbar && toolbar->isVisible());
    // Typing stops after "es " so bold can be switched on for the next word only.
    KeyboardInput::typeInto(editor, kLines[0] + QLatin1Char('\n') + kLines[1] + QStringLiteral("\nes "));
    QTest::mouseClick(toolbar->button(QStringLiteral("Fett")), Qt::LeftButton);
    KeyboardInput::typeInto(editor, QStringLiteral("grünt"));
    QTest::mouseClick(toolbar->button(QStringLiteral("Fett")), Qt::LeftButton);
    // kLines[2] is "es grünt und blüht im Sonnenschein,"; its first 8 characters "es grünt" are
    // typed already, so mid(8) starts at " und blüht" and the line is completed in normal weight.
    KeyboardInput::typeInto(editor, kLines[2].mid(8) + QLatin1Char('\n') + kLines[3]);
    // The session shows Gespeichert right after typing, without any save command.
    QCOMPARE(view->session()->saveStatus(), QStringLiteral("Gespeichert"));

    // A picture after the last line, from the tools menu.
    const QString picture = file(QStringLiteral("Wiese.png"));
    QVERIFY(writePicture(picture, QColor(90, 160, 70), "PNG"));
    // Ctrl+End puts the caret at the end of the last line, so the picture lands after it.
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    // The next open panel answers with this file, and its title is recorded in panelTitles.
    m_panels->paths = {picture};
    QVERIFY(trigger(menuEntry(toolbar->button(QStringLiteral("Weitere Werkzeuge")), QStringLiteral("Bild einfügen"))));
    QCOMPARE(m_panels->panelTitles.last(), QStringLiteral("Bild einfügen"));

    // "Fertig" leaves writer mode; editing the metadata: category and date.
    QTest::mouseClick(view->headerBar()->doneButton(), Qt::LeftButton);
    // Writer mode ends later than the click and the sidebar returns with it, so both are polled.
    QTRY_VERIFY(!m_window->controller().isWriterModeActive());
    QTRY_VERIFY(m_window->sidebar()->isVisible());
    QVERIFY(!view->isEditing());
    QTest::mouseClick(view->headerBar()->editButton(), Qt::LeftButton);
    QVERIFY(view->isEditing());
    QComboBox* category = view->metaPanel()->categoryMenu();
    QVERIFY(category->isVisible());
    category->setFocus();
    const int natur = category->findText(QStringLiteral("Natur"));
    // Index 0 is not Natur, so at least one Down key is needed to reach it.
    QVERIFY(natur > 0);
    // Each Down moves the selection one entry on; the loop ends when Natur is reached.
    while (category->currentIndex() < natur)
        QTest::keyClick(category, Qt::Key_Down);
    QDateEdit* date = view->metaPanel()->dateEdit();
    date->setFocus();
    // Today is 01.04.2026: the day up to the 14th, the month one back.
    QCOMPARE(date->text(), QStringLiteral("01.04.2026"));
    // Home puts the cursor in the day section; 13 Up keys raise the day from 01 to 14.
    QTest::keyClick(date, Qt::Key_Home);
    for (int day = 1; day < 14; ++day)
        QTest::keyClick(date, Qt::Key_Up);
    // Three Right keys pass the two day digits and the dot into the month section, where one Down
    // lowers the month by one.
    for (int step = 0; step < 3; ++step)
        QTest::keyClick(date, Qt::Key_Right);
    QTest::keyClick(date, Qt::Key_Down);
    QCOMPARE(date->text(), QStringLiteral("14.03.2026"));
    QCOMPARE(view->session()->saveStatus(), QStringLiteral("Gespeichert"));
    screenshot(QStringLiteral("1_written"));

    // Closing and starting again on the same store proves that everything written so far was saved
    // and is read back.
    QVERIFY(quit());
    QVERIFY(start());

    // The daily backup speaks first, once it is written after the first frame: one poem in
    // the archive now.
    QTRY_VERIFY2(statusLine().startsWith(QStringLiteral("Automatische Tagessicherung erstellt: 1 Gedichte gespeichert.")),
                 qPrintable(statusLine()));
    QCOMPARE(cardTitles(), QStringList{kTitle});
    // The sidebar's count shows the single poem in the same wording as the backup message.
    QCOMPARE(m_window->sidebar()->brandCountLabel()->text(), QStringLiteral("1 Gedichte"));
    QVERIFY(clickCard(kTitle));
    QCOMPARE(pane()->metaPanel()->titleLabel()->text(), kTitle);
    QCOMPARE(pane()->metaPanel()->categoryLabel()->text(), QStringLiteral("Natur"));
    QCOMPARE(pane()->metaPanel()->dateLabel()->text(), QStringLiteral("14.03.2026"));
    // startsWith, because the picture's paragraph follows the four lines.
    QVERIFY(pane()->reader()->toPlainText().startsWith(kLines.join(QLatin1Char('\n'))));

    Poem* poem = storedPoem(kTitle);
    QVERIFY(poem);
    // The normalized title is lower case with ä and ü written as ae and ue.
    QCOMPARE(poem->titleNormalized(), std::optional<QString>(QStringLiteral("maerzgruen")));
    QCOMPARE(poem->category(), std::optional<QString>(QStringLiteral("Natur")));
    QCOMPARE(poem->date()->date(), QDate(2026, 3, 14));
    // The picture stands in a paragraph of its own under the lines.
    QCOMPARE(poem->text().value_or(QString()), kLines.join(QLatin1Char('\n')) + QStringLiteral("\n\uFFFC\n"));
    QVERIFY(poem->richTextData());
    // The rich text is kept as separate data; decoding it gives back the document with its formats
    // and picture.
    const std::unique_ptr<QTextDocument> rich = PoemRichText::decode(*poem->richTextData());
    QVERIFY(rich);
    QCOMPARE(picturesOf(*rich).size(), 1);
    QCOMPARE(boldRuns(*rich), QStringList{QStringLiteral("grünt")});
    screenshot(QStringLiteral("1_started_again"));
    // Set last, so a failed check above leaves the later steps refusing to run.
    m_stepsDone = 1;
}

void PoetsDayTest::findReplaceRhymeExportAndPrint()
{
    QVERIFY2(reached(2), "an earlier step failed");
    // Step 1 ended with this poem open in the pane, which this step relies on.
    PoemDetailView* view = pane();
    QVERIFY(view);
    Poem* poem = view->poem();
    QTest::mouseClick(view->headerBar()->editButton(), Qt::LeftButton);
    QVERIFY(view->isEditing());
    FormattingToolbar* toolbar = view->formattingToolbar();

    // Find and replace, then undo.
    QVERIFY(trigger(menuEntry(toolbar->button(QStringLiteral("Weitere Werkzeuge")), QStringLiteral("Suchen und ersetzen"))));
    FindReplaceBar* bar = view->findReplaceBar();
    QVERIFY(bar && bar->isVisible());
    // The search text is lowercase while the poem has Blüten; the one hit below shows the match
    // ignores case.
    KeyboardInput::typeInto(bar->findField(), QStringLiteral("blüten"));
    KeyboardInput::typeInto(bar->replaceField(), QStringLiteral("Knospen"));
    QTest::mouseClick(bar->replaceAllButton(), Qt::LeftButton);
    QCOMPARE(bar->statusLabel()->text(), QStringLiteral("1 Treffer ersetzt"));
    // The store receives the changed text after the click, so it is polled.
    QTRY_VERIFY(poem->text()->contains(QStringLiteral("die Knospen öffnen sich")));
    screenshot(QStringLiteral("2_replaced"));
    // One undo brings the whole text back, its bold word and picture included.
    const std::optional<QByteArray> replaced = poem->richTextData();
    QTest::mouseClick(toolbar->button(QStringLiteral("Rückgängig")), Qt::LeftButton);
    // A single undo brings back the full original text, picture paragraph included.
    QTRY_COMPARE(poem->text().value_or(QString()), kLines.join(QLatin1Char('\n')) + QStringLiteral("\n\uFFFC\n"));
    const std::unique_ptr<QTextDocument> undone = PoemRichText::decode(poem->richTextData().value_or(QByteArray()));
    QVERIFY(undone);
    QCOMPARE(boldRuns(*undone), QStringList{QStringLiteral("grünt")});
    QCOMPARE(picturesOf(*undone).size(), 1);
    QVERIFY(poem->richTextData() != replaced);
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    QVERIFY(!view->findReplace().isShown());

    // The rhymes of the word before the caret, at the end of the first line.
    RichPoemTextView* editor = view->editor();
    QTest::mouseClick(editor->viewport(), Qt::LeftButton);
    // Ctrl+Home goes to the first line, End to its end after the comma, and Left steps back before
    // the comma, so the word before the caret is Wind.
    QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Left); // before the comma
    QToolButton* rhymes = view->headerBar()->control(QStringLiteral("Reime…"));
    QVERIFY(rhymes && rhymes->isVisible());
    QTest::mouseClick(rhymes, Qt::LeftButton);
    // The workspace records the address it was asked to open; the rhyme lookup asks for the
    // lower-case word.
    QCOMPARE(m_workspace->opened, QList<QUrl>{QUrl(QStringLiteral("https://www.reimsuche.de/reime/wind"))});

    // Exports as text, DOCX and PDF through the export menu and its save panels.
    QToolButton* exporting = view->headerBar()->control(QStringLiteral("Exportieren"));
    QVERIFY(exporting && exporting->isVisible());
    // Each menu entry is paired with the file name the save panel answers with.
    const struct {
        QString entry;
        QString fileName;
    } exports[] = {{QStringLiteral("TXT: Rohtext speichern"), QStringLiteral("Märzgrün.txt")},
                   {QStringLiteral("DOCX: Word-Dokument"), QStringLiteral("Märzgrün.docx")},
                   {QStringLiteral("PDF: Druckfertig"), QStringLiteral("Märzgrün.pdf")}};
    for (const auto& e : exports) {
        m_panels->paths = {file(e.fileName)};
        QVERIFY2(trigger(menuEntry(exporting, e.entry)), qPrintable(e.entry));
        // The file may be written after the menu returns, so its existence is polled.
        QTRY_VERIFY2(QFileInfo::exists(file(e.fileName)), qPrintable(e.fileName));
        QVERIFY(view->importStatusLabel()->isVisible());
        // The pane's status label names the exported file, not its full path.
        QCOMPARE(view->importStatusLabel()->text(), QStringLiteral("Exportiert: ") + e.fileName);
    }
    const QString txt = QString::fromUtf8(TestFiles::read(file(QStringLiteral("Märzgrün.txt"))));
    QVERIFY2(txt.contains(kTitle) && txt.contains(kLines[3]), qPrintable(txt));
    // The DOCX is read back by the program's own import extractor, so the lines and the bold word
    // must survive the round trip.
    const DocumentTextExtractor::ExtractedDocument docx =
        DocumentTextExtractor::extractDocument(file(QStringLiteral("Märzgrün.docx")));
    for (const QString& line : kLines)
        QVERIFY2(docx.text.contains(line), qPrintable(docx.text));
    QVERIFY(docx.richText);
    QVERIFY(boldRuns(*docx.richText).contains(QStringLiteral("grünt")));
    const QString pdf = pdfText(file(QStringLiteral("Märzgrün.pdf")));
    // Only the first line up to its comma is searched for.
    QVERIFY2(pdf.contains(kTitle) && pdf.contains(QStringLiteral("Über die Wiesen weht der Wind")), qPrintable(pdf));

    // Printing goes through the print dialog's printer: here a PDF file.
    m_printer->outputFile = file(QStringLiteral("Gedruckt.pdf"));
    QVERIFY(trigger(menuEntry(exporting, QStringLiteral("Drucken"))));
    QTRY_VERIFY(QFileInfo(m_printer->outputFile).size() > 0);
    // The printed output has as many pages as the PDF export.
    QCOMPARE(pdfPages(m_printer->outputFile), pdfPages(file(QStringLiteral("Märzgrün.pdf"))));
    // Exporting and printing leave no unsaved changes in the store.
    QVERIFY(!m_store->container().viewContext().hasChanges());
    screenshot(QStringLiteral("2_exported"));
    m_stepsDone = 2;
}

void PoetsDayTest::importCsvFolderAndPictures()
{
    QVERIFY2(reached(3), "an earlier step failed");
    // The poem list of fifty poems from a CSV file: titles, categories, dates, no texts yet.
    QStringList csv{QStringLiteral("Titel;Kategorie;Datum")};
    // Row i has category Liebe when i is odd and Natur when even, and its day is i % 28 + 1 in two
    // digits; row 7 gets Sternelied, Liebe and day 08, as checked below.
    for (int i = 0; i < 50; ++i) {
        csv << QStringLiteral("%1;%2;%3.05.2025")
                   .arg(csvTitle(i), i % 2 ? QStringLiteral("Liebe") : QStringLiteral("Natur"))
                   .arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
    }
    const QString csvPath = file(QStringLiteral("Gedichte.csv"));
    QVERIFY(TestFiles::write(csvPath, csv.join(QLatin1Char('\n')).toUtf8()));
    m_panels->paths = {csvPath};
    QVERIFY(clickTile("Import"));
    // Fifty new, nothing updated or skipped, since none of these titles existed.
    QTRY_VERIFY2(statusLine().startsWith(QStringLiteral("CSV Import: 50 neu, 0 aktualisiert, 0 übersprungen.")),
                 qPrintable(statusLine()));
    // The list counts the poem from step 1 as well: 50 + 1 = 51.
    QCOMPARE(m_window->listColumn()->countLabel()->text(), QStringLiteral("51 Einträge"));
    QCOMPARE(storedPoems().size(), 51);
    // Only the step 1 poem has text, so 50 poems show under missing text.
    QCOMPARE(m_window->sidebar()->scopeButton(SidebarScope::missingText)->count(), 50);
    Poem* listed = storedPoem(csvTitle(7));
    QVERIFY(listed);
    QCOMPARE(listed->category(), std::optional<QString>(QStringLiteral("Liebe")));
    QCOMPARE(listed->date()->date(), QDate(2025, 5, 8));
    QCOMPARE(listed->text(), std::nullopt);
    screenshot(QStringLiteral("3_csv"));

    // A folder with two Word documents, a PDF and two pictures for poems of the list.
    const QString folder = file(QStringLiteral("Mappe"));
    QVERIFY(QDir().mkpath(folder));
    for (int i : {0, 1}) {
        PDFExporter::Document document;
        document.title = csvTitle(i);
        document.text = QStringLiteral("Aus dem Dokument: %1\nzweite Zeile des Dokuments").arg(csvTitle(i));
        DOCXExporter::write(document, folder + QLatin1Char('/') + csvTitle(i) + QStringLiteral(".docx"));
    }
    QVERIFY(writePDF(folder + QLatin1Char('/') + csvTitle(2) + QStringLiteral(".pdf"), csvTitle(2),
                     {QStringLiteral("Gedruckt und gescannt der Wind"), QStringLiteral("und noch eine Zeile")}));
    QVERIFY(writePicture(folder + QLatin1Char('/') + csvTitle(5) + QStringLiteral(".png"), Qt::darkBlue, "PNG"));
    QVERIFY(writePicture(folder + QLatin1Char('/') + csvTitle(6) + QStringLiteral(".jpg"), Qt::darkRed, "JPEG"));

    // The text scan: proposals for the three documents, PDF switched on in the options.
    m_panels->paths = {folder};
    QVERIFY(clickTile("Ordner scan"));
    // Scanning and extraction by the worker program can take long, hence 20 seconds before the
    // review sheet must show.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->importReviewActions().reviewSheet(), 20000);
    ImportReviewView* review = m_window->importReviewActions().reviewSheet();
    QVERIFY(review->isVisible());
    // The text scan counts only the three documents, not the two pictures.
    QVERIFY2(statusLine().startsWith(QStringLiteral("Scan: 3 | Proposals: 3 |")), qPrintable(statusLine()));
    // The all filter lists every proposal, whatever its state.
    QTest::mouseClick(review->filterButton(ImportReviewView::ProposalFilter::all), Qt::LeftButton);
    QStringList assigned;
    for (int i = 0; i < review->proposalModel()->rowCount(); ++i)
        assigned << review->proposalModel()->index(i).data(ProposalListModel::AssignmentRole).toString();
    // Both lists are sorted, so the order in which proposals are listed does not matter.
    assigned.sort();
    QStringList expected{csvTitle(0), csvTitle(1), csvTitle(2)};
    expected.sort();
    QCOMPARE(assigned, expected);
    QCheckBox* pdfOption = nullptr;
    for (QCheckBox* box : review->optionBlock()->findChildren<QCheckBox*>())
        if (box->text() == QLatin1String("PDF"))
            pdfOption = box;
    // PDF import is off until a person switches it on.
    QVERIFY(pdfOption && !pdfOption->isChecked());
    QTest::mouseClick(pdfOption, Qt::LeftButton);
    QVERIFY(review->importPDF());
    QTest::mouseClick(review->startButton(), Qt::LeftButton);
    // The import runs in the background; the step waits up to 30 seconds for it to finish.
    QTRY_VERIFY_WITH_TIMEOUT(!review->isImporting(), 30000);
    screenshot(QStringLiteral("3_text_import"), review);
    QVERIFY2(review->statusLabel()->text().startsWith(QStringLiteral("Import fertig (2-Phasen): 3 gesetzt, 0 fehlgeschlagen.")),
             qPrintable(review->statusLabel()->text()));
    QTest::mouseClick(review->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!m_window->importReviewActions().reviewSheet());
    // The stored text has the title, a blank line, then the two document lines.
    QCOMPARE(storedPoem(csvTitle(0))->text(),
             std::optional<QString>(QStringLiteral("Abendlied\n\nAus dem Dokument: Abendlied\nzweite Zeile des Dokuments")));
    QVERIFY(storedPoem(csvTitle(0))->richTextData());
    // The three texts leave 50 − 3 = 47 poems without text.
    QCOMPARE(m_window->sidebar()->scopeButton(SidebarScope::missingText)->count(), 47);
    QVERIFY2(storedPoem(csvTitle(2))->text().value_or(QString()).contains(QStringLiteral("Gedruckt und gescannt der Wind")),
             qPrintable(storedPoem(csvTitle(2))->text().value_or(QString())));

    // The picture scan of the same folder: both pictures go under their poems.
    m_panels->paths = {folder};
    QVERIFY(clickTile("Bilder importieren"));
    QTRY_VERIFY_WITH_TIMEOUT(m_window->importReviewActions().reviewSheet(), 20000);
    review = m_window->importReviewActions().reviewSheet();
    // The picture scan counts only the two pictures in the same folder.
    QVERIFY2(statusLine().startsWith(QStringLiteral("Scan: 2 | Proposals: 2 |")), qPrintable(statusLine()));
    QTest::mouseClick(review->startButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!review->isImporting(), 30000);
    QVERIFY2(review->statusLabel()->text().startsWith(QStringLiteral("Bildimport: 2 angehängt, 0 fehlgeschlagen.")),
             qPrintable(review->statusLabel()->text()));
    QTest::mouseClick(review->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!m_window->importReviewActions().reviewSheet());
    for (int i : {5, 6}) {
        Poem* poem = storedPoem(csvTitle(i));
        // Each picture stands as exactly one U+FFFC in its poem's text.
        QCOMPARE(poem->text()->count(QChar(0xFFFC)), 1);
        QCOMPARE(picturesOf(*PoemRichText::decode(*poem->richTextData())).size(), 1);
    }

    // The report of the last import, then its undo.
    QVERIFY(clickTile("Importbericht"));
    ImportReportView* report = m_window->importReviewActions().reportSheet();
    QVERIFY(report && report->isVisible());
    // The report is of the last import, the picture import, not the text import before it.
    QCOMPARE(report->titleLabel()->text(), QStringLiteral("Letzter Bildimport"));
    QCOMPARE(report->checkedCountLabel()->text(), QStringLiteral("2 Dateien geprüft"));
    screenshot(QStringLiteral("3_report"), report);
    QTest::mouseClick(report->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!m_window->importReviewActions().reportSheet());

    QVERIFY(clickTile("Import rückgängig"));
    // Undo puts the two poems of the picture import back as they were.
    QCOMPARE(statusLine(), QStringLiteral("Letzter Import rückgängig gemacht: 2 Gedichte wiederhergestellt."));
    for (int i : {5, 6}) {
        Poem* poem = storedPoem(csvTitle(i));
        // Those two poems had no text before the picture import, so text and rich data are empty
        // again.
        QCOMPARE(poem->text(), std::nullopt);
        QCOMPARE(poem->richTextData(), std::nullopt);
    }
    QVERIFY(storedPoem(csvTitle(0))->richTextData()); // the text import before stays
    // The pictures had given the two poems text; with them undone the count is back at 47.
    QCOMPARE(m_window->sidebar()->scopeButton(SidebarScope::missingText)->count(), 47);
    // After the undo the tile is hidden, so there is no second undo.
    QVERIFY(!m_window->sidebar()->toolPanel()->tile(QStringLiteral("Import rückgängig"))->isVisible());
    // Imports and the undo leave nothing unsaved.
    QVERIFY(!m_store->container().viewContext().hasChanges());
    screenshot(QStringLiteral("3_undone"));
    m_stepsDone = 3;
}

void PoetsDayTest::backupRestoreAndReaderPackage()
{
    QVERIFY2(reached(4), "an earlier step failed");
    const QString backupPath = file(QStringLiteral("Archiv.json"));
    m_panels->paths = {backupPath};
    QVERIFY(clickTile("Sicherung"));
    // All 51 poems go into the backup, and the status names the file without its folder.
    QTRY_COMPARE(statusLine(), QStringLiteral("Sicherung erstellt: 51 Gedichte gespeichert. Datei: Archiv.json"));
    QCOMPARE(QJsonDocument::fromJson(TestFiles::read(backupPath)).object().value(QStringLiteral("poemCount")).toInt(), 51);
    QTest::mouseClick(m_window->sidebar()->revealButton(), Qt::LeftButton);
    // The reveal button asks the workspace to show the backup just written.
    QCOMPARE(m_workspace->revealed, QStringList{backupPath});

    // Two poems into the trash from their cards, one title changed in the pane.
    for (const QString& title : {csvTitle(10), csvTitle(11)}) {
        // The context menu of the card at the title's row; trash is chosen from it as a person
        // does.
        std::unique_ptr<QMenu> menu(m_window->listColumn()->makeContextMenu(int(cardTitles().indexOf(title))));
        QAction* trash = nullptr;
        for (QAction* entry : menu->actions())
            if (entry->text() == QLatin1String("In Papierkorb"))
                trash = entry;
        QVERIFY(trigger(trash));
        // A trashed poem leaves the list at once.
        QVERIFY(!cardTitles().contains(title));
    }
    QVERIFY(clickCard(kTitle));
    QTest::mouseClick(pane()->headerBar()->editButton(), Qt::LeftButton);
    QLineEdit* titleField = pane()->metaPanel()->titleField();
    titleField->setFocus();
    // end(false) moves the cursor to the end without selecting, so the typed text is appended.
    titleField->end(false);
    KeyboardInput::typeInto(titleField, QStringLiteral(" (neu)"));
    QTRY_VERIFY(cardTitles().contains(kTitle + QStringLiteral(" (neu)")));
    // 51 − 2 trashed = 49 cards; the renamed poem still counts.
    QCOMPARE(m_window->listColumn()->countLabel()->text(), QStringLiteral("49 Einträge"));
    QCOMPARE(m_window->controller().trashCount(), 2);

    // Restore with updates: the trashed poems come back, the title is the old one again.
    m_panels->paths = {backupPath};
    QVERIFY(clickTile("Wiederherstellen"));
    QTRY_VERIFY(m_window->findChild<BackupRestoreView*>());
    BackupRestoreView* sheet = m_window->findChild<BackupRestoreView*>();
    QVERIFY(sheet->isVisible());
    screenshot(QStringLiteral("4_restore_sheet"), sheet);
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    // Three updates: the two trashed poems and the renamed one; nothing is new, because every poem
    // of the backup exists.
    QTRY_VERIFY2(statusLine().startsWith(QStringLiteral(
                     "Wiederherstellung abgeschlossen: 0 neu ergänzt, 3 aktualisiert. Sicherheitskopie: pre-restore-")),
                 qPrintable(statusLine()));
    QTRY_VERIFY(!m_window->findChild<BackupRestoreView*>());
    QCOMPARE(m_window->listColumn()->countLabel()->text(), QStringLiteral("51 Einträge"));
    QVERIFY(cardTitles().contains(kTitle));
    QVERIFY(!cardTitles().contains(kTitle + QStringLiteral(" (neu)")));
    QCOMPARE(m_window->controller().trashCount(), 0);
    // No stored poem is in the trash any more.
    QCOMPARE(storedPoems(false).size(), 51);
    QVERIFY(!storedPoem(csvTitle(10))->deletedAt());
    QVERIFY(!m_store->container().viewContext().hasChanges());

    // The reader package: every poem of the archive, readable as JSON.
    const QString packagePath = file(QStringLiteral("Leser.quillsteadreader"));
    m_panels->paths = {packagePath};
    QVERIFY(clickTile("Reader-Paket"));
    QTRY_COMPARE(statusLine(), QStringLiteral("Reader-Paket erstellt: 51 Gedichte gespeichert. Datei: Leser.quillsteadreader"));
    const QJsonObject package = QJsonDocument::fromJson(TestFiles::read(packagePath)).object();
    QCOMPARE(package.value(QStringLiteral("poemCount")).toInt(), 51);
    QStringList packaged;
    for (const QJsonValue& poem : package.value(QStringLiteral("poems")).toArray())
        packaged << poem.toObject().value(QStringLiteral("title")).toString();
    QCOMPARE(packaged.size(), 51);
    QVERIFY(packaged.contains(kTitle));
    // Every import and the restore wrote its safety backup first, next to the daily one.
    QStringList prefixes;
    for (const QString& name : QDir(ApplicationFolder::path() + QStringLiteral("/Safety Backups")).entryList(QDir::Files))
        prefixes << name.section(QStringLiteral("-2026-"), 0, 0);
    prefixes.sort();
    // Exactly one file of each kind: the daily backup of the first restart, the three imports and
    // the restore; a second file of any kind would add a name and fail the compare.
    QCOMPARE(prefixes, (QStringList{"daily", "pre-csv-import", "pre-image-import", "pre-restore", "pre-text-import"}));
    screenshot(QStringLiteral("4_restored"));
    m_stepsDone = 4;
}

void PoetsDayTest::reportsSettingsAndEnglish()
{
    QVERIFY2(reached(5), "an earlier step failed");
    // Statistics, saved as JSON and as PDF from its window.
    QVERIFY(clickTile("Statistik"));
    StatisticsView* statistics = m_window->reportActions().statisticsSheet();
    QVERIFY(statistics && statistics->isVisible());
    screenshot(QStringLiteral("5_statistics"), statistics);
    m_panels->paths = {file(QStringLiteral("Statistik.json"))};
    QTest::mouseClick(statistics->jsonButton(), Qt::LeftButton);
    // The status line changes as soon as the button is clicked, so no waiting is needed.
    QCOMPARE(statusLine(), QStringLiteral("Statistik gespeichert: Statistik.json"));
    const QJsonObject json = QJsonDocument::fromJson(TestFiles::read(file(QStringLiteral("Statistik.json")))).object();
    // The JSON counts all 51 poems of the archive.
    QCOMPARE(json.value(QStringLiteral("gedichteGesamt")).toInt(), 51);
    m_panels->paths = {file(QStringLiteral("Statistik.pdf"))};
    QTest::mouseClick(statistics->pdfButton(), Qt::LeftButton);
    QCOMPARE(statusLine(), QStringLiteral("Statistik-PDF gespeichert: Statistik.pdf"));
    QVERIFY(pdfText(file(QStringLiteral("Statistik.pdf"))).contains(QStringLiteral("quillStead Statistik")));
    QTest::mouseClick(statistics->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!m_window->reportActions().statisticsSheet());

    // The duplicate check finds nothing to complain about in this archive.
    QVERIFY(clickTile("Duplikate"));
    QTRY_VERIFY(m_window->reportActions().duplicateCheckSheet());
    // Every title of the day is distinct, so the check reports 0 equal titles.
    QVERIFY2(statusLine().startsWith(QStringLiteral("Duplikatprüfung: 0 gleiche Titel")), qPrintable(statusLine()));
    DuplicateCheckView* duplicates = m_window->reportActions().duplicateCheckSheet();
    QVERIFY(duplicates && duplicates->isVisible());
    QTest::mouseClick(duplicates->closeButton(), Qt::LeftButton);

    // A category renamed in the settings: the poems and the sidebar follow.
    QVERIFY(trigger(menuBarItem(*m_window, QStringLiteral("Einstellungen…"))));
    SettingsView* settings = m_window->settingsCommands().settingsWindow();
    QVERIFY(settings && settings->isVisible());
    QTRY_VERIFY(!categoryRows(settings).isEmpty());
    QWidget* naturRow = nullptr;
    // The row whose edit field still reads Natur; the rows are rebuilt, so it is found again by
    // its text.
    for (QWidget* row : categoryRows(settings))
        if (row->findChild<QLineEdit*>(QStringLiteral("categoryEdit"))->text() == QLatin1String("Natur"))
            naturRow = row;
    QVERIFY(naturRow);
    auto* edit = naturRow->findChild<QLineEdit*>(QStringLiteral("categoryEdit"));
    // Selecting all first makes the typed name replace the old one.
    edit->selectAll();
    KeyboardInput::typeInto(edit, QStringLiteral("Landschaft"));
    QTest::mouseClick(naturRow->findChild<QPushButton*>(QStringLiteral("renameCategory")), Qt::LeftButton);
    // The rename reaches the stored poems after the click, so it is polled.
    QTRY_COMPARE(storedPoem(kTitle)->category(), std::optional<QString>(QStringLiteral("Landschaft")));
    int renamed = 0;
    for (Poem* poem : storedPoems()) {
        // A poem without category compares as not Natur too.
        QVERIFY(poem->category() != QStringLiteral("Natur"));
        renamed += poem->category() == QStringLiteral("Landschaft");
    }
    // The written poem plus the 25 even-numbered CSV poems: 1 + 25 = 26.
    QCOMPARE(renamed, 26); // the written poem and every second poem of the list
    // The texts of the sidebar buttons the sidebar would show now.
    const auto sidebarChoices = [this] {
        QStringList titles;
        for (SidebarButton* button : m_window->sidebar()->findChildren<SidebarButton*>())
            if (button->isVisibleTo(m_window->sidebar()))
                titles << button->text();
        return titles;
    };
    QTRY_VERIFY2(sidebarChoices().contains(QStringLiteral("Landschaft")), qPrintable(sidebarChoices().join(u'|')));
    QVERIFY(!sidebarChoices().contains(QStringLiteral("Natur")));

    // English from the settings, then a new start speaks English.
    QTest::mouseClick(settings->findChild<QPushButton*>(QStringLiteral("language-english")), Qt::LeftButton);
    settings->close();
    screenshot(QStringLiteral("5_settings_done"));
    QVERIFY(quit());
    QVERIFY(start());
    // The daily backup of the fixed day already exists, so this start shows no status line.
    QCOMPARE(statusLine(), QString()); // today's backup is written already
    QCOMPARE(m_window->mainToolBar()->findChild<QToolButton*>(QStringLiteral("newPoemButton"))->text(),
             QStringLiteral("New Poem"));
    QCOMPARE(m_window->listColumn()->countLabel()->text(), QStringLiteral("51 entries"));
    // The tile is still looked up as Papierkorb while its shown text is Trash.
    QCOMPARE(m_window->sidebar()->toolPanel()->tile(QStringLiteral("Papierkorb"))->text(), QStringLiteral("Trash"));
    QVERIFY(menuBarItem(*m_window, QStringLiteral("Settings…")));
    QCOMPARE(m_window->locale().language(), QLocale::English);
    const QModelIndex card = m_window->listColumn()->model()->index(int(cardTitles().indexOf(kTitle)), 0);
    // The date the poem was given in step 1 now shows in English month format.
    QCOMPARE(card.data(PoemListModel::DateTextRole).toString(), QStringLiteral("Mar 14, 2026"));
    QVERIFY(clickCard(kTitle));
    // The category renamed in the settings stays Landschaft in English, since it is the user's own
    // name.
    QCOMPARE(pane()->metaPanel()->categoryLabel()->text(), QStringLiteral("Landschaft"));
    screenshot(QStringLiteral("5_english"));

    // The windows opened from it speak English too: the trash.
    QVERIFY(clickTile("Papierkorb"));
    TrashView* trash = m_window->trashView();
    // The restore in step 4 emptied the trash, so the window shows its empty message.
    QVERIFY(trash && trash->isVisible());
    QStringList trashTexts;
    for (QLabel* label : trash->findChildren<QLabel*>())
        if (label->isVisibleTo(trash))
            trashTexts << label->text();
    QVERIFY2(trashTexts.contains(QStringLiteral("The trash is empty")), qPrintable(trashTexts.join(u'|')));
    QCOMPARE(trash->closeButton()->text(), QStringLiteral("Close"));
    QTest::mouseClick(trash->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!m_window->trashView());
    // The day ends with the close button, which must save everything once more.
    QVERIFY(quit());
    m_stepsDone = 5;
}

// QTEST_MAIN creates the application object and runs the test slots in their declared order.
QTEST_MAIN(PoetsDayTest)
#include "tst_PoetsDay.moc"
