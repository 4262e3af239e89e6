#include "platform/ScreenFit.h"

#include <QtTest>

#include <optional>

class ScreenFitTest : public QObject {
    Q_OBJECT
private slots:
    void managerFrame_data();
    void managerFrame();
};

void ScreenFitTest::managerFrame_data()
{
    QTest::addColumn<QMargins>("reported");
    QTest::addColumn<std::optional<QMargins>>("frame");
    QTest::addRow("nothing reported before the window is framed") << QMargins() << std::optional<QMargins>();
    QTest::addRow("title bar and thin borders") << QMargins(1, 20, 1, 5) << std::optional(QMargins(1, 20, 1, 5));
    QTest::addRow("borders without a title bar") << QMargins(1, 0, 1, 1) << std::optional(QMargins(1, 0, 1, 1));
    // X11 while the window manager frames a window of 675x342: its new frame of one pixel,
    // less the window.
    QTest::addRow("frame of one pixel being made") << QMargins(0, 0, -674, -341) << std::optional<QMargins>();
    QTest::addRow("one side negative") << QMargins(4, -3, 4, 4) << std::optional<QMargins>();
}

// A window fits the frame its window manager drew, never margins that no manager draws: those
// would give the window more room than its screen has and put its title bar above the screen.
void ScreenFitTest::managerFrame()
{
    QFETCH(QMargins, reported);
    QFETCH(std::optional<QMargins>, frame);
    QCOMPARE(ScreenFit::managerFrame(reported), frame);
}

QTEST_GUILESS_MAIN(ScreenFitTest)
#include "tst_ScreenFit.moc"
