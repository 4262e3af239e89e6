/*
 * Gives a window shortcuts that close it: Ctrl+W always, Escape when asked. Each shortcut is a
 * child of the window and is deleted with it.
 */
#include "widgets/WindowShortcuts.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace WindowShortcuts {

void closeOnKeys(QWidget* window, bool escape)
{
    QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_W)};
    if (escape)
        keys << QKeySequence(Qt::Key_Escape);
    for (const QKeySequence& key : keys) {
        auto* shortcut = new QShortcut(key, window);
        shortcut->setObjectName(QStringLiteral("closeShortcut"));
        // Fires only while this window is active, so other windows keep these keys.
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, [window] { window->close(); });
    }
}

} // namespace WindowShortcuts
