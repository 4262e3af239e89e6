#pragma once

#include <QLabel>
#include <QStringList>

// A label of plain text limited to a number of lines and shortened in the middle when the text
// needs more: "/home/anna/…/import_failures.txt". Within the limit the text wraps at word
// boundaries, and where a word is wider than the line, anywhere. The label asks for no width of
// its own, so a long text never widens its window. Screen readers and the tool tip get the
// whole text; selection and copying take the text as shown.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(int maximumLines = 1, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_fullText; }
    int maximumLines() const { return m_maximumLines; }

    // The lines the text takes at that width in that font: all of it when it fits in
    // `maximumLines`, else the start and the end of it around "…".
    static QStringList shownLines(const QString& text, const QFont& font, int width, int maximumLines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    QString m_fullText;
    int m_maximumLines;
    int m_shownLineCount = 1;
};
