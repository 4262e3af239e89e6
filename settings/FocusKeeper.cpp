#include "settings/FocusKeeper.h"

#include <QApplication>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

namespace {

// The widgets of a part that can be told apart from the old part's: those not on their way
// out (a part built anew in place hides the widgets it replaces until they are deleted).
QList<QWidget*> peers(const QWidget* part, const QString& objectName, const QString& className)
{
    QList<QWidget*> found;
    for (QWidget* widget : part->findChildren<QWidget*>()) {
        if (widget->isHidden() || widget->objectName() != objectName
            || QString::fromLatin1(widget->metaObject()->className()) != className)
            continue;
        found << widget;
    }
    return found;
}

} // namespace

FocusKeeper::FocusKeeper(const QWidget* oldPart)
{
    QWidget* focus = QApplication::focusWidget();
    if (!oldPart || !focus || !oldPart->isAncestorOf(focus)) {
        // A window that is not active keeps its focus child for when it is active again.
        focus = oldPart ? oldPart->window()->focusWidget() : nullptr;
        if (!focus || !oldPart->isAncestorOf(focus))
            return;
    }
    m_objectName = focus->objectName();
    m_className = QString::fromLatin1(focus->metaObject()->className());
    m_ordinal = int(peers(oldPart, m_objectName, m_className).indexOf(focus));
}

QWidget* FocusKeeper::restoreIn(QWidget* newPart, const std::function<bool()>& more) const
{
    if (m_ordinal < 0 || !newPart)
        return nullptr;
    QList<QWidget*> candidates = peers(newPart, m_objectName, m_className);
    while (candidates.size() <= m_ordinal && more && more())
        candidates = peers(newPart, m_objectName, m_className);
    if (candidates.isEmpty())
        return nullptr;
    QWidget* target = candidates.value(std::min<qsizetype>(m_ordinal, candidates.size() - 1));
    focusInView(target);
    return target;
}

void FocusKeeper::focusInView(QWidget* widget)
{
    widget->setFocus(Qt::OtherFocusReason);
    // In a scrolled column the widget comes into view as a Tab would bring it.
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            if (QWidget* content = scroll->widget()) {
                if (QLayout* layout = content->layout())
                    layout->activate();
            }
            scroll->ensureWidgetVisible(widget);
            // Widgets added to a shown window are shown, and laid out, on the next turn.
            QTimer::singleShot(0, scroll, [scroll, target = QPointer<QWidget>(widget)] {
                if (target)
                    scroll->ensureWidgetVisible(target);
            });
            break;
        }
    }
}
