// The library window on screens of real sizes and scales: it opens within the free area of a
// small screen, and the sidebar holds the status of a backup with its file-manager button at
// every scale and in both languages, without ever scrolling sideways. Pictures of both go into
// the build folder (screenshots/).

#include "library/ContentView.h"
#include "library/DetailColumn.h"
#include "library/LibraryController.h"
#include "library/LibrarySidebar.h"
#include "library/LibraryTestArchive.h"
#include "library/ScopeButton.h"
#include "library/SelectableStatusText.h"
#include "platform/UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

namespace {

// The screens of the test, side by side; positions and sizes are device-independent pixels.
constexpr const char* screensJson = R"({"screens": [
    {"name": "1440x900", "x": 0, "y": 0, "width": 1440, "height": 900},
    {"name": "1100x800", "x": 1440, "y": 0, "width": 1100, "height": 800},
    {"name": "1024x700", "x": 2540, "y": 0, "width": 1024, "height": 700},
    {"name": "1440x900@1.5", "x": 3564, "y": 0, "width": 1440, "height": 900, "dpr": 1.5},
    {"name": "1440x900@2", "x": 5004, "y": 0, "width": 1440, "height": 900, "dpr": 2}
]})";

QScreen* screenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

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

QRect rectIn(QWidget* widget, QWidget* ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

} // namespace

class ContentViewScreensTest : public QObject {
    Q_OBJECT

private slots:
    void windowOpensWithinTheScreen_data();
    void windowOpensWithinTheScreen();
    void backupStatusFitsTheSidebar_data();
    void backupStatusFitsTheSidebar();
};

void ContentViewScreensTest::windowOpensWithinTheScreen_data()
{
    QTest::addColumn<QString>("screenName");
    QTest::addColumn<bool>("hasDefaultSize");
    QTest::newRow("1440x900") << QStringLiteral("1440x900") << true;
    QTest::newRow("1100x800") << QStringLiteral("1100x800") << false;
    QTest::newRow("1024x700") << QStringLiteral("1024x700") << false;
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

    if (screenName == u"1100x800") {
        QTRY_COMPARE(window->controller().rows().size(), 1);
        QVERIFY(window->grab().save(screenshotPath(QStringLiteral("library-1100x800.png"))));
    }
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
    archive.addSaved({.title = QStringLiteral("Herbsttag"), .text = QStringLiteral("Herr, es ist Zeit."),
                      .category = QStringLiteral("Jahreszeiten")});
    archive.addSaved({.title = QStringLiteral("Die Amsel"), .text = QStringLiteral("Schwarz im Schnee"),
                      .category = QStringLiteral("Tiere")});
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
    QCOMPARE(reveal->text(), language == u"english" ? QStringLiteral("Show in File Manager")
                                                      : QStringLiteral("Im Dateimanager zeigen"));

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

int main(int argc, char* argv[])
{
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("screens.json")));
    if (!config.open(QIODevice::WriteOnly) || config.write(screensJson) < 0 || !config.flush())
        qFatal("cannot write the screen configuration");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    QApplication app(argc, argv);
    ContentViewScreensTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ContentViewScreens.moc"
