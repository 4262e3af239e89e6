#pragma once

#include "library/SidebarButton.h"

// One entry of the sidebar's "Kategorien" section: symbol ("tray.full" for "Alle Kategorien",
// "tag" for a category), title and a count badge, on the selection fill while chosen.
class CategoryFilterButton : public SidebarButton {
    Q_OBJECT

public:
    using SidebarButton::SidebarButton;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
