// The library window on the lowest screens (1366x768 at 200 % and 150 %), by keys: the
// keyboard's place stays in view, in the sidebar while what a tile started reports in the
// status below the tools, and in the windows and bars that open.

#include "editor/FindReplaceBar.h"
#include "editor/PoemDetailView.h"
#include "editor/RichPoemTextView.h"
#include "import/ImportReportStore.h"
#include "import_review/ImportReportView.h"
#include "import_review/ImportReviewActions.h"
#include "import_review/ImportReviewView.h"
#include "library/ContentView.h"
#include "library/DetailColumn.h"
#include "library/LibraryListColumn.h"
#include "library/LibrarySidebar.h"
#include "library/LibraryTestArchive.h"
#include "library/OnScreens.h"
#include "library/SearchField.h"
#include "library/ToolPanel.h"
#include "library/ToolTile.h"
#include "platform/ApplicationFolder.h"
#include "shared/AnsweringPanelService.h"
#include "support/KeyboardInput.h"
#include "widgets/FocusRing.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using KeyboardInput::focused;
using KeyboardInput::press;

namespace {

using OnScreens::describe;
using OnScreens::rectIn;
using OnScreens::screenNamed;

constexpr const char* screensJson = R"({"screens": [
    {"name": "910x512", "x": 0, "y": 0, "width": 910, "height": 512, "dpr": 1.5},
    {"name": "683x384", "x": 910, "y": 0, "width": 683, "height": 384, "dpr": 2}
]})";

bool writeFile(const QString& path, const QByteArray& bytes = QByteArray())
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct Library {
    LibraryTestArchive archive;
    std::unique_ptr<ContentView> window;

    LibrarySidebar* sidebar() const { return window->sidebar(); }
    QScrollArea* column() const { return sidebar()->findChild<QScrollArea*>(); }
    ToolTile* tile(const char* title) const { return sidebar()->toolPanel()->tile(QString::fromUtf8(title)); }
    QString status() const { return sidebar()->statusLabel()->text(); }

    // Whether `widget` lies whole in the part of the sidebar on screen.
    bool inView(const QWidget* widget) const
    {
        return widget->isVisible() && column()->viewport()->rect().contains(rectIn(widget, column()->viewport()));
    }
};

// The window with a few poems in categories (so that the sidebar is longer than the window)
// and the `more` poems, on the named screen, active.
std::unique_ptr<Library> shownOn(const QString& screenName, const QList<PoemFixture>& more = {})
{
    auto library = std::make_unique<Library>();
    for (const char* category : {"Natur", "Liebe", "Zeit"})
        library->archive.add({.title = QStringLiteral("Gedicht über %1").arg(QString::fromLatin1(category)),
                              .text = QStringLiteral("Erste Zeile\nZweite Zeile"),
                              .category = QString::fromLatin1(category)});
    for (const PoemFixture& poem : more)
        library->archive.add(poem);
    library->archive.save();
    library->window = library->archive.window();
    library->window->move(screenNamed(screenName)->availableGeometry().topLeft());
    library->window->show();
    if (!QTest::qWaitForWindowActive(library->window.get()))
        qFatal("window not active");
    return library;
}

} // namespace

class ContentViewSmallScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void focusedTileStaysInViewBesideTheStatus_data();
    void focusedTileStaysInViewBesideTheStatus();
    void shiftTabFromTheSearchBringsTheLastTileIntoView();
    void writerFindBarStaysWholeAfterReplacing_data();
    void writerFindBarStaysWholeAfterReplacing();
    void reportAfterAFolderImportFits_data();
    void reportAfterAFolderImportFits();
};

void ContentViewSmallScreenTest::initTestCase()
{
    FocusRing::install();
}

void ContentViewSmallScreenTest::cleanup()
{
    PanelService::setShared(nullptr);
    QFile::remove(ImportReportStore::fileURL());
    QDir(ApplicationFolder::path()).removeRecursively();
}

