/*
 * Queues input that arrives while the text cannot take it. hold clones each event and appends it,
 * and take hands them back from the front in the order they came. keyPressFor builds a key press
 * from a command's first binding. HeldPaste registers its event type once, which lets isInput pick
 * out its clones.
 */
#include "editor/HeldInput.h"

bool HeldInput::isInput(const QEvent& event)
{
    return event.type() == QEvent::KeyPress || event.type() == QEvent::InputMethod || event.type() == HeldPaste::eventType();
}

void HeldInput::hold(const QEvent& event)
{
    // clone is virtual, so a held HeldPaste is copied as a HeldPaste, with its data and cursor.
    std::unique_ptr<QEvent> copy(event.clone());
    // Handled afresh when it is handed on.
    copy->setAccepted(false);
    m_events.push_back(std::move(copy));
}

std::unique_ptr<QKeyEvent> HeldInput::keyPressFor(QKeySequence::StandardKey command)
{
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(command);
    if (bindings.isEmpty() || bindings.first().isEmpty())
        return nullptr;
    // Only the first key combination of the first binding is turned into the event.
    const QKeyCombination key = bindings.first()[0];
    return std::make_unique<QKeyEvent>(QEvent::KeyPress, key.key(), key.keyboardModifiers());
}

std::unique_ptr<QEvent> HeldInput::take()
{
    if (m_events.empty())
        return nullptr;
    std::unique_ptr<QEvent> first = std::move(m_events.front());
    m_events.pop_front();
    return first;
}

HeldPaste::HeldPaste(std::shared_ptr<const QMimeData> data, const QTextCursor& at)
    : QEvent(eventType())
    , m_data(std::move(data))
    , m_at(at)
{
}

QEvent::Type HeldPaste::eventType()
{
    // Registered on the first call only, so every HeldPaste and isInput share one type.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}
