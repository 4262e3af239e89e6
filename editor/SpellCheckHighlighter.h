#pragma once

#include <QObject>
#include <QPointer>
#include <QTextDocument>

class QTextBlock;
class QTimer;
class SpellChecker;

// Marks misspelt words of a document with a wavy red underline. The marks live in the blocks'
// layouts (additional formats), never in the document's character formats, so they never
// reach the stored text. Unlike QSyntaxHighlighter it tells its owner when the document's
// change notifications come from its own marking (isMarking()), so that marking is never
// taken for an edit.
class SpellCheckHighlighter : public QObject {
    Q_OBJECT

public:
    explicit SpellCheckHighlighter(QObject* parent = nullptr);

    // Follows `document` (none: stops). Marks the whole document now when enabled.
    void setDocument(QTextDocument* document);
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    void setChecker(SpellChecker* checker);
    SpellChecker* checker() const { return m_checker; }

    // True while the highlighter is changing the document's layout formats.
    bool isMarking() const { return m_marking > 0; }
    // Marks the whole document anew (takes the marks away when disabled). A document of more
    // than stepwiseCharacters is marked in steps, the first one now and the others on the
    // following turns of the event loop, each of at least one paragraph and at most about
    // stepMilliseconds and stepCharacters (the marked paragraphs are laid out again, which
    // costs by their length, after the clock has stopped).
    void rehighlight();
    static constexpr int stepwiseCharacters = 50000;
    static constexpr int stepMilliseconds = 20;
    static constexpr int stepCharacters = 20000;
    // Paragraphs of a long document still wait for their step.
    bool isMarkingInSteps() const { return m_nextStep >= 0; }
    // While held, the paragraphs that change are noted and keep their marks; markHeld() marks
    // them and ends the hold. Marking relays a paragraph out, which the owner may want to do
    // after the change is on screen. A change inside a paragraph of at least
    // incrementalCharacters is marked at once all the same: only the words around it are
    // checked again, before the paragraph is laid out for the change.
    void hold();
    void markHeld();
    static constexpr int incrementalCharacters = 2000;

    // Sets the marks of the paragraphs from `from` to `to` without laying them out again: for an
    // owner that lays them out next.
    void setMarksQuietly(int from, int to);

    // The misspelt words of one paragraph's text: positions and lengths in the paragraph.
    QList<QPair<int, int>> misspeltRanges(const QString& paragraph) const;

private:
    void contentsChanged(int position, int removed, int added);
    void markBlocks(int position, int end);
    void markBlock(const QTextBlock& block);
    bool setMarks(const QTextBlock& block);
    bool markAroundChange(int position, int removed, int added);
    void markStep();

    QPointer<QTextDocument> m_document;
    // The document marks were last set in: one never marked has none to take away.
    QPointer<QTextDocument> m_markedDocument;
    // Where the next step of a long document starts (it follows the edits); -1 when none.
    int m_nextStep = -1;
    QTimer* m_stepTimer = nullptr;
    SpellChecker* m_checker = nullptr;
    QMetaObject::Connection m_connection;
    bool m_enabled = true;
    int m_marking = 0;
    bool m_held = false;
    // The span of the changes while held (document positions); none when m_heldFrom < 0.
    int m_heldFrom = -1;
    int m_heldTo = -1;
};
