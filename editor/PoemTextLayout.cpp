/*
 * A QAbstractTextDocumentLayout that stacks the root frame's blocks top to bottom, with no nested
 * frames. Each block's space above, height and width is kept in m_heights, in 1/64 pixel units.
 * documentChanged lays out again only the blocks a change touched. A full layout (layOutAnew)
 * happens only when the whole text is replaced, the frame changes, or the page width appears or
 * vanishes. A long text is laid out at once only down to laidOutAtOnceHeight. Blocks carry no
 * position after layout; placeBlock and draw set each QTextLayout's position from the summed
 * heights whenever it is needed.
 */
#include "editor/PoemTextLayout.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

// The resolution Qt's text layout measures margins and spacing against.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT int qt_defaultDpiY();
QT_END_NAMESPACE

namespace {

// Lengths are kept as Qt's text layout keeps them, in 1/64 of a pixel, cut off the same way, so
// a text comes out exactly as Qt lays it out and long sums do not drift.
std::int64_t fixed(qreal value)
{
    // Clamping before the cast keeps huge lengths within int64. The cast truncates: 10.3 px
    // becomes 659.2, then 659, which reads back as 10.296875.
    return std::int64_t(std::clamp<qreal>(value * 64, -1e15, 1e15));
}

qreal real(std::int64_t value)
{
    return qreal(value) / 64.0;
}

// Below anything a text reaches, as a clip's bottom.
const std::int64_t farBelow = std::int64_t(INT_MAX) * 64;

} // namespace

PoemTextLayout::PoemTextLayout(QTextDocument* document)
    : QAbstractTextDocumentLayout(document)
{
}

// The ratio of the paint device's logical DPI to Qt's default, for example 1200 / 96 = 12.5 for
// such a printer. It is 1.0 when there is no device or the DPI is the same.
double PoemTextLayout::scaling() const
{
    const QPaintDevice* device = paintDevice();
    return device && device->logicalDpiY() != qt_defaultDpiY() ? qreal(device->logicalDpiY()) / qreal(qt_defaultDpiY()) : 1.0;
}

// For example, a margin of 4 at scale 1.5 becomes qRound(6.0) = 6 px, which is 384.
std::int64_t PoemTextLayout::frameLength(qreal length) const
{
    // The frame's lengths are scaled to the device and rounded to whole pixels.
    return fixed(qRound(length * scaling()));
}

// Computes the current frame edges: each side is margin plus border plus padding. A negative page
// width (no wrapping) gives 0 as the base for the frame's width.
PoemTextLayout::Frame PoemTextLayout::frameNow() const
{
    const QTextDocument* doc = document();
    const QTextFrameFormat format = doc->rootFrame()->frameFormat();
    const std::int64_t edge = frameLength(format.border()) + frameLength(format.padding());
    Frame frame;
    frame.top = frameLength(format.topMargin()) + edge;
    frame.bottom = frameLength(format.bottomMargin()) + edge;
    frame.left = frameLength(format.leftMargin()) + edge;
    frame.right = frameLength(format.rightMargin()) + edge;
    const qreal available = std::max<qreal>(0, doc->pageSize().width());
    // A variable frame width resolves to the page width. For example, page 400 with margins of 4
    // gives 25600 − 256 − 256 = 25088, which is 392 px.
    frame.contentsWidth = fixed(format.width().value(available)) - frame.left - frame.right;
    return frame;
}

// Margins between blocks collapse: top 6 after bottom 10 gives 10, not 16. The first block gets 0
// because the frame's top already covers it. Only positive margins are scaled.
std::int64_t PoemTextLayout::spaceAbove(const QTextBlock& block) const
{
    const QTextBlock previous = block.previous();
    if (!previous.isValid())
        return 0;
    qreal margin = std::max(block.blockFormat().topMargin(), previous.blockFormat().bottomMargin());
    if (margin > 0)
        margin *= scaling();
    return fixed(margin);
}

