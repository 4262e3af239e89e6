/*
 * Checks that WindowChromeStyler applies its look on a later event-loop turn, not when scheduled.
 * A writer-mode pass hides the toolbar, sets 14×14 icons and a window background, and a normal
 * pass restores the toolbar with 18×18 icons. When several passes are queued on one window, the
 * last one decides. A window deleted before its pass runs, or a null window given to configure,
 * must not crash the test.
 */
#include "library/WindowChromeStyler.h"

#include <QMainWindow>
#include <QToolBar>
#include <QtTest>

class WindowChromeStylerTest : public QObject {
    Q_OBJECT

private slots:
    void passRunsOnTheNextTurn();
    void lastScheduledPassWins();
    void windowWithoutToolbarAndNoWindow();
};

void WindowChromeStylerTest::passRunsOnTheNextTurn()
{
    QMainWindow window;
    auto* toolbar = window.addToolBar(QStringLiteral("main"));
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();

    // The styler is a temporary that is gone after this statement, so the queued pass has to
    // outlive it; the visible toolbar on the next line shows nothing was applied synchronously.
    WindowChromeStyler(true).schedule(&window);
    QVERIFY(toolbar->isVisible()); // nothing yet
    // QTRY_VERIFY spins the event loop until the deferred pass has run or the timeout hits.
    QTRY_VERIFY(!toolbar->isVisible());
    QCOMPARE(window.palette().color(QPalette::Window), QColor(31, 29, 25));
    QCOMPARE(toolbar->iconSize(), QSize(14, 14));
    QVERIFY(window.autoFillBackground());

    WindowChromeStyler(false).schedule(&window);
    QTRY_VERIFY(toolbar->isVisible());
    QCOMPARE(window.palette().color(QPalette::Window), QColor(12, 11, 10));
    QCOMPARE(toolbar->iconSize(), QSize(18, 18));
}

void WindowChromeStylerTest::lastScheduledPassWins()
{
    QMainWindow window;
    auto* toolbar = window.addToolBar(QStringLiteral("main"));
    window.show();
    // The four passes alternate true and false; only the final false is expected to stick.
    for (const bool writer : {true, false, true, false})
        WindowChromeStyler(writer).schedule(&window);
    // A fixed wait instead of QTRY, because the toolbar starts visible and a polling check could
    // succeed before any queued pass ran.
    QTest::qWait(50);
    QVERIFY(toolbar->isVisible());
    QCOMPARE(window.palette().color(QPalette::Window), WindowChromeStyler::backgroundColor(false));
}

void WindowChromeStylerTest::windowWithoutToolbarAndNoWindow()
{
    // A heap window without a toolbar, so it can be deleted while a pass is still pending.
    auto* window = new QMainWindow;
    window->show();
    WindowChromeStyler(true).schedule(window);
    QTRY_COMPARE(window->palette().color(QPalette::Window), QColor(31, 29, 25));
    // A window that goes away before its pass runs is left alone.
    WindowChromeStyler(false).schedule(window);
    // The window is deleted with a pass queued, and the wait lets that pass come due; the test
    // passes only if the pass leaves the deleted window untouched.
    delete window;
    QTest::qWait(20);
    // configure is called directly with a null window and must return without crashing.
    WindowChromeStyler::configure(nullptr, true);
}

QTEST_MAIN(WindowChromeStylerTest)
#include "tst_WindowChromeStyler.moc"
