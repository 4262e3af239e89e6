// The library window on screens of real sizes and scales: it opens within the free area of a
// small screen, also of a laptop screen at 125 % (1093x614) or 150 % (1280x680 less a panel),
// where the screen is lower than the window's minimum; every window it opens fits such a
// screen with its buttons in view, and on the lowest screens (1366x768 at 150 % and 200 %)
// scrolls what it cannot show rather than squeezing its counts; the file panels fit those
// screens too; and the sidebar holds the status of a backup with its file-manager button at
// every scale and in both languages, without ever scrolling sideways, and opens at its top.
// Pictures go into the build folder (screenshots/).

#include "backup_export/BackupActions.h"
#include "backup_export/BackupRestoreView.h"
#include "editor/DetailHeaderBar.h"
#include "editor/FindReplaceBar.h"
#include "editor/PoemDetailView.h"
#include "editor/PrintPreviewSheet.h"
#include "editor/RichPoemTextView.h"
#include "import/ImportReportStore.h"
#include "import_review/ImportReportView.h"
#include "import_review/ImportReviewActions.h"
#include "import_review/ImportReviewView.h"
#include "library/ContentView.h"
#include "library/DetailColumn.h"
#include "library/LibraryController.h"
#include "library/LibraryListColumn.h"
#include "library/LibrarySidebar.h"
#include "library/LibraryTestArchive.h"
#include "library/OnScreens.h"
#include "library/ScopeButton.h"
#include "library/SelectableStatusText.h"
#include "library/ToolPanel.h"
#include "library/ToolTile.h"
#include "library/TrashView.h"
#include "platform/ApplicationFolder.h"
#include "platform/UserDefaults.h"
#include "reports/DuplicateCheckView.h"
#include "reports/ReportActions.h"
#include "reports/StatisticsView.h"
#include "settings/AboutQuillSteadWindowController.h"
#include "settings/SettingsCommands.h"
#include "settings/SettingsView.h"
#include "shared/AnsweringPanelService.h"
#include "support/KeyboardInput.h"
#include "widgets/FocusRing.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using OnScreens::describe;
using OnScreens::rectIn;
using OnScreens::screenNamed;

// The screens of the test, side by side; positions and sizes are device-independent pixels.
// The laptop screen lies at the origin, where windows without a parent (settings) open.
constexpr const char* screensJson = R"({"screens": [
    {"name": "1093x614", "x": 0, "y": 0, "width": 1093, "height": 614, "dpr": 1.25},
    {"name": "1440x900", "x": 1093, "y": 0, "width": 1440, "height": 900},
    {"name": "1100x800", "x": 2533, "y": 0, "width": 1100, "height": 800},
    {"name": "1024x700", "x": 3633, "y": 0, "width": 1024, "height": 700},
    {"name": "1440x900@1.5", "x": 4657, "y": 0, "width": 1440, "height": 900, "dpr": 1.5},
    {"name": "1440x900@2", "x": 6097, "y": 0, "width": 1440, "height": 900, "dpr": 2},
    {"name": "1280x680", "x": 7537, "y": 0, "width": 1280, "height": 680, "dpr": 1.5},
    {"name": "910x512", "x": 8817, "y": 0, "width": 910, "height": 512, "dpr": 1.5},
    {"name": "683x384", "x": 9727, "y": 0, "width": 683, "height": 384, "dpr": 2}
]})";

QString screenshotPath(const QString& name)
{
    const QString dir = QStringLiteral(QUILL_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// The window, opened on the named screen.
std::unique_ptr<ContentView> openOn(LibraryTestArchive& archive, const QString& screenName)
{
    QScreen* screen = screenNamed(screenName);
    if (!screen)
        qFatal("no screen %s", qPrintable(screenName));
    std::unique_ptr<ContentView> window = archive.window();
    window->move(screen->availableGeometry().topLeft());
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qFatal("window not shown");
    return window;
}

void clickTile(ContentView& window, const char* title)
{
    ToolTile* tile = window.sidebar()->toolPanel()->tile(QString::fromUtf8(title));
    QVERIFY2(tile && tile->isVisible() && tile->isEnabled(), title);
    QTest::mouseClick(tile, Qt::LeftButton);
}

bool writeFile(const QString& path, const QByteArray& bytes = QByteArray())
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Whether a widget lies in a part of the window that scrolls (and so may be out of view).
bool inScrolledPart(QWidget* widget, QWidget* window)
{
    for (QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        if (qobject_cast<QAbstractScrollArea*>(up))
            return true;
    }
    return false;
}

// A window that fits its screen: it and its frame inside the free area, its layout not
// squeezed below what its content needs, and every button outside its scrolled parts inside it.
void verifyFits(QWidget* window, const QString& screenName)
{
    const QRect available = screenNamed(screenName)->availableGeometry();
    QCOMPARE(window->screen()->name(), screenName);
    QVERIFY2(available.contains(window->frameGeometry()),
             qPrintable(QStringLiteral("frame %1 on %2").arg(describe(window->frameGeometry()), describe(available))));
    if (QLayout* layout = window->layout()) {
        const QSize needed = layout->totalMinimumSize();
        QVERIFY2(needed.width() <= window->width() && needed.height() <= window->height(),
                 qPrintable(QStringLiteral("needs %1x%2 in %3x%4")
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(window->width())
                                .arg(window->height())));
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window) || button->window() != window || inScrolledPart(button, window))
            continue;
        QVERIFY2(window->rect().contains(rectIn(button, window)),
                 qPrintable(QStringLiteral("%1 at %2").arg(button->text(), describe(rectIn(button, window)))));
    }
}

