#include "settings/AboutQuillSteadWindowController.h"

#include "settings/AboutQuillSteadView.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

AboutQuillSteadWindowController& AboutQuillSteadWindowController::shared()
{
    static AboutQuillSteadWindowController controller;
    return controller;
}

void AboutQuillSteadWindowController::show()
{
    if (!m_window) {
        // Titled and closable only: no minimise or maximise button, a fixed size.
        auto* window = new AboutQuillSteadView;
        window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                               | Qt::WindowCloseButtonHint);
        window->setWindowTitle(QStringLiteral("Über quillStead"));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->adjustSize();
        window->setFixedSize(window->size());
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
        window->installEventFilter(this);
        m_window = window;
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool AboutQuillSteadWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Close)
        m_window = nullptr;
    return QObject::eventFilter(watched, event);
}
