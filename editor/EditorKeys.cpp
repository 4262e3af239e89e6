#include "editor/EditorKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

// Ctrl+Tab (+1), Ctrl+Shift+Tab (-1), anything else 0.
int focusStep(const QKeyEvent& event)
{
    // Keypad is ignored. Ctrl must be held with nothing besides Shift, so Ctrl+Alt+Tab gives 0.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (!(modifiers & Qt::ControlModifier) || (modifiers & ~(Qt::ControlModifier | Qt::ShiftModifier)))
        return 0;
    // Shift+Tab may arrive as Key_Backtab rather than Key_Tab with Shift.
    if (event.key() == Qt::Key_Backtab || (event.key() == Qt::Key_Tab && (modifiers & Qt::ShiftModifier)))
        return -1;
    return event.key() == Qt::Key_Tab ? 1 : 0;
}

} // namespace

EditorKeys::EditorKeys(QWidget* view, Send send)
    : QObject(view)
    , m_send(std::move(send))
{
    view->installEventFilter(this);
}

void EditorKeys::install(QWidget* view, Send send)
{
    new EditorKeys(view, std::move(send));
}

std::optional<RichTextCommand::Kind> EditorKeys::commandFor(const QKeyEvent& event)
{
    // Exactly Ctrl, so Ctrl+Shift+B gives no command.
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return std::nullopt;
    switch (event.key()) {
    case Qt::Key_B:
        return RichTextCommand::Kind::bold;
    case Qt::Key_I:
        return RichTextCommand::Kind::italic;
    case Qt::Key_U:
        return RichTextCommand::Kind::underline;
    default:
        return std::nullopt;
    }
}

bool EditorKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    auto* view = qobject_cast<QWidget*>(watched);
    // Without a send callback, only the focus steps are handled.
    const std::optional<RichTextCommand::Kind> kind = m_send ? commandFor(*key) : std::nullopt;
    const int step = focusStep(*key);
    if (!view || (!kind && step == 0))
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        key->accept(); // arrives here as a key press, not as a shortcut elsewhere
        return true;
    }
    if (kind) {
        // A read-only view still swallows the key but sends nothing.
        if (!view->property("readOnly").toBool())
            m_send(*kind);
    } else {
        // The window moves the focus on a plain Tab, from the focus widget (this view).
        QKeyEvent tab(QEvent::KeyPress, step > 0 ? Qt::Key_Tab : Qt::Key_Backtab, step > 0 ? Qt::NoModifier : Qt::ShiftModifier);
        QCoreApplication::sendEvent(view->window(), &tab);
    }
    // Either way the original press is consumed, so the view never inserts or handles it itself.
    return true;
}