// Every label of the window that shows a number (a count, a share) is drawn whole: at least as
// large as it asks to be, and in view, or in a scrolled part that brings it whole into view.
void verifyNumbersReadable(QWidget* window, int leastNumbers)
{
    const auto isNumber = [](const QString& text) {
        return !text.isEmpty() && text.front().isDigit()
            && std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
    };
    int numbers = 0;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || !isNumber(label->text()))
            continue;
        ++numbers;
        const QString what = QStringLiteral("\"%1\" %2x%3 of %4x%5")
                                 .arg(label->text())
                                 .arg(label->width())
                                 .arg(label->height())
                                 .arg(label->sizeHint().width())
                                 .arg(label->sizeHint().height());
        QVERIFY2(label->height() >= label->sizeHint().height() && label->width() >= label->sizeHint().width(), qPrintable(what));
        QScrollArea* scroll = nullptr;
        for (QWidget* up = label->parentWidget(); up && up != window && !scroll; up = up->parentWidget())
            scroll = qobject_cast<QScrollArea*>(up);
        if (scroll) {
            scroll->ensureWidgetVisible(label, 0, 0);
            QVERIFY2(scroll->viewport()->rect().contains(rectIn(label, scroll->viewport())), qPrintable(what));
        } else {
            QVERIFY2(window->rect().contains(rectIn(label, window)), qPrintable(what));
        }
    }
    QVERIFY(numbers >= leastNumbers);
}

// The poems (and for the import report window, the stored report) the windows show.
void fillArchive(LibraryTestArchive& archive, const QString& which)
{
    archive.addSaved({.title = QStringLiteral("Abendlied"),
                      .text = QStringLiteral("Der Mond ist aufgegangen\n\nDie goldnen Sternlein prangen")});
    archive.addSaved({.title = QStringLiteral("Winternacht"), .text = QStringLiteral("Schnee")});
    archive.addSaved({.title = QStringLiteral("Winternacht"), .text = QStringLiteral("Eis")});
    if (which == u"statistics") {
        for (const char* category : {"Natur", "Liebe", "Zeit", "Tiere", "Stadt", "Meer"})
            archive.addSaved({.title = QString::fromLatin1(category),
                              .text = QStringLiteral("Text"),
                              .category = QString::fromLatin1(category)});
    }
    if (which == u"import report") {
        ImportReport report;
        report.createdAt = QDateTime::currentDateTimeUtc();
        report.title = QStringLiteral("Letzter Textimport");
        report.summary = QStringLiteral("Textimport: 1 übernommen, 1 fehlgeschlagen.");
        report.items = {ImportReport::Item(ImportReport::Item::Status::Imported, QStringLiteral("Abendlied.docx"),
                                           QStringLiteral("Abendlied"), QString()),
                        ImportReport::Item(ImportReport::Item::Status::Failed, QStringLiteral("Winternacht.pdf"),
                                           QStringLiteral("Winternacht"), QStringLiteral("Zeitüberschreitung"))};
        ImportReportStore::save(report);
    }
}

