#pragma once

#include <QWidget>

// Drawn over the whole library window: a thin accent outline and the brand line along the
// top edge. It lets every mouse event through.
class WindowFrameOverlay : public QWidget {
    Q_OBJECT

public:
    explicit WindowFrameOverlay(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
