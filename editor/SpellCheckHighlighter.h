#pragma once

#include <QObject>
#include <QPointer>
#include <QTextDocument>

class QTextBlock;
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
    void rehighlight();
    // While held, the paragraphs that change are noted and keep their marks; markHeld() marks
    // them and ends the hold. Marking relays a paragraph out, which the owner may want to do
    // after the change is on screen.
    void hold();
    void markHeld();

    // The misspelt words of one paragraph's text: positions and lengths in the paragraph.
    QList<QPair<int, int>> misspeltRanges(const QString& paragraph) const;

private:
    void contentsChanged(int position, int removed, int added);
    void markBlocks(int position, int end);
    void markBlock(const QTextBlock& block);
    bool setMarks(const QTextBlock& block);

    QPointer<QTextDocument> m_document;
    SpellChecker* m_checker = nullptr;
    QMetaObject::Connection m_connection;
    bool m_enabled = true;
    int m_marking = 0;
    bool m_held = false;
    // The span of the changes while held (document positions); none when m_heldFrom < 0.
    int m_heldFrom = -1;
    int m_heldTo = -1;
};
