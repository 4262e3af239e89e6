#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QTextFormat>

class QTextDocument;

// A copy of a document's text and formats, as plain values that any thread may read while the
// document goes on changing: its paragraphs with their text, the runs of their formats and the
// formats by their index in the document (pictures keep their file bytes in their formats). The
// paragraphs are shared with earlier copies, so that a copy costs little, and a change of the
// document is taken in by reading again only the paragraphs it touched (update()). They are kept
// in chunks, each shared on its own: a change to a copy of a long text copies only the chunks it
// touches, not a list as long as the text.
class RichTextSnapshot {
public:
    struct Run {
        int formatIndex = -1;
        int length = 0;
    };
    struct Block {
        QString text;    // without the character that ends the paragraph
        QChar separator; // that character: a paragraph separator, or a frame's mark
        int blockFormatIndex = -1;
        int charFormatIndex = -1;
        QList<Run> runs; // the fragments of the text, in order
    };
    // The paragraphs in order.
    class Blocks {
    public:
        qsizetype size() const { return m_size; }
        bool isEmpty() const { return m_size == 0; }
        const Block& at(qsizetype index) const;

    private:
        friend class RichTextSnapshot;
        void append(Block block);
        // Puts `blocks` in place of the `count` paragraphs from `from`.
        void replace(qsizetype from, qsizetype count, QList<Block> blocks);
        qsizetype chunkOf(qsizetype index) const;

        QList<QList<Block>> m_chunks;
        QList<qsizetype> m_starts; // the index of each chunk's first paragraph
        qsizetype m_size = 0;
    };

    // The whole document now.
    static RichTextSnapshot of(const QTextDocument& document);
    // Takes in a change of `document` as its contentsChange() reports it (position and the
    // characters removed and added). Reads the whole document again when the change does not
    // fit what the snapshot holds.
    void update(const QTextDocument& document, int position, int charsRemoved, int charsAdded);
    // Whether the snapshot holds as many paragraphs and characters as `document`.
    bool matches(const QTextDocument& document) const;

    bool isNull() const { return m_blocks.isEmpty(); }
    const Blocks& blocks() const { return m_blocks; }
    const QList<QTextFormat>& formats() const { return m_formats; }
    QTextFormat format(int index) const { return index >= 0 && index < m_formats.size() ? m_formats.at(index) : QTextFormat(); }
    QFont defaultFont() const { return m_defaultFont; }
    // Characters of the document, the separator that ends it included (QTextDocument::characterCount()).
    int characterCount() const { return m_characterCount; }
    // The text as a poem stores it: paragraph separators become line feeds, every other character
    // stays (as QTextDocument::toRawText() with its paragraph separators replaced).
    QString plainText() const;

private:
    void takeDocumentValues(const QTextDocument& document);

    Blocks m_blocks;
    QList<QTextFormat> m_formats;
    QFont m_defaultFont;
    int m_characterCount = 0;
};
