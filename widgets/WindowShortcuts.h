#pragma once

class QWidget;

// The keys a desktop program's secondary windows answer.
namespace WindowShortcuts {

// Ctrl+W closes `window` while it is the active window; with `escape`, Escape too (for windows
// that are no dialogs, which Escape closes anyway).
void closeOnKeys(QWidget* window, bool escape = false);

} // namespace WindowShortcuts
