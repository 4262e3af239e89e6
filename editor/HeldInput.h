#pragma once

#include <deque>
#include <memory>

class QEvent;
class QObject;

// Keys and input-method events that came while a text could take none (it was being made, or
// a paste went in), kept in their order to be handed on once it can: nothing typed is lost.
class HeldInput {
public:
    // Whether `event` is input that is held: a key press or an input-method event.
    static bool isInput(const QEvent& event);
    bool isEmpty() const { return m_events.empty(); }
    // Keeps a copy of `event`.
    void hold(const QEvent& event);
    // The first event held, taken out.
    std::unique_ptr<QEvent> take();
    void clear() { m_events.clear(); }

private:
    std::deque<std::unique_ptr<QEvent>> m_events;
};
