#include "editor/SnapshotStretch.h"

#include <QTextCursor>
#include <QTextDocument>

#include <vector>

bool SnapshotStretch::fits(const RichTextSnapshot& snapshot, const Range& range)
{
    const RichTextSnapshot::Blocks& blocks = snapshot.blocks();
    if (range.firstBlock < 0 || range.lastBlock >= blocks.size() || range.firstBlock > range.lastBlock
        || range.start < range.firstPosition || range.end < range.start)
        return false;
    // A paragraph of a list has the list's object in its format; a table or a frame ends its
    // paragraphs with a frame's mark.
    const QList<QTextFormat>& formats = snapshot.formats();
    std::vector<char> ofObject(formats.size());
    for (qsizetype i = 0; i < formats.size(); ++i)
        ofObject[i] = formats.at(i).hasProperty(QTextFormat::ObjectIndex);
    for (int i = range.firstBlock; i <= range.lastBlock; ++i) {
        const RichTextSnapshot::Block& block = blocks.at(i);
        if (block.separator != QChar::ParagraphSeparator
            || (block.blockFormatIndex >= 0 && block.blockFormatIndex < qsizetype(ofObject.size())
                && ofObject[block.blockFormatIndex]))
            return false;
    }
    return true;
}

std::optional<QTextDocumentFragment> SnapshotStretch::fragment(const RichTextSnapshot& snapshot, const Range& range,
                                                               const std::function<bool()>& cancelled)
{
    QTextDocument made;
    made.setUndoRedoEnabled(false);
    QTextCursor cursor(&made);
    // The first paragraph of a document has its formats copied with a stretch that starts at
    // its start, another has not: one that is not the first stays so here behind an empty one.
    const int offset = range.firstBlock > 0 ? 1 : 0;
    const RichTextSnapshot::Blocks& blocks = snapshot.blocks();
    for (int i = range.firstBlock; i <= range.lastBlock; ++i) {
        if (cancelled && (i - range.firstBlock) % 1024 == 1023 && cancelled())
            return std::nullopt;
        const RichTextSnapshot::Block& block = blocks.at(i);
        const QTextBlockFormat blockFormat = snapshot.format(block.blockFormatIndex).toBlockFormat();
        const QTextCharFormat charFormat = snapshot.format(block.charFormatIndex).toCharFormat();
        if (i == range.firstBlock && offset == 0) {
            cursor.setBlockFormat(blockFormat);
            cursor.setBlockCharFormat(charFormat);
        } else {
            cursor.insertBlock(blockFormat, charFormat);
        }
        qsizetype at = 0;
        for (const RichTextSnapshot::Run& run : block.runs) {
            cursor.insertText(block.text.mid(at, run.length), snapshot.format(run.formatIndex).toCharFormat());
            at += run.length;
        }
    }
    QTextCursor stretch(&made);
    stretch.setPosition(range.start - range.firstPosition + offset);
    stretch.setPosition(range.end - range.firstPosition + offset, QTextCursor::KeepAnchor);
    return stretch.selection();
}