// Opens the window named `which` from the library window the way a person opens it.
void openFromLibrary(ContentView& window, const QString& which, const QString& screenName, QTemporaryDir& folder,
                     QWidget*& opened)
{
    AnsweringPanelService& panels = AnsweringPanelService::install();
    opened = nullptr;
    if (which == u"text review" || which == u"picture review") {
        const bool pictures = which == u"picture review";
        for (const char* name : {"Abendlied", "Winternacht", "Morgenrot"})
            QVERIFY(writeFile(folder.filePath(QString::fromLatin1(name) + (pictures ? u".png"_s : u".docx"_s))));
        panels.paths = {folder.path()};
        clickTile(window, pictures ? "Bilder importieren" : "Ordner scan");
        QTRY_VERIFY_WITH_TIMEOUT(window.importReviewActions().reviewSheet(), 20000);
        ImportReviewView* review = window.importReviewActions().reviewSheet();
        QTRY_VERIFY(review->isVisible());
        opened = review;
        // The list takes what is left, and shows at least one row.
        QListView* list = review->proposalList();
        QVERIFY2(list->viewport()->height() >= list->sizeHintForRow(0),
                 qPrintable(QStringLiteral("list %1 high").arg(list->viewport()->height())));
        QVERIFY(review->rect().contains(rectIn(review->startButton(), review)));
        QVERIFY(review->rect().contains(rectIn(review->closeButton(), review)));
        if (!pictures && screenName == u"1093x614")
            QVERIFY(review->grab().save(screenshotPath(QStringLiteral("review-1093x614.png"))));
    } else if (which == u"settings") {
        menuItem(window, QStringLiteral("Einstellungen…"))->trigger();
        opened = window.settingsCommands().settingsWindow();
    } else if (which == u"trash") {
        clickTile(window, "Papierkorb");
        opened = window.trashView();
    } else if (which == u"statistics") {
        clickTile(window, "Statistik");
        opened = window.reportActions().statisticsSheet();
    } else if (which == u"duplicate check") {
        clickTile(window, "Duplikate");
        QTRY_VERIFY(window.reportActions().duplicateCheckSheet());
        opened = window.reportActions().duplicateCheckSheet();
    } else if (which == u"import report") {
        clickTile(window, "Importbericht");
        opened = window.importReviewActions().reportSheet();
    } else if (which == u"print preview") {
        window.controller().selectPoem(window.controller().rows().objectIDAt(0));
        QTRY_VERIFY(qobject_cast<PoemDetailView*>(window.detailColumn()->pane()));
        auto* editor = qobject_cast<PoemDetailView*>(window.detailColumn()->pane());
        editor->printActions().openPrintPreview();
        QTRY_VERIFY(editor->printActions().previewSheet());
        opened = editor->printActions().previewSheet();
    } else if (which == u"restore preview") {
        const QString backup = folder.filePath(QStringLiteral("sicherung.json"));
        panels.paths = {backup};
        clickTile(window, "Sicherung");
        QTRY_VERIFY(QFileInfo::exists(backup));
        panels.paths = {backup};
        clickTile(window, "Wiederherstellen");
        QTRY_VERIFY(window.backupActions().restoreSheet());
        opened = window.backupActions().restoreSheet();
    } else if (which == u"about") {
        menuItem(window, QStringLiteral("Über quillStead"))->trigger();
        opened = AboutQuillSteadWindowController::shared().window();
    }
}

// The rectangle of `rect` (in `widget`'s coordinates) in the part of the poem pane on screen.
QRect inPane(PoemDetailView* pane, QWidget* widget, const QRect& rect)
{
    QWidget* viewport = pane->scrollArea()->viewport();
    return QRect(widget->mapTo(viewport, rect.topLeft()), rect.size());
}

// What of the editor's text area the pane shows.
QRect editorInView(PoemDetailView* pane)
{
    QWidget* text = pane->editor()->viewport();
    return pane->scrollArea()->viewport()->rect().intersected(inPane(pane, text, text->rect()));
}

// The lines of the poem text shown whole.
int linesInView(PoemDetailView* pane)
{
    RichPoemTextView* editor = pane->editor();
    const QRect visible = editorInView(pane);
    int lines = 0;
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
        if (visible.contains(inPane(pane, editor->viewport(), editor->cursorRect(QTextCursor(block)))))
            ++lines;
    }
    return lines;
}

bool caretInView(PoemDetailView* pane)
{
    return editorInView(pane).contains(inPane(pane, pane->editor()->viewport(), pane->editor()->cursorRect()));
}

} // namespace

class ContentViewScreensTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void windowOpensWithinTheScreen_data();
    void windowOpensWithinTheScreen();
    void everyWindowFitsALaptopScreen_data();
    void everyWindowFitsALaptopScreen();
    void filePanelFitsTheScreen_data();
    void filePanelFitsTheScreen();
    void backupStatusFitsTheSidebar_data();
    void backupStatusFitsTheSidebar();
    void startStatusLeavesTheSidebarAtItsTop();
    void editingKeepsTheTextInView_data();
    void editingKeepsTheTextInView();
    void scrolledBodiesByKeys_data();
    void scrolledBodiesByKeys();
    void longTrashScrollsInItsWindow();
    void readingPaneTakesTheWidth();
};

void ContentViewScreensTest::cleanup()
{
    PanelService::setShared(nullptr);
    QFile::remove(ImportReportStore::fileURL());
    QDir(ApplicationFolder::path()).removeRecursively();
}

void ContentViewScreensTest::windowOpensWithinTheScreen_data()
{
    QTest::addColumn<QString>("screenName");
    QTest::addColumn<bool>("hasDefaultSize");
    QTest::newRow("1440x900") << QStringLiteral("1440x900") << true;
    QTest::newRow("1100x800") << QStringLiteral("1100x800") << false;
    QTest::newRow("1024x700") << QStringLiteral("1024x700") << false;
    // Lower than the window's minimum (860x580 for the columns, with menu and tool bars).
    QTest::newRow("1093x614 at 125 %") << QStringLiteral("1093x614") << false;
    QTest::newRow("1280x680 at 150 %") << QStringLiteral("1280x680") << false;
}