// Lays out one block's lines relative to the frame's left edge and its own top. Returns the
// block's space above, its height and its widest extent. A hidden block gets an empty layout and
// an all-zero entry.
ParagraphHeights::Entry PoemTextLayout::layOutBlock(const QTextBlock& block)
{
    QTextLayout* layout = block.layout();
    if (!block.isVisible()) {
        layout->clearLayout();
        return {};
    }
    const QTextDocument* doc = document();
    const QTextBlockFormat format = block.blockFormat();
    const Qt::LayoutDirection direction = block.textDirection();

    std::int64_t extraMargin = 0;
    if (doc->defaultTextOption().flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
        extraMargin = fixed(QFontMetricsF(block.charFormat().font()).horizontalAdvance(QChar(0x21B5)));
    const qreal indentation = format.indent();
    // Indent levels times the document's indent width, scaled to the device.
    const std::int64_t indent = indentation == 0 ? 0 : fixed(indentation * scaling() * doc->indentWidth());
    // For right-to-left text, the separator room goes on the left and the indent on the right.
    const std::int64_t leftMargin = fixed(format.leftMargin()) + (direction == Qt::RightToLeft ? extraMargin : indent);
    const std::int64_t rightMargin = fixed(format.rightMargin()) + (direction == Qt::RightToLeft ? indent : extraMargin);

    QTextOption option = doc->defaultTextOption();
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    Qt::Alignment alignment = doc->defaultTextOption().alignment();
    if (format.hasProperty(QTextFormat::BlockAlignment))
        alignment = format.alignment();
    option.setAlignment(QStyle::visualAlignment(direction, alignment));
    // A negative page width means the text does not wrap.
    if (format.nonBreakableLines() || doc->pageSize().width() < 0)
        option.setWrapMode(QTextOption::ManualWrap);
    layout->setTextOption(option);
    // Kept aside because an overlong line switches the wrap mode for a moment.
    const bool wrapsAnywhereToo = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;

    const std::int64_t left = m_frame.left + leftMargin;
    const std::int64_t right = m_frame.left + m_frame.contentsWidth - rightMargin;
    const qreal scale = scaling();
    const bool fixedOrMinimum =
        format.lineHeightType() == QTextBlockFormat::FixedHeight || format.lineHeightType() == QTextBlockFormat::MinimumHeight;

    std::int64_t y = 0;
    std::int64_t bottom = 0;
    std::int64_t width = 0;
    bool firstLine = true;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        std::int64_t lineLeft = left;
        std::int64_t lineRight = right;
        // The text indent applies to the first line only, on its leading side.
        if (firstLine) {
            const std::int64_t textIndent = fixed(format.textIndent());
            if (direction == Qt::LeftToRight)
                lineLeft += textIndent;
            else
                lineRight -= textIndent;
            firstLine = false;
        }
        line.setLineWidth(real(lineRight - lineLeft));
        // A line that cannot be broken within the width keeps its own.
        if (fixed(line.naturalTextWidth()) > lineRight - lineLeft) {
            if (wrapsAnywhereToo) {
                // The overlong line is broken anywhere instead. The mode then becomes WordWrap for
                // the lines after it.
                option.setWrapMode(QTextOption::WrapAnywhere);
                layout->setTextOption(option);
            }
            // Setting the width again re-breaks the line; a word that still cannot fit keeps its
            // natural width.
            line.setLineWidth(std::max(line.naturalTextWidth(), real(lineRight - lineLeft)));
            if (wrapsAnywhereToo) {
                option.setWrapMode(QTextOption::WordWrap);
                layout->setTextOption(option);
            }
        }

        // Rounded up: ascent 11.2 plus descent 3.1 plus leading 0 gives 15.
        const qreal rawHeight = std::ceil(line.ascent() + line.descent() + line.leading());
        const std::int64_t lineHeight = fixed(format.lineHeight(rawHeight, scale));
        // Based on the unrounded line height; it can reach below the next line's top.
        const std::int64_t lineBottom = fixed(format.lineHeight(line.height(), scale));
        std::int64_t adjustment = 0;
        // A fixed height puts ascent plus leading at 4/5 of the height. For fixed 20 and ascent
        // 11.2: 716 − 1024 = −308, so the line moves about 4.8 px down. A minimum height of 20 for
        // a 15 px line moves it 5 px down.
        if (format.lineHeightType() == QTextBlockFormat::FixedHeight)
            adjustment = fixed(line.ascent() + std::max<qreal>(line.leading(), 0)) - lineHeight * 4 / 5;
        else if (fixedOrMinimum)
            adjustment = fixed(line.height()) - lineHeight;

        line.setPosition(QPointF(real(lineLeft - m_frame.left), real(y - adjustment)));
        bottom = y + lineBottom;
        y += lineHeight;
        // Width counts from the frame's left and includes the right margin.
        width = std::max(width, fixed(line.x() + line.naturalTextWidth()) + rightMargin);
    }
    layout->endLayout();
    // The height is the larger of the summed line steps and the last line's own bottom.
    return {spaceAbove(block), std::max(y, bottom), width};
}

