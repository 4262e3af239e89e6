#pragma once

#include <QComboBox>

// A menu-style picker of the list column: the chosen item's title in the tint colour with a
// small chevron, on a thin rounded outline; a click opens the menu of all items.
class MenuPicker : public QComboBox {
    Q_OBJECT

public:
    explicit MenuPicker(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