void ContentViewScreensTest::windowOpensWithinTheScreen()
{
    QFETCH(QString, screenName);
    QFETCH(bool, hasDefaultSize);
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Herbsttag"), .text = QStringLiteral("Herr, es ist Zeit.")});
    std::unique_ptr<ContentView> window = openOn(archive, screenName);
    const QRect available = screenNamed(screenName)->availableGeometry();

    QCOMPARE(window->screen()->name(), screenName);
    if (hasDefaultSize)
        QCOMPARE(window->size(), ContentView::defaultSize);
    QVERIFY2(available.contains(window->frameGeometry()),
             qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                            .arg(window->frameGeometry().x())
                            .arg(window->frameGeometry().y())
                            .arg(window->frameGeometry().width())
                            .arg(window->frameGeometry().height())));

    // "Neues Gedicht" and the three columns are inside the window.
    QToolBar* toolBar = window->mainToolBar();
    QAction* newPoem = nullptr;
    for (QAction* action : toolBar->actions()) {
        if (action->text() == QStringLiteral("Neues Gedicht"))
            newPoem = action;
    }
    QVERIFY(newPoem);
    QWidget* newPoemButton = toolBar->widgetForAction(newPoem);
    QVERIFY(newPoemButton && newPoemButton->isVisible());
    QVERIFY(window->rect().contains(rectIn(newPoemButton, window.get())));
    QVERIFY(window->rect().contains(rectIn(window->detailColumn(), window.get())));

    // The columns are as high as the window leaves them and need no more: each scrolls its
    // own content, so the last tool tile can be brought into view.
    QTRY_COMPARE(window->controller().rows().size(), 1);
    for (QWidget* column : {static_cast<QWidget*>(window->sidebar()), static_cast<QWidget*>(window->listColumn()),
                            static_cast<QWidget*>(window->detailColumn())}) {
        QVERIFY2(
            window->rect().contains(rectIn(column, window.get())),
            qPrintable(QStringLiteral("%1 at %2")
                           .arg(QString::fromLatin1(column->metaObject()->className()), describe(rectIn(column, window.get())))));
        QVERIFY2(column->minimumSizeHint().height() <= column->height(),
                 qPrintable(QStringLiteral("%1 needs %2 of %3")
                                .arg(QString::fromLatin1(column->metaObject()->className()))
                                .arg(column->minimumSizeHint().height())
                                .arg(column->height())));
    }
    ToolTile* trash = window->sidebar()->toolPanel()->tile(QStringLiteral("Papierkorb"));
    auto* scroll = window->sidebar()->findChild<QScrollArea*>();
    scroll->ensureWidgetVisible(trash);
    QVERIFY(scroll->viewport()->rect().contains(rectIn(trash, scroll->viewport())));

    // A poem in the editor fits the detail column too.
    window->controller().selectPoem(window->controller().rows().objectIDAt(0));
    QTRY_VERIFY(window->detailColumn()->pane());
    QWidget* pane = window->detailColumn()->pane();
    QTRY_VERIFY(pane->isVisible());
    QVERIFY(window->rect().contains(rectIn(pane, window.get())));
    QVERIFY2(pane->minimumSizeHint().height() <= pane->height(),
             qPrintable(QStringLiteral("pane needs %1 of %2").arg(pane->minimumSizeHint().height()).arg(pane->height())));

    if (screenName == u"1100x800" || screenName == u"1093x614") {
        window->controller().clearSelection();
        QTRY_VERIFY(!window->detailColumn()->pane());
        QVERIFY(window->grab().save(screenshotPath(QStringLiteral("library-%1.png").arg(screenName))));
    }
}

void ContentViewScreensTest::everyWindowFitsALaptopScreen_data()
{
    QTest::addColumn<QString>("screenName");
    QTest::addColumn<QString>("which");
    for (const char* which : {"text review", "picture review", "settings", "trash", "statistics", "duplicate check",
                              "import report", "print preview", "restore preview", "about"})
        QTest::addRow("%s at 1093x614", which) << QStringLiteral("1093x614") << QString::fromLatin1(which);
    QTest::addRow("text review at 1280x680") << QStringLiteral("1280x680") << QStringLiteral("text review");
    // 1366x768 at 150 % and at 200 %: lower than what the counts need, and at 200 % lower and
    // narrower than every window would like.
    for (const char* which : {"restore preview", "statistics", "import report"})
        QTest::addRow("%s at 910x512", which) << QStringLiteral("910x512") << QString::fromLatin1(which);
    // With room to spare: each window opens centred over the library window.
    for (const char* which : {"text review", "settings", "trash", "statistics", "import report", "restore preview"})
        QTest::addRow("%s at 1440x900", which) << QStringLiteral("1440x900") << QString::fromLatin1(which);
    // (Settings, a window of its own, opens on the first screen; its column scrolls anyway.)
    for (const char* which : {"text review", "picture review", "trash", "statistics", "duplicate check", "import report",
                              "print preview", "restore preview"})
        QTest::addRow("%s at 683x384", which) << QStringLiteral("683x384") << QString::fromLatin1(which);
}