// Clears every block and makes one empty entry per block. Short texts are laid out whole; longer
// ones only until enough height is filled. The whole view is then repainted.
void PoemTextLayout::layOutAnew()
{
    QTextDocument* doc = document();
    m_heights.replace(0, m_heights.size(), doc->blockCount());
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        block.clearLayout();
    if (m_hasWidth) {
        const bool atOnce = doc->characterCount() <= laidOutAtOnceCharacters;
        const std::int64_t enough = fixed(laidOutAtOnceHeight);
        std::vector<ParagraphHeights::Entry> entries;
        std::int64_t y = 0;
        for (QTextBlock block = doc->begin(); block.isValid() && (atOnce || y < enough); block = block.next()) {
            entries.push_back(layOutBlock(block));
            y += entries.back().height();
        }
        m_heights.assign(0, entries);
    }
    reportSize(0);
}

void PoemTextLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument* doc = document();
    const Frame frame = frameNow();
    const bool hasWidth = !doc->pageSize().isNull();
    const QTextBlock first = doc->findBlock(from);
    // The last block the change touched; the position is clamped so it stays inside the document.
    const QTextBlock last = doc->findBlock(std::clamp(from + charsAdded, 0, doc->characterCount() - 1));
    const int firstIndex = first.blockNumber();
    const int lastIndex = last.blockNumber();
    // The blocks after the change are the same before and after it.
    const int replaced = lastIndex - firstIndex + 1 - (doc->blockCount() - m_heights.size());
    // A full layout is needed when the whole text was set, the frame changed, the page width
    // appeared or vanished, or the block counts do not add up.
    const bool whole = (charsRemoved == 0 && charsAdded == doc->characterCount()) || frame != m_frame || hasWidth != m_hasWidth
        || !first.isValid() || !last.isValid() || replaced < 0 || firstIndex + replaced > m_heights.size();
    if (whole) {
        m_frame = frame;
        m_hasWidth = hasWidth;
        layOutAnew();
        return;
    }
    m_heights.replace(firstIndex, replaced, lastIndex - firstIndex + 1);
    // Without a page width, blocks are left unlaid and the size is empty.
    if (!m_hasWidth) {
        for (QTextBlock block = first; block.isValid() && block.blockNumber() <= lastIndex; block = block.next())
            block.clearLayout();
        reportSize(0);
        return;
    }
    std::vector<ParagraphHeights::Entry> entries;
    entries.reserve(std::size_t(lastIndex - firstIndex + 1));
    QTextBlock block = first;
    for (int index = firstIndex; index <= lastIndex && block.isValid(); ++index, block = block.next())
        entries.push_back(layOutBlock(block));
    m_heights.assign(firstIndex, entries);
    // The space above the block after them follows the last one's margin.
    if (block.isValid() && block.layout()->lineCount() > 0) {
        ParagraphHeights::Entry next = m_heights.at(lastIndex + 1);
        next.above = spaceAbove(block);
        m_heights.set(lastIndex + 1, next);
    }
    // Repaints from the top of the first changed block down.
    reportSize(m_frame.top + m_heights.top(firstIndex));
}

// The size change is signalled only when the size differs. The update always runs from changedFrom
// to the end.
void PoemTextLayout::reportSize(std::int64_t changedFrom)
{
    const QSizeF size = documentSize();
    if (size != m_reportedSize) {
        m_reportedSize = size;
        emit documentSizeChanged(size);
    }
    emit update(QRectF(0, real(changedFrom), INT_MAX, INT_MAX));
}

QSizeF PoemTextLayout::documentSize() const
{
    if (!m_hasWidth)
        return {};
    // The frame's width or the widest block, whichever is larger, plus both sides.
    const std::int64_t width = std::max(m_frame.contentsWidth, m_heights.widest()) + m_frame.left + m_frame.right;
    return {real(width), real(m_frame.top + m_heights.total() + m_frame.bottom)};
}

QRectF PoemTextLayout::frameBoundingRect(QTextFrame* frame) const
{
    // Only the root frame has a rectangle.
    if (frame != document()->rootFrame())
        return {};
    return QRectF(QPointF(0, 0), documentSize());
}

// Places a block at the frame top, plus the heights above it, plus its own space above. Returns
// that y in 1/64 px.
std::int64_t PoemTextLayout::placeBlock(const QTextBlock& block, int index) const
{
    const std::int64_t y = m_frame.top + m_heights.top(index) + m_heights.at(index).above;
    block.layout()->setPosition(QPointF(real(m_frame.left), real(y)));
    return y;
}

