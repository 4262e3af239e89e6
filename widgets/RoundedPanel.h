#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

// A plain container drawn as a rounded rectangle: a fill, an outline, an optional shadow below
// it and an optional glow around it. The metadata panel, the editor's frame, the reading view's frame, the
// notes panel, the badges of the writing counts, the trash window's summary, the statistics' cards
// and the restore preview's panels are drawn with it.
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
        bool capsule = false; // the radius is half the shape's height, whatever `radius` says
    };

    explicit RoundedPanel(QWidget* parent = nullptr);
    // A fill and a 1-point outline with corners of `radius` points; an outline without alpha
    // draws none.
    RoundedPanel(qreal radius, const QColor& fill, const QColor& stroke, QWidget* parent = nullptr);

    void setLook(const Look& look);
    const Look& look() const { return m_look; }
    // A thin glow around the shape (a shadow without offset) of `radius` points, drawn inside
    // the panel's bounds; an invalid colour or a radius of 0: none.
    void setGlow(const QColor& colour, int radius);
    // Draws the panel's shape (shadow, glow, fill and outline) with `painter` in the panel's
    // coordinates: what its paint event draws, for a child that paints what stands behind it.
    void paintShape(QPainter& painter) const;
    // The rows of the panel clear of its rounded corners, its shadow and its glow (an outline
    // runs down both sides of them), as whole pixels in its coordinates; empty when none.
    QRect flatInterior() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The rounded rectangle the fill and the outline follow, and its corners' radius.
    QRectF shape(double* radius) const;

    Look m_look;
    QColor m_glow;
    int m_glowRadius = 0;
};
