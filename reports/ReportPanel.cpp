/*
 * Paints a rounded rectangle over the whole widget, inset by half a point so the 1-point outline
 * lies on whole pixels; a fully transparent stroke draws no outline.
 */
#include "reports/ReportPanel.h"

#include <QPainter>

ReportPanel::ReportPanel(qreal radius, QColor fill, QColor stroke, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_fill(std::move(fill))
    , m_stroke(std::move(stroke))
{
}

void ReportPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(m_stroke.alpha() > 0 ? QPen(m_stroke, 1.0) : Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(r, m_radius, m_radius);
}
