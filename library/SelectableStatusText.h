#pragma once

#include <QTextEdit>

// A status text that the user can select and copy, wrapped to the width its column gives it:
// at word boundaries where it can, and inside a long word (a file name) where it must, so that
// it never asks for more width than the column has. Its height follows the wrapped text.
class SelectableStatusText : public QTextEdit {
    Q_OBJECT

public:
    explicit SelectableStatusText(QWidget* parent = nullptr);

    void setText(const QString& text);
    // The text as given (the document would turn no-break spaces into plain ones).
    const QString& text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();

    QString m_text;
};
