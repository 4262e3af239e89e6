#pragma once

#include <QWidget>

// The detail column while no poem is selected: the logo (or a book symbol) above
// "Wähle ein Gedicht.".
class EmptyDetailBrandView : public QWidget {
    Q_OBJECT

public:
    explicit EmptyDetailBrandView(QWidget* parent = nullptr);

    // Shows the prompt in the language chosen now.
    void retranslate();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QString promptText();
};
