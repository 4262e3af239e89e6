#pragma once

#include <QObject>
#include <QPointer>
#include <QTextDocument>

class QTextBlock;
class QTimer;
class SpellChecker;

// Finds the misspelt words of a document and keeps them per paragraph (marks()), for the view
// to paint under them as a wavy red line. The marks are neither character formats nor layout
// formats: they never reach the stored text, and setting them lays nothing out again (in a long
// paragraph, formats would split its text into many runs to shape on every key). Each change
// of a paragraph's marks is told by marksChanged().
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

    // Marks the whole document anew (takes the marks away when disabled). A document of more
    // than stepwiseCharacters is marked in steps, the first one now and the others on the
    // following turns of the event loop, each of at least one paragraph and at most about
    // stepMilliseconds and stepCharacters.
    void rehighlight();
    static constexpr int stepwiseCharacters = 50000;
    static constexpr int stepMilliseconds = 20;
    static constexpr int stepCharacters = 20000;
    // Paragraphs of a long document still wait for their step.
    bool isMarkingInSteps() const { return m_nextStep >= 0; }
    // While held, the paragraphs that change are noted and keep their marks; markHeld() marks
    // them and ends the hold: checking a paragraph's words costs by its length, which the
    // owner may want to spend after the change is on screen. A change inside a paragraph of at
    // least incrementalCharacters is marked at once all the same: only the words around it are
    // checked again.
    void hold();
    void markHeld();
    static constexpr int incrementalCharacters = 2000;

    // The misspelt words of one paragraph's text: positions and lengths in the paragraph.
    QList<QPair<int, int>> misspeltRanges(const QString& paragraph) const;
    // The marks of a paragraph as last set (positions and lengths in it); none when it was never
    // marked. While a change is held they are those of its text before the change.
    static QList<QPair<int, int>> marks(const QTextBlock& block);

signals:
    // The marks of the paragraphs in the span (document positions) changed.
    void marksChanged(int position, int length);

private:
    void contentsChanged(int position, int removed, int added);
    void markBlocks(int position, int end);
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
    bool m_held = false;
    // The span of the changes while held (document positions); none when m_heldFrom < 0.
    int m_heldFrom = -1;
    int m_heldTo = -1;
};
