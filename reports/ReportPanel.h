#pragma once

#include <QColor>
#include <QWidget>

// A rounded rectangle (fill, then a 1-point outline) behind its content.
class ReportPanel : public QWidget {
public:
    ReportPanel(qreal radius, QColor fill, QColor stroke, QWidget* parent = nullptr);

    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
    QColor m_fill;
    QColor m_stroke;
};
