#include "editor/StepwiseLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>

StepwiseLayout::StepwiseLayout(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &StepwiseLayout::step);
}

void StepwiseLayout::follow(QTextDocument* document)
{
    disconnect(m_updateConnection);
    disconnect(m_sizeConnection);
    m_document = document;
    m_laidOutHeight = 0;
    m_frontier = 0;
    m_timer->stop();
    if (!document)
        return;
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    m_updateConnection = connect(layout, &QAbstractTextDocumentLayout::update, this, &StepwiseLayout::schedule);
    m_sizeConnection = connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this, [this](const QSizeF& size) {
        if (size.height() == m_laidOutHeight)
            return;
        m_laidOutHeight = size.height();
        if (isStepwise())
            emit laidOutHeightChanged();
    });
    keepShapesOfLongParagraphs(0, document->characterCount());
}

bool StepwiseLayout::isStepwise() const
{
    return m_document && m_document->characterCount() > stepwiseCharacters;
}

bool StepwiseLayout::isLaidOut() const
{
    if (!m_document)
        return false;
    // The layout goes through the blocks in their order, and every block laid out has a line,
    // an empty one too.
    const QTextBlock last = m_document->lastBlock();
    return last.isValid() && last.layout()->lineCount() > 0 && !m_timer->isActive();
}

bool StepwiseLayout::isStepping() const
{
    return m_timer->isActive();
}

void StepwiseLayout::schedule()
{
    if (m_timer->isActive() || !isStepwise())
        return;
    const QTextBlock last = m_document->lastBlock();
    if (m_frontier < last.position() || last.layout()->lineCount() == 0)
        m_timer->start();
}

QTextBlock StepwiseLayout::firstBlockNotLaidOut() const
{
    QTextBlock block = m_document->findBlock(std::clamp(m_frontier, 0, m_document->characterCount() - 1));
    // Laid out anew (another width), the text is searched from its start.
    if (block.previous().isValid() && block.previous().layout()->lineCount() == 0)
        block = m_document->begin();
    while (block.isValid() && block.layout()->lineCount() > 0)
        block = block.next();
    return block;
}

void StepwiseLayout::step()
{
    if (!m_document)
        return;
    QTextBlock block = firstBlockNotLaidOut();
    if (!block.isValid()) {
        m_frontier = m_document->characterCount();
        return;
    }
    const int from = block.position();
    int to = from;
    while (block.isValid() && block.layout()->lineCount() == 0 && (to == from || to - from < m_stepCharacters)) {
        to = block.position() + block.length();
        block = block.next();
    }
    QElapsedTimer clock;
    clock.start();
    layOut(from, to);
    // The next step takes as many characters as this step's pace fits into the step's time.
    const double nanoseconds = std::max<double>(clock.nsecsElapsed(), 1e5);
    m_stepCharacters = std::clamp(int((to - from) * stepMilliseconds * 1e6 / nanoseconds), 500, 200000);
    m_frontier = to;
    m_timer->start();
}

void StepwiseLayout::layOutUpTo(int position)
{
    if (!m_document || !m_timer->isActive())
        return;
    const QTextBlock first = firstBlockNotLaidOut();
    const QTextBlock last = m_document->findBlock(position);
    if (!first.isValid() || !last.isValid() || first.position() > position)
        return;
    // At once, up to the caret, perhaps most of the text: its spelling marks follow in their
    // own steps.
    const int to = last.position() + last.length();
    layOut(first.position(), to);
    m_frontier = to;
}

void StepwiseLayout::layOut(int from, int to)
{
    m_markingDirty = true;
    // Up to the last paragraph's separator, so that the paragraph after the part is not laid
    // out with it; the document's layout reports the size the part gives the text.
    m_document->markContentsDirty(from, to - from - 1);
    m_markingDirty = false;
}

void StepwiseLayout::keepShapesOfLongParagraphs(int from, int to)
{
    if (!m_document)
        return;
    for (QTextBlock block = m_document->findBlock(from); block.isValid() && block.position() <= to; block = block.next()) {
        if (block.length() >= keptShapesCharacters && !block.layout()->cacheEnabled())
            block.layout()->setCacheEnabled(true);
    }
}
