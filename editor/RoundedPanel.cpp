/*
 * Paints the widget as a rounded rectangle from its Look, with an optional shadow first, then the
 * fill, then the outline on top; setLook stores a new look and schedules a repaint.
 */
#include "editor/RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>

RoundedPanel::RoundedPanel(QWidget* parent)
    : QWidget(parent)
{
}

void RoundedPanel::setLook(const Look& look)
{
    m_look = look;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path, so insetting by half its width keeps the whole outline
    // inside the widget; a width of 2 insets by 1.
    const double inset = m_look.strokeWidth / 2;
    QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (m_look.shadow.isValid() && m_look.shadowOffset > 0) {
        // The shape is shortened by the offset so the shadow, shifted down by the same amount,
        // still ends at the widget's bottom edge.
        shape.adjust(0, 0, 0, -m_look.shadowOffset);
        QPainterPath shadow;
        shadow.addRoundedRect(shape.translated(0, m_look.shadowOffset), m_look.radius, m_look.radius);
        painter.fillPath(shadow, m_look.shadow);
    }
    QPainterPath path;
    path.addRoundedRect(shape, m_look.radius, m_look.radius);
    if (m_look.fill.isValid())
        painter.fillPath(path, m_look.fill);
    if (m_look.stroke.isValid() && m_look.strokeWidth > 0) {
        painter.setPen(QPen(m_look.stroke, m_look.strokeWidth));
        painter.drawPath(path);
    }
}
