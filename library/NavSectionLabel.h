#pragma once

#include <QLabel>

// A section heading of the sidebar: the (already looked-up) text in capitals, spaced out,
// in the muted heading colour.
class NavSectionLabel : public QLabel {
    Q_OBJECT

public:
    explicit NavSectionLabel(const QString& title, QWidget* parent = nullptr);

    static QColor headingColor() { return QColor(137, 120, 92); }
};
