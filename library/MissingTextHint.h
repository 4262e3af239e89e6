#pragma once

#include <QFrame>

// The hint above the list in the scope "Ohne Text": where to add the missing texts.
class MissingTextHint : public QFrame {
    Q_OBJECT

public:
    explicit MissingTextHint(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
