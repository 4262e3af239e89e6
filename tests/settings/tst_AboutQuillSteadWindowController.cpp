#include "app/L10n.h"
#include "platform/Clock.h"
#include "settings/AboutQuillSteadView.h"
#include "settings/AboutQuillSteadWindowController.h"
#include "settings/AppInfo.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest>

class AboutQuillSteadWindowControllerTest : public QObject {
    Q_OBJECT

private slots:
    void showTwiceIsOneWindow();
    void closingAndShowingMakesAFreshCentredWindow();
    void windowShowsNameVersionAndYear();
    void versionText_data();
    void versionText();
};

void AboutQuillSteadWindowControllerTest::showTwiceIsOneWindow()
{
    AboutQuillSteadWindowController& controller = AboutQuillSteadWindowController::shared();
    // The controller must hold no window yet, so this test has to run before any other test shows
    // one.
    QVERIFY(!controller.window());
    controller.show();
    QPointer<QWidget> first = controller.window();
    QVERIFY(first && first->isVisible());
    controller.show();
    // A second show reuses the window. The count below also finds a duplicate that the controller
    // itself does not hold.
    QCOMPARE(controller.window(), first.data());
    int aboutWindows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        aboutWindows += (qobject_cast<AboutQuillSteadView*>(w) && w->isVisible()) ? 1 : 0;
    QCOMPARE(aboutWindows, 1);

    // Titled and closable only, fixed in size.
    QCOMPARE(first->windowTitle(), QStringLiteral("Über quillStead"));
    QVERIFY(!(first->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(first->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(first->windowFlags() & Qt::WindowCloseButtonHint);
    // Equal minimum and maximum sizes mean the window cannot be resized, and its width stays fixed
    // at 460.
    QCOMPARE(first->minimumSize(), first->maximumSize());
    QCOMPARE(first->width(), 460);
    first->close();
}

void AboutQuillSteadWindowControllerTest::closingAndShowingMakesAFreshCentredWindow()
{
    AboutQuillSteadWindowController& controller = AboutQuillSteadWindowController::shared();
    controller.show();
    QPointer<QWidget> first = controller.window();
    // Moved off centre, so that a reused window would fail the centring check below.
    first->move(5, 5);
    QVERIFY(first->close());
    QVERIFY(!controller.window());
    // The QPointer turns null only once the window object is destroyed, which QTRY_VERIFY waits
    // for while it runs the event loop.
    QTRY_VERIFY(!first); // released once closed

    controller.show();
    QWidget* second = controller.window();
    QVERIFY(second && second->isVisible());
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // A tolerance of 2 in Manhattan length allows for rounding in the frame's centre.
    QVERIFY((second->frameGeometry().center() - screenCentre).manhattanLength() <= 2);
    second->close();
}

void AboutQuillSteadWindowControllerTest::windowShowsNameVersionAndYear()
{
    quill::Clock::setFixed(QDateTime(QDate(2031, 6, 1), QTime(12, 0), Qt::UTC));
    AboutQuillSteadView view;
    QCOMPARE(view.findChild<QLabel*>(QStringLiteral("aboutName"))->text(), QStringLiteral("quillStead"));
    QCOMPARE(view.findChild<QLabel*>(QStringLiteral("aboutVersion"))->text(),
             L10n::localizedFormat(QStringLiteral("Version %@"), AppInfo::versionText()));
    QCOMPARE(view.findChild<QLabel*>(QStringLiteral("aboutCopyright"))->text(), QStringLiteral("© 2031 quillStead"));
    QVERIFY(view.findChild<QLabel*>(QStringLiteral("aboutNote"))->text().contains(QStringLiteral("Linux")));
    QVERIFY(!view.findChild<QLabel*>(QStringLiteral("aboutNote"))->text().contains(QStringLiteral("Mac")));
    QVERIFY(view.findChild<QLabel*>(QStringLiteral("aboutLogo")));
    quill::Clock::reset();
}

void AboutQuillSteadWindowControllerTest::versionText_data()
{
    QTest::addColumn<QVariantMap>("info");
    QTest::addColumn<QString>("text");
    QTest::newRow("both") << QVariantMap{{"shortVersion", "2.3"}, {"build", "41"}} << QStringLiteral("2.3 (41)");
    // A missing value falls back: no short version gives "1.0", and no build gives "1".
    QTest::newRow("no short version") << QVariantMap{{"build", "41"}} << QStringLiteral("1.0 (41)");
    QTest::newRow("no build") << QVariantMap{{"shortVersion", "2.3"}} << QStringLiteral("2.3 (1)");
    // Values that are not texts count as missing, so the number 2.3 with 41 still gives "1.0 (1)".
    QTest::newRow("not texts") << QVariantMap{{"shortVersion", 2.3}, {"build", 41}} << QStringLiteral("1.0 (1)");
    QTest::newRow("nothing") << QVariantMap{} << QStringLiteral("1.0 (1)");
}

void AboutQuillSteadWindowControllerTest::versionText()
{
    QFETCH(QVariantMap, info);
    QFETCH(QString, text);
    QCOMPARE(AppInfo::versionText(info), text);
}

QTEST_MAIN(AboutQuillSteadWindowControllerTest)
#include "tst_AboutQuillSteadWindowController.moc"
