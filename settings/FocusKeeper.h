#pragma once

#include <QString>

#include <functional>

class QWidget;

// Keeps the keyboard's place when part of the settings window is made anew (the category rows,
// the folder section): notes the widget that holds the focus inside the old part, and hands
// the focus to its counterpart in the new part, found by object name and class and, among
// equals, by position (the last one when the new part holds fewer). Nothing happens when the
// focus was elsewhere or the new part has no counterpart.
class FocusKeeper {
public:
    explicit FocusKeeper(const QWidget* oldPart);

    // Focuses the counterpart in `newPart` and scrolls it into view; the counterpart, or none.
    // A part made in pieces (a long list comes in blocks of rows) may not hold the counterpart
    // yet: `more` then makes its next piece at once and says whether there was one to make.
    QWidget* restoreIn(QWidget* newPart, const std::function<bool()>& more = {}) const;

    // Gives `widget` the focus and scrolls it into view in the scrolled column it lies in.
    static void focusInView(QWidget* widget);

private:
    QString m_objectName;
    QString m_className;
    int m_ordinal = -1;
};
