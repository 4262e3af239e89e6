/*
 * Keeps at most one About window through a process-wide controller. show() builds the window on
 * first use, or after the previous one was closed, then centres, raises and activates it. A
 * QPointer and a close-event filter clear the reference, so the next show() builds a fresh view
 * with a new version and year.
 */
#include "settings/AboutQuillSteadWindowController.h"

#include "settings/AboutQuillSteadView.h"

#include "platform/ScreenFit.h"
#include "widgets/WindowShortcuts.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

AboutQuillSteadWindowController& AboutQuillSteadWindowController::shared()
{
    // A function-local static is built on the first call and lives until the program exits.
    static AboutQuillSteadWindowController controller;
    return controller;
}

namespace {

void centre(QWidget* window)
{
    // Without a primary screen, the window keeps the position the system gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

} // namespace

void AboutQuillSteadWindowController::show()
{
    if (!m_window) {
        // Titled and closable only: no minimise or maximise button, a fixed size.
        auto* window = new AboutQuillSteadView;
        window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        window->setWindowTitle(QStringLiteral("Über quillStead"));
        // Closing deletes the window, and the QPointer then becomes null even without the event
        // filter.
        window->setAttribute(Qt::WA_DeleteOnClose);
        WindowShortcuts::closeOnKeys(window, true);
        // 460 wide, as high as the content needs at that width.
        const QSize size(460, window->sizeHint().height());
        // The width is fixed at 460, and the height is whatever the view needs at that width.
        ScreenFit::keep(window, size, size);
        window->installEventFilter(this);
        m_window = window;
        // Before the first show the frame size is not known yet, so this first centring uses the
        // bare geometry, and the second one corrects it.
        centre(window);
        window->show();
        // The frame is known once the window is shown.
        centre(window);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool AboutQuillSteadWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // The reference is dropped as soon as the close event arrives, without waiting for the
    // deletion.
    if (watched == m_window && event->type() == QEvent::Close)
        m_window = nullptr;
    // The event is always passed on and never consumed.
    return QObject::eventFilter(watched, event);
}