// Each window opened from the library window the way a person opens it, on the screen of the
// library window.
void ContentViewScreensTest::everyWindowFitsALaptopScreen()
{
    QFETCH(QString, screenName);
    QFETCH(QString, which);
    LibraryTestArchive archive;
    fillArchive(archive, which);
    std::unique_ptr<ContentView> window = openOn(archive, screenName);
    QTemporaryDir folder;
    QWidget* opened = nullptr;
    openFromLibrary(*window, which, screenName, folder, opened);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(opened, qPrintable(which));
    QTRY_VERIFY(opened->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(opened));
    if (which == u"about") {
        // Centred on the primary screen, whichever that is; it is lower than the laptop's.
        verifyFits(opened, opened->screen()->name());
        QVERIFY(opened->frameGeometry().height() <= 614);
    } else {
        verifyFits(opened, screenName);
    }
    const bool withCounts = which == u"restore preview" || which == u"statistics" || which == u"import report";
    if (withCounts && (screenName == u"910x512" || screenName == u"683x384")) {
        QVERIFY(
            opened->grab().save(screenshotPath(QStringLiteral("%1-%2.png").arg(QString(which).replace(u' ', u'-'), screenName))));
        verifyNumbersReadable(opened, which == u"import report" ? 3 : 6);
    }
    if (screenName == u"1440x900") {
        const QPoint off = opened->geometry().center() - window->geometry().center();
        QVERIFY2(std::abs(off.x()) <= 2 && std::abs(off.y()) <= 2,
                 qPrintable(QStringLiteral("%1 over %2").arg(describe(opened->geometry()), describe(window->geometry()))));
    }
    opened->close();
}

void ContentViewScreensTest::filePanelFitsTheScreen_data()
{
    QTest::addColumn<QString>("screenName");
    QTest::addColumn<QString>("tile");
    QTest::addColumn<QString>("title");
    for (const char* screen : {"683x384", "910x512", "1093x614"}) {
        QTest::addRow("backup at %s", screen)
            << QString::fromLatin1(screen) << QStringLiteral("Wiederherstellen") << QStringLiteral("quillStead-Backup auswählen");
        QTest::addRow("text import folder at %s", screen)
            << QString::fromLatin1(screen) << QStringLiteral("Ordner scan") << QStringLiteral("Ordner für Textimport auswählen");
    }
}

// The program's own file panels, as the library window opens them: within the free area of
// the screen, frame included, with their buttons in view.
void ContentViewScreensTest::filePanelFitsTheScreen()
{
    QFETCH(QString, screenName);
    QFETCH(QString, tile);
    QFETCH(QString, title);
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Abendlied"), .text = QStringLiteral("Der Mond ist aufgegangen")});
    std::unique_ptr<ContentView> window = openOn(archive, screenName);
    PanelService::setShared(nullptr);
    clickTile(*window, tile.toUtf8().constData());
    QFileDialog* panel = nullptr;
    QTRY_VERIFY((panel = window->findChild<QFileDialog*>()) && panel->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QCOMPARE(panel->windowTitle(), title);
    verifyFits(panel, screenName);
    QVERIFY(panel->grab().save(screenshotPath(QStringLiteral("panel-%1.png").arg(screenName))));
    panel->reject();
    QTRY_VERIFY(!window->findChild<QFileDialog*>());
}

void ContentViewScreensTest::backupStatusFitsTheSidebar_data()
{
    QTest::addColumn<QString>("screenName");
    QTest::addColumn<QString>("language");
    for (const char* screen : {"1440x900", "1440x900@1.5", "1440x900@2"}) {
        for (const char* language : {"german", "english"}) {
            QTest::addRow("%s %s", screen, language) << QString::fromLatin1(screen) << QString::fromLatin1(language);
        }
    }
}

// The daily backup on the window's first appearance leaves its status and the button for the
// file it wrote, as on the first start of a day.
void ContentViewScreensTest::backupStatusFitsTheSidebar()
{
    QFETCH(QString, screenName);
    QFETCH(QString, language);
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Herbsttag"),
                      .text = QStringLiteral("Herr, es ist Zeit."),
                      .category = QStringLiteral("Jahreszeiten")});
    archive.addSaved(
        {.title = QStringLiteral("Die Amsel"), .text = QStringLiteral("Schwarz im Schnee"), .category = QStringLiteral("Tiere")});
    UserDefaults::setValue(QStringLiteral("appLanguage"), language);
    UserDefaults::setValue(QStringLiteral("automaticDailyBackupEnabled"), true);
    std::unique_ptr<ContentView> window = openOn(archive, screenName);
    LibrarySidebar* sidebar = window->sidebar();
    QTRY_VERIFY(sidebar->revealButton()->isVisible());

    SelectableStatusText* status = sidebar->statusLabel();
    QPushButton* reveal = sidebar->revealButton();
    // The column lays itself out anew for the status text: the button comes to sit below the
    // whole of it.
    QTRY_VERIFY(reveal->geometry().top() >= status->geometry().bottom());
    QTRY_VERIFY(status->document()->size().height() <= status->height() + 0.5);
    QVERIFY2(status->text().contains(QStringLiteral(".json")), qPrintable(status->text()));
    QCOMPARE(reveal->text(),
             language == u"english" ? QStringLiteral("Show in File Manager") : QStringLiteral("Im Dateimanager zeigen"));

    // Nothing is wider than the column, so nothing can scroll it sideways.
    auto* scroll = sidebar->findChild<QScrollArea*>();
    QVERIFY(scroll);
    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    QVERIFY2(scroll->widget()->width() <= scroll->viewport()->width(),
             qPrintable(QStringLiteral("content %1 in %2").arg(scroll->widget()->width()).arg(scroll->viewport()->width())));

    // The button sits below the whole text, at its full width, inside the column.
    const QRect column = scroll->viewport()->rect();
    const QRect textRect = rectIn(status, scroll->viewport());
    const QRect buttonRect = rectIn(reveal, scroll->viewport());
    QVERIFY(column.left() <= textRect.left() && textRect.right() <= column.right());
    QVERIFY(column.left() <= buttonRect.left() && buttonRect.right() <= column.right());
    QVERIFY(buttonRect.top() >= textRect.bottom());
    QVERIFY2(reveal->width() >= reveal->sizeHint().width(),
             qPrintable(QStringLiteral("button %1 of %2").arg(reveal->width()).arg(reveal->sizeHint().width())));
    // The whole text is shown: its wrapped lines fit the height it has.
    QVERIFY(status->document()->size().height() <= status->height() + 0.5);

    // Walking through the sidebar with Tab never scrolls it sideways.
    QWidget* first = sidebar->scopeButton(SidebarScope::archive);
    first->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 20; ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused || !sidebar->isAncestorOf(focused))
            break;
        QTest::keyClick(focused, Qt::Key_Tab);
        QCOMPARE(scroll->horizontalScrollBar()->value(), 0);
    }

    const QString name = QStringLiteral("sidebar-status-%1-%2.png")
                             .arg(language, QString(screenName).replace(QLatin1Char('@'), QLatin1String("-scale")));
    QVERIFY(sidebar->grab().save(screenshotPath(name)));
}

