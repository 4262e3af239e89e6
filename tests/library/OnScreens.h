#pragma once

// Window tests on screens of given sizes and scales: the offscreen platform takes its screens
// from a configuration file, written here before the application starts. Positions and sizes
// are device-independent pixels.

#include <QApplication>
#include <QFile>
#include <QRect>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

namespace OnScreens {

inline QScreen* screenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

inline QRect rectIn(const QWidget* widget, const QWidget* ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

inline QString describe(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The test program's main(): the screens of `screensJson` ({"screens": [{"name", "x", "y",
// "width", "height", "dpr"}, ...]}), then the test functions of `Test`.
template <typename Test>
int run(const char* screensJson, int argc, char* argv[])
{
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("screens.json")));
    if (!config.open(QIODevice::WriteOnly) || config.write(screensJson) < 0 || !config.flush())
        qFatal("cannot write the screen configuration");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace OnScreens
