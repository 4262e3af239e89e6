#include "widgets/ElidedLabel.h"

#include <QEvent>
#include <QTextLayout>

namespace {

const QChar ellipsis(0x2026);

// The text broken into lines of at most `width`, at word boundaries or, for a longer word,
// anywhere.
QStringList wrapped(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    // Blanks at a break stay at the end of the line they follow; they are not shown.
    for (QString& line : lines) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
    }
    return lines;
}

// The start and the end of the text, `kept` characters together, around the ellipsis. Pairs
// of UTF-16 code units are never cut.
QString shortened(const QString& text, qsizetype kept)
{
    qsizetype head = (kept + 1) / 2;
    qsizetype tail = kept - head;
    if (head > 0 && head < text.size() && text.at(head).isLowSurrogate())
        --head;
    if (tail > 0 && text.size() - tail > 0 && text.at(text.size() - tail).isLowSurrogate())
        --tail;
    return text.left(head) + ellipsis + text.right(tail);
}

} // namespace

ElidedLabel::ElidedLabel(int maximumLines, QWidget* parent)
    : QLabel(parent)
    , m_maximumLines(std::max(1, maximumLines))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text)
{
    m_fullText = text;
    setAccessibleName(text);
    setToolTip(text);
    refresh();
}

QStringList ElidedLabel::shownLines(const QString& text, const QFont& font, int width, int maximumLines)
{
    if (text.isEmpty() || width <= 0)
        return {text};
    const QStringList all = wrapped(text, font, width);
    if (all.size() <= maximumLines)
        return all;
    // The most characters that still fit, found by halving the range.
    qsizetype fits = 0;
    qsizetype low = 1;
    qsizetype high = text.size() - 1;
    while (low <= high) {
        const qsizetype middle = (low + high) / 2;
        if (wrapped(shortened(text, middle), font, width).size() <= maximumLines) {
            fits = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return wrapped(shortened(text, fits), font, width).mid(0, maximumLines);
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(m_fullText) + margins.left() + margins.right(),
                 fontMetrics().height() + fontMetrics().lineSpacing() * (m_shownLineCount - 1) + margins.top()
                     + margins.bottom());
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refresh();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        refresh();
}

void ElidedLabel::refresh()
{
    const QStringList lines = shownLines(m_fullText, font(), contentsRect().width(), m_maximumLines);
    const QString shown = lines.join(QLatin1Char('\n'));
    if (shown != text())
        setText(shown);
    if (int(lines.size()) != m_shownLineCount) {
        m_shownLineCount = int(lines.size());
        updateGeometry();
    }
}
