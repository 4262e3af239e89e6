/*
 * Paints a 1-pixel outline and a 2-pixel brand line along the top of a widget that takes no input,
 * then reports each painted frame to the startup trace and through framePainted().
 */
#include "library/WindowFrameOverlay.h"

#include "app/AppTheme.h"
#include "platform/StartupTrace.h"

#include <QPainter>

WindowFrameOverlay::WindowFrameOverlay(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void WindowFrameOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(AppTheme::border(), 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a pixel so that the 1-pixel pen lies on whole pixels inside the widget instead
    // of being split across its edge.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.fillRect(QRect(0, 0, width(), 2), AppTheme::brandLine());
    StartupTrace::noteFramePainted();
    emit framePainted();
}
