/*
 * Styles a library main window for writer mode or library mode. schedule() records the current
 * mode and runs configure() on the next turn of the event loop. configure() sets the direct-child
 * toolbars' icon size and "compact" property, hides them in writer mode, and gives the window an
 * opaque background colour.
 */
#include "library/WindowChromeStyler.h"

#include <QMainWindow>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

void WindowChromeStyler::schedule(QMainWindow* window) const
{
    // QPointer makes data() null if the window is destroyed before the timer fires, and
    // configure() then returns early. The mode is copied now, so later changes do not affect this
    // call.
    QPointer<QMainWindow> target(window);
    const bool writer = m_isWriterMode;
    QTimer::singleShot(0, [target, writer] { configure(target.data(), writer); });
}

void WindowChromeStyler::configure(QMainWindow* window, bool isWriterMode)
{
    if (!window)
        return;
    const int iconSize = toolbarIconSize(isWriterMode);
    // Only toolbars that are direct children are styled; nested toolbars are left as they are.
    for (QToolBar* toolbar : window->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        toolbar->setIconSize(QSize(iconSize, iconSize));
        toolbar->setProperty("compact", isWriterMode);
        toolbar->setVisible(!isWriterMode);
    }
    // Turning translucency off and auto-fill on makes the palette's Window colour actually fill
    // the background.
    window->setAttribute(Qt::WA_TranslucentBackground, false);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, backgroundColor(isWriterMode));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

QColor WindowChromeStyler::backgroundColor(bool isWriterMode)
{
    return isWriterMode ? QColor(31, 29, 25) : QColor(12, 11, 10);
}

int WindowChromeStyler::toolbarIconSize(bool isWriterMode)
{
    return isWriterMode ? 14 : 18;
}
