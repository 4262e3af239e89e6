/*
 * Paints a rounded rectangle that fills the widget, set by a Look and an optional glow. shape()
 * alone works out the rectangle and its radius, for both painting and flatInterior(). It insets by
 * half the outline and the whole glow, and shortens the bottom for the shadow.
 */
#include "widgets/RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

RoundedPanel::RoundedPanel(QWidget* parent)
    : QWidget(parent)
{
}

RoundedPanel::RoundedPanel(qreal radius, const QColor& fill, const QColor& stroke, QWidget* parent)
    : QWidget(parent)
{
    m_look.fill = fill;
    // A fully transparent outline becomes invalid, so paintShape() draws none.
    m_look.stroke = stroke.alpha() > 0 ? stroke : QColor();
    m_look.strokeWidth = 1;
    m_look.radius = radius;
}

void RoundedPanel::setLook(const Look& look)
{
    m_look = look;
    update();
}

void RoundedPanel::setGlow(const QColor& colour, int radius)
{
    m_glow = colour;
    m_glowRadius = radius;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintShape(painter);
}

QRectF RoundedPanel::shape(double* radius) const
{
    const bool glows = m_glow.isValid() && m_glowRadius > 0;
    // For example, an outline of 1 and a glow of 3 give an inset of 3.5 on every side.
    const double inset = m_look.strokeWidth / 2 + (glows ? m_glowRadius : 0);
    QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (m_look.shadow.isValid() && m_look.shadowOffset > 0)
        shape.adjust(0, 0, 0, -m_look.shadowOffset);
    *radius = m_look.capsule ? shape.height() / 2 : m_look.radius;
    return shape;
}

QRect RoundedPanel::flatInterior() const
{
    double radius = 0;
    const QRectF shape = this->shape(&radius);
    // Clear of the top and bottom outline and its smoothed edge by a pixel, and of the corners
    // (the shadow's top ones lie lower by its offset).
    const double stroke = m_look.stroke.isValid() ? m_look.strokeWidth : 0;
    // For example, an outline of 1 and a radius of 8 give a margin of 10.5 above and below.
    const double margin = stroke / 2 + 2 + radius;
    const double shadow = m_look.shadow.isValid() ? std::max(0, m_look.shadowOffset) : 0;
    // The sides are kept, so only the rows are trimmed.
    const QRectF flat = shape.adjusted(0, margin + shadow, 0, -margin);
    // The whole pixels inside it.
    const QRect pixels(QPoint(int(std::ceil(flat.left())), int(std::ceil(flat.top()))),
                       QPoint(int(std::floor(flat.right())) - 1, int(std::floor(flat.bottom())) - 1));
    // Empty when the margins take up more than the shape's height.
    return pixels.isValid() ? pixels : QRect();
}

void RoundedPanel::paintShape(QPainter& painter) const
{
    // Saved and restored, since a child may pass in its own painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool glows = m_glow.isValid() && m_glowRadius > 0;
    const bool shadowed = m_look.shadow.isValid() && m_look.shadowOffset > 0;
    double radius = 0;
    const QRectF shape = this->shape(&radius);
    if (shadowed) {
        QPainterPath shadow;
        // The shadow is the same shape moved down by its offset and painted first, so the fill
        // covers all but its lower strip.
        shadow.addRoundedRect(shape.translated(0, m_look.shadowOffset), radius, radius);
        painter.fillPath(shadow, m_look.shadow);
    }
    if (glows) {
        // Rings fading outwards, one point apart, around the outline.
        const double half = m_look.strokeWidth / 2;
        const QRectF outline = shape.adjusted(-half, -half, half, half);
        for (int ring = 1; ring <= m_glowRadius; ++ring) {
            QColor colour = m_glow;
            // Alpha falls linearly: with a glow of 3 the rings take 1, 2/3 and 1/3 of the glow's
            // alpha.
            colour.setAlphaF(m_glow.alphaF() * (m_glowRadius - ring + 1) / m_glowRadius);
            // The half-point shift centres each 1-point ring in its own pixel band outside the
            // outline.
            const double out = ring - 0.5;
            QPainterPath path;
            // The radius grows with the ring, so each ring stays parallel to the outline.
            path.addRoundedRect(outline.adjusted(-out, -out, out, out), radius + out, radius + out);
            painter.strokePath(path, QPen(colour, 1));
        }
    }
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    if (m_look.fill.isValid())
        painter.fillPath(path, m_look.fill);
    // The outline is drawn after the fill and centred on its edge, so half of it lies over the
    // fill.
    if (m_look.stroke.isValid() && m_look.strokeWidth > 0) {
        painter.setPen(QPen(m_look.stroke, m_look.strokeWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.restore();
}