// On a low screen the sidebar is longer than the window: the status that the daily backup of
// the start writes leaves it at its top, with the archive and its scopes in view; the status of
// something the poet does is brought into view.
void ContentViewScreensTest::startStatusLeavesTheSidebarAtItsTop()
{
    LibraryTestArchive archive;
    archive.addSaved({.title = QStringLiteral("Herbsttag"),
                      .text = QStringLiteral("Herr, es ist Zeit."),
                      .category = QStringLiteral("Jahreszeiten")});
    archive.addSaved(
        {.title = QStringLiteral("Die Amsel"), .text = QStringLiteral("Schwarz im Schnee"), .category = QStringLiteral("Tiere")});
    UserDefaults::setValue(QStringLiteral("automaticDailyBackupEnabled"), true);
    std::unique_ptr<ContentView> window = openOn(archive, QStringLiteral("910x512"));
    LibrarySidebar* sidebar = window->sidebar();
    QTRY_VERIFY(sidebar->revealButton()->isVisible());
    QVERIFY(sidebar->statusLabel()->text().contains(QStringLiteral("Automatische Tagessicherung")));
    auto* scroll = sidebar->findChild<QScrollArea*>();
    QVERIFY(scroll);
    const auto inView = [&](QWidget* widget) {
        return widget->isVisible() && scroll->viewport()->rect().contains(rectIn(widget, scroll->viewport()));
    };
    // Long enough for the column to have followed the status, had it done so.
    QTest::qWait(300);
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    QVERIFY(inView(sidebar->scopeButton(SidebarScope::archive)));
    QVERIFY(!inView(sidebar->statusSection()));

    QTemporaryDir folder;
    AnsweringPanelService& panels = AnsweringPanelService::install();
    panels.paths = {folder.filePath(QStringLiteral("von-hand.json"))};
    clickTile(*window, "Sicherung");
    QTRY_VERIFY(sidebar->statusLabel()->text().contains(QStringLiteral("von-hand.json")));
    QTRY_VERIFY(inView(sidebar->statusSection()));
    QVERIFY(scroll->verticalScrollBar()->value() > 0);
}

void ContentViewScreensTest::editingKeepsTheTextInView_data()
{
    QTest::addColumn<QString>("screenName");
    QTest::addColumn<QString>("mode");
    for (const char* screen : {"910x512", "683x384"}) {
        for (const char* mode : {"editing", "find bar", "writer mode"})
            QTest::addRow("%s at %s", mode, screen) << QString::fromLatin1(screen) << QString::fromLatin1(mode);
    }
}

