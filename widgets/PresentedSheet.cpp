/*
 * Nothing in the sheet closes it; reject and a close from the window system only report through
 * the callback.
 */
#include "widgets/PresentedSheet.h"

#include <QCloseEvent>

PresentedSheet::PresentedSheet(std::function<void()> onDismiss, QWidget* parent)
    : QDialog(parent)
    , m_onDismiss(std::move(onDismiss))
{
}

void PresentedSheet::reject()
{
    if (m_onDismiss)
        m_onDismiss();
}

void PresentedSheet::closeEvent(QCloseEvent* event)
{
    // Only a spontaneous close is turned into a dismissal; close() from code closes as usual.
    if (event->spontaneous()) {
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}
