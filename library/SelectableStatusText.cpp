/*
 * Configures a read-only, frameless QTextEdit without scrollbars or margins, showing only plain
 * text on a transparent background. setText and resizeEvent both call fitHeight, which lays the
 * document out at the viewport width and fixes the widget's height to the result.
 */
#include "library/SelectableStatusText.h"

#include <QAbstractTextDocumentLayout>
#include <QTextOption>

#include <cmath>

SelectableStatusText::SelectableStatusText(QWidget* parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // Words that do not fit are broken mid-word instead of widening the widget.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    // The vertical policy is Fixed because fitHeight sets the height itself.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    fitHeight();
}

void SelectableStatusText::setText(const QString& text)
{
    // An unchanged text skips the relayout. m_text keeps the string exactly as given.
    if (text == m_text)
        return;
    m_text = text;
    setPlainText(text);
    fitHeight();
}

QSize SelectableStatusText::sizeHint() const
{
    // The preferred width is the unwrapped text width rounded up. The height is whatever fitHeight
    // last set.
    return QSize(int(std::ceil(document()->idealWidth())), height());
}

QSize SelectableStatusText::minimumSizeHint() const
{
    // A minimum width of 0 lets the column shrink the widget, and wrapping makes up for it.
    return QSize(0, height());
}

void SelectableStatusText::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    fitHeight();
}

// The height of the text wrapped at the present width; a change of height keeps the width, so
// this settles at once.
void SelectableStatusText::fitHeight()
{
    document()->setTextWidth(viewport()->width());
    const int lines = int(std::ceil(document()->documentLayout()->documentSize().height()));
    // The height is at least one font line, so empty text still takes one line of height.
    const int wanted = std::max(lines, fontMetrics().height());
    if (wanted != height())
        setFixedHeight(wanted);
}
