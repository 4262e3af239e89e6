#pragma once

// Keys as a person presses them: always to the widget that holds the focus.

#include <QApplication>
#include <QWidget>
#include <QtTest>

namespace KeyboardInput {

inline QWidget* focused()
{
    return QApplication::focusWidget();
}

// A key to the widget that holds the focus, or to the active window when none does.
inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = focused() ? focused() : QApplication::activeWindow();
    QVERIFY(target);
    QTest::keyClick(target, key, modifiers);
}

// Text one character at a time (also outside ASCII) to the focused widget.
inline void type(const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Text one character at a time (also outside ASCII) to the given widget; a line break is the
// Return key.
inline void typeInto(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(widget, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace KeyboardInput
