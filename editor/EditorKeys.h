#pragma once

#include "editor/RichTextCommand.h"

#include <QObject>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

// Keys of the text views of the pane that the views themselves do not know. Ctrl+B, Ctrl+I and
// Ctrl+U do what the toolbar's "Fett", "Kursiv" and "Unterstrichen" do; they are taken before
// the view sees them, so that no key binding of the desktop (Ctrl+U deletes the line on some)
// gets them first. Tab stays a character of the text; Ctrl+Tab and Ctrl+Shift+Tab move the
// focus on and back, as Tab does elsewhere.
class EditorKeys : public QObject {
    Q_OBJECT

public:
    using Send = std::function<void(RichTextCommand::Kind)>;

    // Watches `view` from now on, for as long as it lives; without `send` only the focus keys.
    static void install(QWidget* view, Send send = {});

    // The formatting command a key press stands for, or none.
    static std::optional<RichTextCommand::Kind> commandFor(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EditorKeys(QWidget* view, Send send);

    Send m_send;
};
