#pragma once

#include "library/SidebarButton.h"

// One scope of the sidebar's "Bibliothek" section: symbol, title and the count below it, on
// the selection fill with a gold outline while chosen.
class ScopeButton : public SidebarButton {
    Q_OBJECT

public:
    using SidebarButton::SidebarButton;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