void ContentViewSmallScreenTest::focusedTileStaysInViewBesideTheStatus_data()
{
    QTest::addColumn<QString>("screenName");
    QTest::addColumn<QString>("route");
    for (const char* screen : {"683x384", "910x512"}) {
        for (const char* route : {"csv import", "folder review closed", "backup", "cancelled backup"})
            QTest::addRow("%s at %s", route, screen) << QString::fromLatin1(screen) << QString::fromLatin1(route);
    }
}

// A tile started by Space reports in the status line below the tools; the sidebar brings the
// status into view, but the keyboard, back on the tile, keeps its tile in view (a Space
// meant for something seen must not start the tile's work unseen), with the status beside it
// where both fit.
void ContentViewSmallScreenTest::focusedTileStaysInViewBesideTheStatus()
{
    QFETCH(QString, screenName);
    QFETCH(QString, route);
    std::unique_ptr<Library> library = shownOn(screenName);
    ContentView& window = *library->window;
    AnsweringPanelService& panels = AnsweringPanelService::install();
    QTemporaryDir folder;
    const char* title = route == u"csv import" ? "Import" : route == u"folder review closed" ? "Ordner scan" : "Sicherung";
    ToolTile* tile = library->tile(title);
    tile->setFocus(Qt::TabFocusReason);
    QCOMPARE(focused(), static_cast<QWidget*>(tile));
    QVERIFY(library->inView(tile));
    QString expectedStatus;
    if (route == u"csv import") {
        const QString csv = folder.filePath(QStringLiteral("gedichte.csv"));
        QVERIFY(writeFile(csv, "Titel,Kategorie\nHerbstmorgen,Natur\n"));
        panels.paths = {csv};
        press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(library->status().contains(QStringLiteral("CSV Import:")), 20000);
        QTRY_VERIFY(window.isEnabled());
    } else if (route == u"folder review closed") {
        QVERIFY(writeFile(folder.filePath(QStringLiteral("Gedicht über Natur.docx"))));
        panels.paths = {folder.path()};
        press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(window.importReviewActions().reviewSheet(), 20000);
        QPointer<ImportReviewView> review = window.importReviewActions().reviewSheet();
        QTRY_VERIFY(review->isVisible());
        review->activateWindow(); // the offscreen platform leaves a sheet inactive
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(review.data()));
        press(Qt::Key_Escape);
        QTRY_VERIFY(!review || !review->isVisible());
        QVERIFY(library->status().startsWith(QStringLiteral("Scan: 1 |")));
    } else if (route == u"backup") {
        panels.paths = {folder.filePath(QStringLiteral("sicherung.json"))};
        press(Qt::Key_Space);
        QTRY_VERIFY(library->status().contains(QStringLiteral("sicherung.json")));
    } else {
        press(Qt::Key_Space);
        QTRY_COMPARE(library->status(), QStringLiteral("Backup abgebrochen."));
    }
    // The window's focus child takes the keyboard as the window is active again (the offscreen
    // platform leaves that to the test).
    QTRY_COMPARE(window.focusWidget(), static_cast<QWidget*>(tile));
    window.activateWindow();
    QTRY_COMPARE(focused(), static_cast<QWidget*>(tile));

    // However long the column settles around the new status, the tile stays in view.
    QWidget* status = library->sidebar()->statusSection();
    QWidget* viewport = library->column()->viewport();
    for (int settle = 0; settle < 15; ++settle) {
        QTest::qWait(100);
        QVERIFY2(library->inView(tile),
                 qPrintable(QStringLiteral("%1 at %2 in %3")
                                .arg(QString::fromUtf8(title), describe(rectIn(tile, viewport)), describe(viewport->rect()))));
    }
    QVERIFY(FocusRing::markedWidget(focused()) == tile);
    // The status too, where the column holds the tile and the status at once.
    const QRect tileRect = rectIn(tile, viewport);
    const QRect statusRect = rectIn(status, viewport);
    if (statusRect.bottom() - tileRect.top() + 2 * 14 <= viewport->height())
        QVERIFY2(library->inView(status), qPrintable(describe(statusRect)));
}

