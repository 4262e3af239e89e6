#pragma once

#include <QFrame>

class QLabel;

// The hint above the list in the scope "Ohne Text": where to add the missing texts.
class MissingTextHint : public QFrame {
    Q_OBJECT

public:
    explicit MissingTextHint(QWidget* parent = nullptr);

    // Sets the hint's texts in the language chosen now (from the constructor and on a language
    // change).
    void retranslate();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_heading = nullptr;
    QLabel* m_paragraph = nullptr;
};
