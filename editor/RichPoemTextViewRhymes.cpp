// The word the poem editor offers for a rhyme search.
#include "editor/RichPoemTextView.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// Each UTF-16 surrogate half counts as a non-letter, so a character outside the Basic Multilingual
// Plane ends a word. Combining marks count as letters, so a letter followed by its accent mark
// stays one word.
bool isLetterUnit(QChar unit)
{
    if (unit.isSurrogate())
        return false;
    return unit.isLetter() || unit.isMark();
}

} // namespace

// Skips trailing non-letters, then walks back over the letter run before them. Example: "Sonne,
// Mond!" ends at "d", starts at "M", and gives "Mond". Text with no letter at all gives nullopt.
std::optional<QString> RichPoemTextView::rhymeSearchWord(const QString& text)
{
    // Scan back from the end for the last run of letters.
    int end = int(text.size());
    while (end > 0 && !isLetterUnit(text.at(end - 1)))
        --end;
    if (end == 0)
        return std::nullopt;
    int start = end;
    while (start > 0 && isLetterUnit(text.at(start - 1)))
        --start;
    return text.mid(start, end - start);
}

std::optional<RichPoemTextView::WordRange> RichPoemTextView::rangeOfWord(const QString& text, int index)
{
    const int length = int(text.size());
    if (length == 0)
        return std::nullopt;
    int i = std::clamp(index, 0, length - 1);
    // When the index falls on a non-letter, one step back lets a caret placed just after a word
    // still find it. Example: in "Herz ist" index 4 (the space) moves to 3 and gives {0, 4}.
    if (i > 0 && !isLetterUnit(text.at(i)))
        --i;
    if (!isLetterUnit(text.at(i)))
        return std::nullopt;
    int start = i;
    while (start > 0 && isLetterUnit(text.at(start - 1)))
        --start;
    int end = i + 1;
    while (end < length && isLetterUnit(text.at(end)))
        ++end;
    return WordRange{start, end - start};
}

std::optional<QString> RichPoemTextView::currentWordForRhymeSearch()
{
    RichPoemTextView* view = editorTextView();
    if (!view)
        return std::nullopt;
    const QString text = view->document()->toRawText();
    const QTextCursor selection = view->textCursor();
    // A selection with letters in it wins; a selection without letters falls back to the word at
    // the caret.
    if (selection.hasSelection()) {
        const QString selected = text.mid(selection.selectionStart(), selection.selectionEnd() - selection.selectionStart());
        if (std::optional<QString> word = rhymeSearchWord(selected))
            return word;
    }
    if (text.isEmpty())
        return std::nullopt;
    // The caret may sit at the text's end, one past its last character, so the index is clamped to
    // the last one.
    const int index = std::min(selection.selectionStart(), int(text.size()) - 1);
    const std::optional<WordRange> range = rangeOfWord(text, index);
    if (!range)
        return std::nullopt;
    return rhymeSearchWord(text.mid(range->location, range->length));
}