// Shift+Tab from the search field goes back to the last tool tile, which comes into view at
// once though the move started outside the sidebar.
void ContentViewSmallScreenTest::shiftTabFromTheSearchBringsTheLastTileIntoView()
{
    std::unique_ptr<Library> library = shownOn(QStringLiteral("683x384"));
    QScrollBar* bar = library->column()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    library->window->listColumn()->searchField()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ToolTile* trash = library->tile("Papierkorb");
    QCOMPARE(focused(), static_cast<QWidget*>(trash));
    QVERIFY2(library->inView(trash), qPrintable(describe(rectIn(trash, library->column()->viewport()))));
    // And Tab goes on to the search field, Shift+Tab comes back to the tile in view.
    press(Qt::Key_Tab);
    QVERIFY(focused() != trash);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focused(), static_cast<QWidget*>(trash));
    QVERIFY(library->inView(trash));
}

void ContentViewSmallScreenTest::writerFindBarStaysWholeAfterReplacing_data()
{
    QTest::addColumn<QString>("screenName");
    QTest::addColumn<QString>("button");
    for (const char* screen : {"683x384", "910x512"}) {
        for (const char* button : {"Ersetzen", "Alle"})
            QTest::addRow("%s at %s", button, screen) << QString::fromLatin1(screen) << QString::fromLatin1(button);
    }
}

