#pragma once

#include <QFrame>

class QLineEdit;
class QToolButton;

// The list column's search field: a magnifying glass, the text field and, while there is
// text (blanks included), a clear button.
class SearchField : public QFrame {
    Q_OBJECT

public:
    explicit SearchField(QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_lineEdit; }
    QToolButton* clearButton() const { return m_clearButton; }

    QString text() const;
    // Sets the text without emitting textChanged.
    void showText(const QString& text);
    // Sets the placeholder and the names read out in the language chosen now; the text typed,
    // the caret and the keyboard stay.
    void retranslate();

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* m_lineEdit;
    QToolButton* m_clearButton;
};