QRectF PoemTextLayout::blockBoundingRect(const QTextBlock& block) const
{
    if (!m_hasWidth || !block.isValid() || !block.isVisible())
        return {};
    const int index = block.blockNumber();
    if (index >= m_heights.size())
        return {};
    const std::int64_t y = placeBlock(block, index);
    QRectF rect = block.layout()->boundingRect();
    rect.moveTopLeft(QPointF(real(m_frame.left), real(y)));
    return rect;
}

int PoemTextLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const
{
    const QTextDocument* doc = document();
    // A point on the line between two paragraphs belongs to the upper one.
    const int index = m_hasWidth ? m_heights.indexAt(fixed(point.y()) - m_frame.top - 1) : -1;
    if (index < 0)
        return accuracy == Qt::ExactHit ? -1 : 0;
    const QTextBlock block = doc->findBlockByNumber(index);
    placeBlock(block, index);
    const QTextLayout* layout = block.layout();
    const QRectF text = layout->boundingRect().translated(layout->position());

    int position = block.position();
    bool exact = false;
    const QTextLayout* hit = nullptr;
    // Above the text and its top margin, the hit goes to the block's start; below the text, to the
    // start of the next block.
    if (point.y() < text.top() - block.blockFormat().topMargin()) {
        // Above its text: its start.
    } else if (point.y() > text.bottom()) {
        position += block.length();
    } else {
        hit = layout;
        const QPointF at = point - layout->position();
        int offset = 0;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QRectF lineRect = line.naturalTextRect();
            // Lines below the point pull the offset down to their start, and lines above push it
            // up to their end. The line that contains the point decides by x.
            if (lineRect.top() > at.y()) {
                offset = std::min(offset, line.textStart());
            } else if (lineRect.bottom() <= at.y()) {
                offset = std::max(offset, line.textStart() + line.textLength());
            } else {
                exact = lineRect.left() <= at.x() && lineRect.right() >= at.x();
                offset = line.xToCursor(
                    at.x(), accuracy == Qt::ExactHit ? QTextLine::CursorOnCharacter : QTextLine::CursorBetweenCharacters);
                break;
            }
        }
        position += offset;
    }
    if (accuracy == Qt::ExactHit && !exact)
        return -1;
    // Positions inside the input method's preedit text count as valid too.
    int lastPosition = doc->rootFrame()->lastPosition();
    if (hit && !hit->preeditAreaText().isEmpty())
        lastPosition += int(hit->preeditAreaText().size());
    return std::clamp(position, 0, lastPosition);
}

// Sizes an inline object from its handler. AlignMiddle centres it on half the x-height: height 20
// with x-height 8 gives ascent 12 and descent 8. Otherwise it sits on the baseline.
void PoemTextLayout::resizeInlineObject(QTextInlineObject item, int posInDocument, const QTextFormat& format)
{
    const QTextCharFormat chars = format.toCharFormat();
    QTextObjectInterface* handler = handlerForObject(chars.objectType());
    if (!handler)
        return;
    const QSizeF size = handler->intrinsicSize(document(), posInDocument, format);
    item.setWidth(size.width());
    if (chars.verticalAlignment() == QTextCharFormat::AlignMiddle) {
        const qreal halfX = QFontMetricsF(chars.font()).xHeight() / 2.;
        item.setAscent((size.height() + halfX) / 2.);
        item.setDescent((size.height() - halfX) / 2.);
    } else {
        item.setDescent(0);
        item.setAscent(size.height());
    }
}

