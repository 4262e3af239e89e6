#pragma once

#include <QLabel>

// A section heading of the sidebar: the (already looked-up) text in capitals, spaced out,
// in the muted heading colour.
class NavSectionLabel : public QLabel {
    Q_OBJECT

public:
    explicit NavSectionLabel(const QString& title = QString(), QWidget* parent = nullptr);

    // Shows the (already looked-up) title in capitals.
    void setTitle(const QString& title);

    static QColor headingColor() { return QColor(137, 120, 92); }
};
