/*
 * Decides whether the program may quit when the main window is closed. An event filter on that
 * window calls applicationShouldTerminate(), which first lets editors commit and then saves
 * pending changes. Depending on the answer, the close is either swallowed or let through with
 * willTerminate emitted.
 */
#include "app/QuillSteadApplicationDelegate.h"

#include "app/ManagedObjectContext.h"
#include "app/UnwrittenChanges.h"
#include "platform/Error.h"
#include "platform/PanelService.h"

#include <QApplication>
#include <QEvent>

QuillSteadApplicationDelegate::QuillSteadApplicationDelegate(ManagedObjectContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context)
{
}

QuillSteadApplicationDelegate::TerminateReply QuillSteadApplicationDelegate::applicationShouldTerminate()
{
    // A refusal cancels the quit with no alert from here.
    if (!m_context.commitEditing())
        return TerminateReply::terminateCancel;
    if (m_context.hasChanges()) {
        try {
            m_context.save();
        } catch (const quill::Error& error) {
            PanelService::Alert alert;
            alert.message = error.description();
            alert.style = PanelService::AlertStyle::critical;
            // The context saves again meanwhile: once everything is stored, the alert goes by
            // itself and the quit goes on.
            QObject whileShown;
            // whileShown is the connection's context object, so the link from allWritten to
            // dismiss is dropped when this scope ends and cannot fire for a later alert.
            alert.shown = [&](const std::function<void()>& dismiss) {
                connect(&m_context.unwrittenChanges(), &UnwrittenChanges::allWritten, &whileShown, dismiss);
            };
            // Falls back to the main window when no window is active; that pointer may still be
            // null.
            QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : m_mainWindow.data();
            const PanelService::AlertResult answer = PanelService::shared().runAlert(parent, alert);
            // The quit goes on only when no button was pressed (button below 0) and the context
            // has no changes left.
            if (answer.button >= 0 || m_context.hasChanges())
                return TerminateReply::terminateCancel;
        }
    }
    return TerminateReply::terminateNow;
}

void QuillSteadApplicationDelegate::watchMainWindow(QWidget* window)
{
    // Moving the filter off the previous window keeps only one window able to start the quit.
    if (m_mainWindow)
        m_mainWindow->removeEventFilter(this);
    m_mainWindow = window;
    if (window)
        window->installEventFilter(this);
}

bool QuillSteadApplicationDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mainWindow && event->type() == QEvent::Close) {
        if (applicationShouldTerminate() == TerminateReply::terminateCancel) {
            event->ignore();
            // Ignoring the event and filtering it out keeps the window open.
            return true;
        }
        emit willTerminate();
    }
    return QObject::eventFilter(watched, event);
}
