#pragma once

#include <QWidget>

// The brand chip in the centre of the window's toolbar: logo and product name on a light
// capsule.
class TitlebarBrand : public QWidget {
    Q_OBJECT

public:
    explicit TitlebarBrand(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
