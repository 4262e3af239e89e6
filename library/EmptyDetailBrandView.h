#pragma once

#include <QWidget>

class QLabel;

// The detail column while no poem is selected: the logo (or a book symbol) above
// "Wähle ein Gedicht.".
class EmptyDetailBrandView : public QWidget {
    Q_OBJECT

public:
    explicit EmptyDetailBrandView(QWidget* parent = nullptr);

    // Shows the prompt in the language chosen now (from the constructor and on a language change).
    void retranslate();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_prompt = nullptr;
};
