#pragma once

#include <QWidget>

// Drawn over the whole library window: a thin accent outline and the brand line along the
// top edge. It lets every mouse event through. Lying above every other widget of the window,
// it is painted last in each frame: framePainted() says a frame of the window is drawn.
class WindowFrameOverlay : public QWidget {
    Q_OBJECT

public:
    explicit WindowFrameOverlay(QWidget* parent);

signals:
    void framePainted();

protected:
    void paintEvent(QPaintEvent* event) override;
};
