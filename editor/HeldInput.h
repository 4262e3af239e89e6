#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QTextCursor>

#include <deque>
#include <memory>

class QObject;

// Keys, input-method events and pastes that came while a text could take none (it was being
// made, or a paste went in), kept in their order to be handed on once it can: nothing typed is
// lost.
class HeldInput {
public:
    // Whether `event` is input that is held: a key press, an input-method event or a HeldPaste.
    static bool isInput(const QEvent& event);
    bool isEmpty() const { return m_events.empty(); }
    // Keeps a copy of `event`.
    void hold(const QEvent& event);
    // The first event held, taken out.
    std::unique_ptr<QEvent> take();
    void clear() { m_events.clear(); }
    // The key press that stands for a command of the text (its first key binding), so that the
    // command takes the key's way in; none when the desktop binds no key to it.
    static std::unique_ptr<QKeyEvent> keyPressFor(QKeySequence::StandardKey command);

private:
    std::deque<std::unique_ptr<QEvent>> m_events;
};

// A paste made in another way than by its key (the context menu, the middle button, a drop)
// while keys wait: a copy of what was pasted, and where, kept among the keys in its order.
class HeldPaste : public QEvent {
public:
    HeldPaste(std::shared_ptr<const QMimeData> data, const QTextCursor& at);
    static QEvent::Type eventType();
    const QMimeData& data() const { return *m_data; }
    const QTextCursor& at() const { return m_at; }
    HeldPaste* clone() const override { return new HeldPaste(*this); }

protected:
    HeldPaste(const HeldPaste& other) = default;

private:
    std::shared_ptr<const QMimeData> m_data;
    QTextCursor m_at;
};
