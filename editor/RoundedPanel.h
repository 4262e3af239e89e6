#pragma once

#include <QColor>
#include <QWidget>

// A plain container drawn as a rounded rectangle: a fill, an outline and an optional soft
// shadow below it. The metadata panel, the editor's frame, the reading view's frame and the
// notes panel are drawn with it.
class RoundedPanel : public QWidget {
    Q_OBJECT

public:
    struct Look {
        QColor fill;
        QColor stroke;
        double strokeWidth = 1;
        double radius = 8;
        QColor shadow; // invalid: none
        int shadowOffset = 0;
    };

    explicit RoundedPanel(QWidget* parent = nullptr);

    void setLook(const Look& look);
    const Look& look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};
