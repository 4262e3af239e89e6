#pragma once

#include <QString>

class QWidget;

// Keeps the keyboard's place when part of the settings window is made anew (the category rows,
// the folder section): notes the widget that holds the focus inside the old part, and hands
// the focus to its counterpart in the new part, found by object name and class and, among
// equals, by position. Nothing happens when the focus was elsewhere or the new part has no
// counterpart.
class FocusKeeper {
public:
    explicit FocusKeeper(const QWidget* oldPart);

    // Focuses the counterpart in `newPart` and scrolls it into view; the counterpart, or none.
    QWidget* restoreIn(QWidget* newPart) const;

private:
    QString m_objectName;
    QString m_className;
    int m_ordinal = -1;
};
