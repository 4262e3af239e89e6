#pragma once

#include <QColor>

class QMainWindow;

// Styles the library window for its normal and its writer look: the window background, the
// toolbar shown or hidden, and the toolbar's compact form. A pass is scheduled for the next
// turn of the event loop, so that it finds the window in its final state; the last pass to
// run decides the look. The window manager draws the title bar, so the title stays as it is.
class WindowChromeStyler {
public:
    explicit WindowChromeStyler(bool isWriterMode)
        : m_isWriterMode(isWriterMode)
    {
    }

    bool isWriterMode() const { return m_isWriterMode; }

    // Schedules one styling pass of the window for this styler's writer-mode flag.
    void schedule(QMainWindow* window) const;

    // One styling pass; nothing happens without a window.
    static void configure(QMainWindow* window, bool isWriterMode);

    static QColor backgroundColor(bool isWriterMode);
    // Icon size of the toolbar buttons: the compact toolbar of the writer look is smaller.
    static int toolbarIconSize(bool isWriterMode);

private:
    bool m_isWriterMode;
};
