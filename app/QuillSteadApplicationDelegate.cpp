#include "app/QuillSteadApplicationDelegate.h"

#include "app/ManagedObjectContext.h"
#include "platform/Error.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>

QuillSteadApplicationDelegate::QuillSteadApplicationDelegate(ManagedObjectContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context)
{
    m_presentError = [this](const QString& description) {
        QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : m_mainWindow.data();
        QMessageBox::critical(parent, QStringLiteral("quillStead"), description);
    };
}

QuillSteadApplicationDelegate::TerminateReply QuillSteadApplicationDelegate::applicationShouldTerminate()
{
    if (!m_context.commitEditing())
        return TerminateReply::terminateCancel;
    if (m_context.hasChanges()) {
        try {
            m_context.save();
        } catch (const quill::Error& error) {
            m_presentError(error.description());
            return TerminateReply::terminateCancel;
        }
    }
    return TerminateReply::terminateNow;
}

void QuillSteadApplicationDelegate::watchMainWindow(QWidget* window)
{
    if (m_mainWindow)
        m_mainWindow->removeEventFilter(this);
    m_mainWindow = window;
    if (window)
        window->installEventFilter(this);
}

void QuillSteadApplicationDelegate::setErrorPresenter(ErrorPresenter presenter)
{
    m_presentError = std::move(presenter);
}

bool QuillSteadApplicationDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mainWindow && event->type() == QEvent::Close) {
        if (applicationShouldTerminate() == TerminateReply::terminateCancel) {
            event->ignore();
            return true;
        }
        emit willTerminate();
    }
    return QObject::eventFilter(watched, event);
}