// On the lowest screens the poem text keeps several lines in view while it is edited, also with
// the find bar open and in writer mode, and the caret's line stays in view while typing at the
// end and going back to the start; the find bar's fields keep their height.
void ContentViewScreensTest::editingKeepsTheTextInView()
{
    QFETCH(QString, screenName);
    QFETCH(QString, mode);
    LibraryTestArchive archive;
    QStringList lines;
    for (int i = 1; i <= 24; ++i)
        lines << QStringLiteral("Zeile %1 des langen Gedichts").arg(i);
    archive.addSaved({.title = QStringLiteral("Langes Gedicht"),
                      .text = lines.join(u'\n'),
                      .category = QStringLiteral("Natur"),
                      .published = true,
                      .date = LibraryTestArchive::day(3)});
    std::unique_ptr<ContentView> window = openOn(archive, screenName);
    QTRY_COMPARE(window->controller().rows().size(), 1);
    window->controller().selectPoem(window->controller().rows().objectIDAt(0));
    PoemDetailView* pane = nullptr;
    QTRY_VERIFY((pane = qobject_cast<PoemDetailView*>(window->detailColumn()->pane())) && pane->isVisible());
    pane->editText();
    if (mode == u"writer mode")
        pane->setFocusMode(true);
    QTRY_COMPARE(KeyboardInput::focused(), static_cast<QWidget*>(pane->editor()));
    if (mode == u"find bar") {
        KeyboardInput::press(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(pane->findReplaceBar() && pane->findReplaceBar()->isVisible());
        for (QLineEdit* field : {pane->findReplaceBar()->findField(), pane->findReplaceBar()->replaceField()}) {
            QVERIFY2(field->isVisible() && field->height() >= field->sizeHint().height(),
                     qPrintable(QStringLiteral("field %1 of %2").arg(field->height()).arg(field->sizeHint().height())));
        }
        // The text below the bar keeps its lines while the keyboard is in the bar.
        QTRY_VERIFY2(linesInView(pane) >= 3, qPrintable(QStringLiteral("%1 lines in view").arg(linesInView(pane))));
        pane->editor()->setFocus(Qt::TabFocusReason);
    }
    QCoreApplication::processEvents();
    QVERIFY(pane->grab().save(
        screenshotPath(QStringLiteral("editing-start-%1-%2.png").arg(QString(mode).replace(u' ', u'-'), screenName))));
    QTRY_VERIFY2(linesInView(pane) >= 3, qPrintable(QStringLiteral("%1 lines in view").arg(linesInView(pane))));

    KeyboardInput::press(Qt::Key_End, Qt::ControlModifier);
    KeyboardInput::typeInto(pane->editor(), QStringLiteral("\nNoch eine Zeile\nUnd die letzte"));
    QTRY_VERIFY(caretInView(pane));
    QVERIFY2(linesInView(pane) >= 3, qPrintable(QStringLiteral("%1 lines in view").arg(linesInView(pane))));
    QVERIFY(pane->grab().save(
        screenshotPath(QStringLiteral("editing-%1-%2.png").arg(QString(mode).replace(u' ', u'-'), screenName))));
    KeyboardInput::press(Qt::Key_Home, Qt::ControlModifier);
    QTRY_VERIFY(caretInView(pane));
    QVERIFY(linesInView(pane) >= 3);
}

void ContentViewScreensTest::scrolledBodiesByKeys_data()
{
    QTest::addColumn<QString>("which");
    for (const char* which : {"restore preview", "statistics", "import report"})
        QTest::newRow(which) << QString::fromLatin1(which);
}

// At 683x384 the scrolled bodies are reached by keys: Tab stops at every control of the window
// in view, the body itself among them, and the page keys bring its last part into view.
void ContentViewScreensTest::scrolledBodiesByKeys()
{
    QFETCH(QString, which);
    const QString screenName = QStringLiteral("683x384");
    LibraryTestArchive archive;
    fillArchive(archive, which);
    std::unique_ptr<ContentView> window = openOn(archive, screenName);
    QTemporaryDir folder;
    QWidget* opened = nullptr;
    openFromLibrary(*window, which, screenName, folder, opened);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(opened->isVisible());
    opened->activateWindow(); // the offscreen platform leaves a sheet inactive
    QTRY_COMPARE(QApplication::activeWindow(), opened);
    auto* body = opened->findChild<QScrollArea*>(QStringLiteral("scrolledBody"));
    QVERIFY(body);
    QTRY_VERIFY(body->verticalScrollBar()->maximum() > 0);

    QWidget* first = KeyboardInput::focused();
    QVERIFY(first && first->window() == opened);
    bool bodyReached = false;
    for (int i = 0; i < 40; ++i) {
        QWidget* now = KeyboardInput::focused();
        QVERIFY(now && now->window() == opened);
        // The focused widget is in view: in the window, and within the body's visible part
        // when it lies in the body (a long list at least with its first row).
        const QRect inWindow = rectIn(now, opened);
        QVERIFY2(opened->rect().intersects(inWindow), qPrintable(describe(inWindow)));
        if (now != body && body->widget()->isAncestorOf(now)) {
            const QRect shown = body->viewport()->rect().intersected(rectIn(now, body->viewport()));
            QVERIFY2(shown.height() >= std::min(now->height(), 20),
                     qPrintable(QStringLiteral("%1 at %2 in %3")
                                    .arg(QString::fromLatin1(now->metaObject()->className()),
                                         describe(rectIn(now, body->viewport())), describe(body->viewport()->rect()))));
        }
        if (now == body) {
            bodyReached = true;
            QScrollBar* bar = body->verticalScrollBar();
            for (int pages = 0; pages < 20 && bar->value() < bar->maximum(); ++pages)
                KeyboardInput::press(Qt::Key_PageDown);
            QCOMPARE(bar->value(), bar->maximum());
            KeyboardInput::press(Qt::Key_Up);
            QVERIFY(bar->value() < bar->maximum());
            QVERIFY(FocusRing::markedWidget(body) == body);
        }
        KeyboardInput::press(Qt::Key_Tab);
        if (KeyboardInput::focused() == first)
            break;
    }
    QVERIFY(bodyReached);
    opened->close();
}

// The trash window lists many poems in its own scrolled list: it opens at the size it asks for
// instead of growing to show them all.
void ContentViewScreensTest::longTrashScrollsInItsWindow()
{
    LibraryTestArchive archive;
    for (int i = 0; i < 60; ++i)
        archive.add({.title = QStringLiteral("Gedicht %1").arg(i), .deletedAt = LibraryTestArchive::base()});
    archive.save();
    std::unique_ptr<ContentView> window = openOn(archive, QStringLiteral("1440x900"));
    clickTile(*window, "Papierkorb");
    TrashView* trash = window->trashView();
    QVERIFY(trash);
    QTRY_VERIFY(trash->isVisible());
    QVERIFY2(trash->height() <= 600, qPrintable(describe(trash->geometry())));
    QScrollArea* list = nullptr;
    for (QScrollArea* area : trash->findChildren<QScrollArea*>()) {
        if (area->isVisible())
            list = area;
    }
    QVERIFY(list);
    QVERIFY(list->verticalScrollBar()->maximum() > 0);
}

// At 683x384 a poem shown takes the window's width (the sidebar and the list make way): its
// title and counts are readable, the page and arrow keys scroll it, and "Liste" brings the
// list back with the keyboard on it.
void ContentViewScreensTest::readingPaneTakesTheWidth()
{
    LibraryTestArchive archive;
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("Zeile %1").arg(i);
    archive.addSaved({.title = QStringLiteral("Der lange Abendspaziergang"), .text = lines.join(u'\n')});
    std::unique_ptr<ContentView> window = openOn(archive, QStringLiteral("683x384"));
    QTRY_COMPARE(window->controller().rows().size(), 1);
    QListView* list = window->listColumn()->listView();
    list->setFocus(Qt::TabFocusReason);
    KeyboardInput::press(Qt::Key_Down);
    PoemDetailView* pane = nullptr;
    QTRY_VERIFY((pane = qobject_cast<PoemDetailView*>(window->detailColumn()->pane())) && pane->isVisible());
    QTRY_VERIFY(!window->listColumn()->isVisible());
    QVERIFY(!window->sidebar()->isVisible());
    QTRY_VERIFY2(pane->width() >= ContentView::detailColumnMinimumWidth,
                 qPrintable(QStringLiteral("pane %1 wide").arg(pane->width())));
    QTRY_VERIFY(KeyboardInput::focused() && pane->isAncestorOf(KeyboardInput::focused()));
    QVERIFY(FocusRing::markedWidget(KeyboardInput::focused()));

    QScrollBar* bar = pane->scrollArea()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    KeyboardInput::press(Qt::Key_PageDown);
    QVERIFY(bar->value() > 0);
    KeyboardInput::press(Qt::Key_PageUp);
    QCOMPARE(bar->value(), 0);
    // In the text (after a click into it) the arrow keys scroll too.
    pane->reader()->setFocus(Qt::MouseFocusReason);
    QCOMPARE(KeyboardInput::focused(), static_cast<QWidget*>(pane->reader()));
    KeyboardInput::press(Qt::Key_Down);
    QVERIFY(bar->value() > 0);
    const int stepped = bar->value();
    KeyboardInput::press(Qt::Key_PageDown);
    QVERIFY(bar->value() > stepped);
    KeyboardInput::press(Qt::Key_End);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(window->grab().save(screenshotPath(QStringLiteral("reading-683x384.png"))));

    pane->headerBar()->backButton()->setFocus(Qt::TabFocusReason);
    KeyboardInput::press(Qt::Key_Space);
    QTRY_VERIFY(window->listColumn()->isVisible());
    QTRY_COMPARE(KeyboardInput::focused(), static_cast<QWidget*>(list));
}

int main(int argc, char* argv[])
{
    return OnScreens::run<ContentViewScreensTest>(screensJson, argc, argv);
}

#include "tst_ContentViewScreens.moc"
