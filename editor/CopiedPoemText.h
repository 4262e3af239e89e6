#pragma once

#include <QMimeData>
#include <QTextDocumentFragment>

// What an editor or the reading view puts on the clipboard (or in a drag): the copied stretch
// of the poem as it is stored, with HTML and plain text for other programs. Pasted into an
// editor of this program, the stretch itself is taken, its pictures with their bytes. Each
// copy is its own object, so a later copy elsewhere (the X11 selection follows every
// selection) never changes what an earlier one pastes.
class CopiedPoemText : public QMimeData {
    Q_OBJECT
public:
    explicit CopiedPoemText(const QTextDocumentFragment& fragment);

    const QTextDocumentFragment& fragment() const { return m_fragment; }
    // How many paragraphs the stretch spans.
    int paragraphCount() const { return m_paragraphs; }
    // The copied stretch when `data` was copied in this program; nullptr otherwise.
    static const CopiedPoemText* of(const QMimeData* data);

private:
    QTextDocumentFragment m_fragment;
    int m_paragraphs = 1;
};
