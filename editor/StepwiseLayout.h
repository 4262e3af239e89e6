#pragma once

#include "editor/PoemTextLayout.h"

#include <QObject>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>

class QTimer;

// The layout of a long text shown in a view, in steps of a bounded time on the event loop.
//
// The editor's document layout (PoemTextLayout) lays a long text out at once only at its start:
// the paragraphs after it keep no lines until they are marked dirty. This object lays out the
// rest in steps of about stepMilliseconds, each a part marked dirty (at least one paragraph). A
// new width lays the text out again in the same way. A text of at most stepwiseCharacters is
// laid out at once by the document's layout.
//
// It also keeps the shapes of the text of long paragraphs between their changes.
class StepwiseLayout : public QObject {
    Q_OBJECT

public:
    static constexpr int stepwiseCharacters = PoemTextLayout::laidOutAtOnceCharacters;
    static constexpr int stepMilliseconds = 25;
    // Paragraphs at least this long keep the shapes of their text.
    static constexpr int keptShapesCharacters = 2000;

    explicit StepwiseLayout(QObject* parent = nullptr);

    // Follows a document about to be shown, before its view takes it: the steps follow its
    // layout's reports, and those of the document followed before are dropped.
    void follow(QTextDocument* document);
    QTextDocument* document() const { return m_document; }

    // The document is long enough to be laid out in steps.
    bool isStepwise() const;
    // The height of the document laid out so far, as its layout last reported it.
    double laidOutHeight() const { return m_laidOutHeight; }
    // The whole text is laid out for the width it has, and no step is waiting.
    bool isLaidOut() const;
    // Steps are waiting to lay out the rest of the text.
    bool isStepping() const;
    // Lays the paragraphs out from the end of the laid-out part up to `position`, at once.
    void layOutUpTo(int position);
    // A part of the text is being marked dirty to be laid out: the document reports it as a
    // change of its contents, which is none.
    bool isMarkingDirty() const { return m_markingDirty; }

    // Qt shapes a paragraph's text anew whenever it is laid out and, once laid out, drops the
    // shapes; drawing its lines and placing the caret in it then shape the text around them
    // again. In a long paragraph that is a good part of what a key costs, so the paragraphs from
    // `from` to `to` that are at least keptShapesCharacters long keep their shapes until their
    // next change.
    void keepShapesOfLongParagraphs(int from, int to);

signals:
    // A step changed the height laid out so far (long texts only).
    void laidOutHeightChanged();

private:
    void schedule();
    void step();
    void layOut(int from, int to);
    QTextBlock firstBlockNotLaidOut() const;

    QPointer<QTextDocument> m_document;
    QMetaObject::Connection m_updateConnection;
    QMetaObject::Connection m_sizeConnection;
    QTimer* m_timer = nullptr;
    double m_laidOutHeight = 0;
    // Where the laid-out part ended after the last step, and how many characters the next step
    // takes (adjusted to the time the steps take).
    int m_frontier = 0;
    int m_stepCharacters = 4000;
    bool m_markingDirty = false;
};
