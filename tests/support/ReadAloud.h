#pragma once

#include <QAccessible>
#include <QLabel>
#include <QString>

// The text a person reads in a label (as a screen reader gets it): markup is rendered, not shown.
inline QString shownText(QLabel* label)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}