// In writer mode on a low screen the find bar's result line appears under its fields: the
// bar, where the keyboard is, stays whole in view, its search field too.
void ContentViewSmallScreenTest::writerFindBarStaysWholeAfterReplacing()
{
    QFETCH(QString, screenName);
    QFETCH(QString, button);
    QStringList lines;
    for (int i = 1; i <= 30; ++i)
        lines << QStringLiteral("Zeile %1 im Wind").arg(i);
    std::unique_ptr<Library> library =
        shownOn(screenName, {{.title = QStringLiteral("Langes Gedicht"), .text = lines.join(u'\n')}});
    ContentView& window = *library->window;
    QTRY_VERIFY(rowTitles(window).contains(QStringLiteral("Langes Gedicht")));
    window.controller().selectPoem(
        window.controller().rows().objectIDAt(rowTitles(window).indexOf(QStringLiteral("Langes Gedicht"))));
    PoemDetailView* pane = nullptr;
    QTRY_VERIFY((pane = qobject_cast<PoemDetailView*>(window.detailColumn()->pane())) && pane->isVisible());
    pane->editText();
    pane->setFocusMode(true);
    QTRY_COMPARE(focused(), static_cast<QWidget*>(pane->editor()));
    press(Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(pane->findReplaceBar() && pane->findReplaceBar()->isVisible());
    FindReplaceBar* bar = pane->findReplaceBar();
    QCOMPARE(focused(), static_cast<QWidget*>(bar->findField()));
    // A match far down the text, below the part of it the pane shows.
    KeyboardInput::type(QStringLiteral("Zeile 25"));
    QWidget* target = button == u"Ersetzen" ? static_cast<QWidget*>(bar->replaceButton()) : bar->replaceAllButton();
    for (int tabs = 0; tabs < 8 && focused() != target; ++tabs)
        press(Qt::Key_Tab);
    QCOMPARE(focused(), target);
    press(Qt::Key_Space);
    QTRY_VERIFY(bar->statusLabel()->isVisible());
    QVERIFY(!bar->statusLabel()->text().isEmpty());

    // Once the pane has settled around the result, the bar lies whole in the part on screen.
    QWidget* viewport = pane->scrollArea()->viewport();
    for (int settle = 0; settle < 5; ++settle) {
        QTest::qWait(50);
        for (QWidget* part : {static_cast<QWidget*>(bar->findField()), static_cast<QWidget*>(bar)}) {
            QVERIFY2(viewport->rect().contains(rectIn(part, viewport)),
                     qPrintable(QStringLiteral("%1 at %2 in %3")
                                    .arg(QString::fromLatin1(part->metaObject()->className()), describe(rectIn(part, viewport)),
                                         describe(viewport->rect()))));
        }
        QVERIFY(bar->findField()->height() >= bar->findField()->sizeHint().height());
    }
    // The text shows the caret (after the replacement made) in its part below the bar.
    QWidget* text = pane->editor()->viewport();
    const QRect caret(text->mapTo(viewport, pane->editor()->cursorRect().topLeft()), pane->editor()->cursorRect().size());
    QVERIFY2(viewport->rect().intersected(rectIn(text, viewport)).contains(caret), qPrintable(describe(caret)));
    QCOMPARE(focused(), target);
}

void ContentViewSmallScreenTest::reportAfterAFolderImportFits_data()
{
    QTest::addColumn<QString>("screenName");
    QTest::addColumn<bool>("pictures");
    for (const char* screen : {"683x384", "910x512"}) {
        QTest::addRow("texts at %s", screen) << QString::fromLatin1(screen) << false;
        QTest::addRow("pictures at %s", screen) << QString::fromLatin1(screen) << true;
    }
}

// The report window opened by keys right after a folder import (the review's run, the review
// closed by Escape) fits the screen: its frame in the free area, its close button whole.
void ContentViewSmallScreenTest::reportAfterAFolderImportFits()
{
    QFETCH(QString, screenName);
    QFETCH(bool, pictures);
    std::unique_ptr<Library> library = shownOn(screenName);
    ContentView& window = *library->window;
    AnsweringPanelService& panels = AnsweringPanelService::install();
    QTemporaryDir folder;
    const QString file =
        folder.filePath(pictures ? QStringLiteral("Gedicht über Natur.png") : QStringLiteral("Gedicht über Natur.docx"));
    if (pictures) {
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        QVERIFY(image.save(file, "PNG"));
    } else {
        QVERIFY(QFile::copy(QStringLiteral(QUILL_TEST_DATA "/extract/formatiert.docx"), file));
    }
    panels.paths = {folder.path()};
    ToolTile* scan = library->tile(pictures ? "Bilder importieren" : "Ordner scan");
    scan->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(window.importReviewActions().reviewSheet(), 20000);
    QPointer<ImportReviewView> review = window.importReviewActions().reviewSheet();
    QTRY_VERIFY(review->isVisible());
    review->activateWindow(); // the offscreen platform leaves a sheet inactive
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(review.data()));
    review->startButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(!review->isImporting(), 30000);
    press(Qt::Key_Escape);
    QTRY_VERIFY(!review);
    window.activateWindow();
    QTRY_COMPARE(focused(), static_cast<QWidget*>(scan));
    ToolTile* reportTile = library->tile("Importbericht");
    QTRY_VERIFY(reportTile->isVisible());
    reportTile->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    ImportReportView* report = window.importReviewActions().reportSheet();
    QVERIFY(report);
    QTRY_VERIFY(report->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(report));
    QCOMPARE(report->checkedCountLabel()->text(), QStringLiteral("1 Dateien geprüft"));
    const QRect available = screenNamed(screenName)->availableGeometry();
    QVERIFY2(available.contains(report->frameGeometry()),
             qPrintable(QStringLiteral("frame %1 on %2").arg(describe(report->frameGeometry()), describe(available))));
    QVERIFY2(report->minimumWidth() <= available.width() && report->minimumHeight() <= available.height(),
             qPrintable(QStringLiteral("at least %1x%2").arg(report->minimumWidth()).arg(report->minimumHeight())));
    QPushButton* close = report->closeButton();
    QVERIFY(report->rect().contains(rectIn(close, report)));
    QVERIFY(close->width() >= close->sizeHint().width());
}

int main(int argc, char* argv[])
{
    return OnScreens::run<ContentViewSmallScreenTest>(screensJson, argc, argv);
}

#include "tst_ContentViewSmallScreen.moc"
