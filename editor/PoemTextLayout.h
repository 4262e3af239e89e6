#pragma once

#include "editor/ParagraphHeights.h"

#include <QAbstractTextDocumentLayout>

class QTextBlock;

// The layout of the editor's documents: paragraphs one below the other in the root frame, with
// their margins, indents, alignment, line heights and pictures, laid out and drawn as Qt's own
// document layout does. Unlike Qt's, it keeps every paragraph's height in an index, so a change
// lays out the paragraphs it touched and moves the ones below by a sum: Qt's layout visits every
// paragraph after a change, about a tenth of a second at 400,000 paragraphs, on every key. A
// paragraph's place is worked out when it is asked for or drawn.
//
// The text holds no tables, lists or other frames (a pasted one arrives as paragraphs). A text
// laid out anew (set, or a new width) is laid out at once up to laidOutAtOnceCharacters; beyond
// that only its start is, and the paragraphs after it stay without lines, taking no room, until a
// change marks them (StepwiseLayout lays them out in steps).
class PoemTextLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT
    Q_PROPERTY(int cursorWidth READ cursorWidth WRITE setCursorWidth)

public:
    static constexpr int laidOutAtOnceCharacters = 100000;
    // Laid out anew, a longer text is laid out at once down to about this height (a screen or two).
    static constexpr double laidOutAtOnceHeight = 3000;

    explicit PoemTextLayout(QTextDocument* document);

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

    int cursorWidth() const { return m_cursorWidth; }
    void setCursorWidth(int width) { m_cursorWidth = width; }

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;
    void resizeInlineObject(QTextInlineObject item, int posInDocument, const QTextFormat& format) override;

private:
    // The root frame's geometry, in 1/64 of a pixel.
    struct Frame {
        std::int64_t top = 0;
        std::int64_t bottom = 0;
        std::int64_t left = 0;
        std::int64_t right = 0;
        std::int64_t contentsWidth = 0;
        bool operator==(const Frame&) const = default;
    };

    Frame frameNow() const;
    void layOutAnew();
    // Lays the block out (its lines placed from its own top) and returns its entry.
    ParagraphHeights::Entry layOutBlock(const QTextBlock& block);
    std::int64_t spaceAbove(const QTextBlock& block) const;
    // The block's top (below its margin) as the index has it, and the layout placed there.
    std::int64_t placeBlock(const QTextBlock& block, int index) const;
    double scaling() const;
    std::int64_t frameLength(qreal length) const;
    void drawBlock(QPainter* painter, const PaintContext& context, const QTextBlock& block, const QRectF& bounds,
                   const QRectF& clip) const;
    void reportSize(std::int64_t changedFrom);

    ParagraphHeights m_heights;
    Frame m_frame;
    bool m_hasWidth = false;
    int m_cursorWidth = 1;
    QSizeF m_reportedSize;
};