// Paints the frame background, then each block in the clip. Layouts are positioned along the way,
// just as placeBlock does.
void PoemTextLayout::draw(QPainter* painter, const PaintContext& context)
{
    if (!m_hasWidth)
        return;
    const QTextDocument* doc = document();
    const QSizeF size = documentSize();
    const QBrush frameBackground = doc->rootFrame()->frameFormat().background();
    if (frameBackground != Qt::NoBrush)
        painter->fillRect(QRectF(QPointF(0, 0), size), frameBackground);
    // The text is kept within the frame's margins, as Qt's layout keeps it.
    const QTextFrameFormat frameFormat = doc->rootFrame()->frameFormat();
    const QRectF frameClip =
        QRectF(QPointF(0, 0), size)
            .adjusted(real(frameLength(frameFormat.leftMargin())), 0, -real(frameLength(frameFormat.rightMargin())), 0);
    // The text is clipped to the frame's horizontal margins, and to the paint clip if there is
    // one.
    const QRectF clip = context.clip.isValid() ? (context.clip & frameClip) : frameClip;

    // Clip edges are measured from the frame's top; with no clip, the whole document is painted.
    const std::int64_t clipTop = context.clip.isValid() ? fixed(context.clip.top()) - m_frame.top : 0;
    const std::int64_t clipBottom = context.clip.isValid() ? fixed(context.clip.bottom()) - m_frame.top : farBelow;
    // A line may reach above its block's top (a fixed line height): one block more above.
    const int first = std::max(0, m_heights.indexAt(clipTop) - 1);
    const int last = m_heights.indexAt(clipBottom);
    if (last < 0)
        return;
    std::int64_t top = m_frame.top + m_heights.top(first);
    QTextBlock block = doc->findBlockByNumber(first);
    for (int index = first; index <= last && block.isValid(); ++index, block = block.next()) {
        const ParagraphHeights::Entry& entry = m_heights.at(index);
        QTextLayout* layout = block.layout();
        layout->setPosition(QPointF(real(m_frame.left), real(top + entry.above)));
        top += entry.height();
        if (layout->lineCount() == 0 || !block.isVisible())
            continue;
        const QRectF bounds = layout->boundingRect().translated(layout->position());
        // Blocks whose text lies wholly outside the clip are skipped.
        if (context.clip.isValid() && (bounds.bottom() < context.clip.y() || bounds.top() > context.clip.bottom()))
            continue;
        drawBlock(painter, context, block, bounds, clip);
    }
}

// Paints a block's background, its selections (as block-relative ranges), its text, the cursor and
// any trailing ruler.
void PoemTextLayout::drawBlock(QPainter* painter, const PaintContext& context, const QTextBlock& block, const QRectF& bounds,
                               const QRectF& clip) const
{
    const QTextBlockFormat format = block.blockFormat();
    const QBrush background = format.background();
    if (background != Qt::NoBrush) {
        painter->save();
        painter->setBrushOrigin(bounds.topLeft());
        painter->fillRect(bounds, background);
        painter->restore();
    }

    QTextLayout* layout = block.layout();
    const int start = block.position();
    const int length = block.length();
    QList<QTextLayout::FormatRange> selections;
    for (const Selection& range : context.selections) {
        const int selectionStart = range.cursor.selectionStart() - start;
        const int selectionEnd = range.cursor.selectionEnd() - start;
        // Only ranges that overlap this block are kept.
        if (selectionStart < length && selectionEnd > 0 && selectionEnd > selectionStart) {
            selections.append({selectionStart, selectionEnd - selectionStart, range.format});
        } else if (!range.cursor.hasSelection() && range.format.hasProperty(QTextFormat::FullWidthSelection)
                   && block.contains(range.cursor.position())) {
            // A full-width selection marks the line of its cursor.
            const QTextLine line = layout->lineForTextPosition(range.cursor.position() - start);
            QTextLayout::FormatRange whole{line.textStart(), line.textLength(), range.format};
            // A line that runs to the block's end also covers the block separator.
            if (whole.start + whole.length == length - 1)
                ++whole.length;
            selections.append(whole);
        }
    }

    const QPen pen = painter->pen();
    painter->setPen(context.palette.color(QPalette::Text));
    layout->draw(painter, QPointF(0, 0), selections, clip);
    const int cursor = context.cursorPosition;
    // A cursor below −1 stands for a place in the preedit text: −4 becomes the preedit position
    // plus 2.
    if ((cursor >= start && cursor < start + length) || (cursor < -1 && !layout->preeditAreaText().isEmpty()))
        layout->drawCursor(painter, QPointF(0, 0), cursor < -1 ? layout->preeditAreaPosition() - (cursor + 2) : cursor - start,
                           m_cursorWidth);
    if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
        const qreal width = format.lengthProperty(QTextFormat::BlockTrailingHorizontalRulerWidth).value(bounds.width());
        painter->setPen(context.palette.color(QPalette::Dark));
        // An empty block (length 1, only the separator) gets its ruler through the middle; other
        // blocks get it at the bottom.
        const qreal y = length == 1 ? bounds.top() + bounds.height() / 2 : bounds.bottom();
        painter->drawLine(QLineF(bounds.center().x() - width / 2, y, bounds.center().x() + width / 2, y));
    }
    // Restores the caller's pen.
    painter->setPen(pen);
}
