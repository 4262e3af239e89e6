// Find and replace of the poem editor.
#include "editor/RichPoemTextView.h"
#include "editor/TextMatcher.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

QString trimmedTerm(const QString& term)
{
    return term.trimmed();
}

// The document's text with one unit per position (paragraph breaks, pictures and all).
QString documentText(const QTextDocument& document)
{
    return document.toRawText();
}

void replaceRange(QTextCursor& cursor, int start, int length, const QString& replacement, const QTextCharFormat& format)
{
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    cursor.insertText(replacement, format);
}

// A match's own format completed for the text replacing it: `fallback` gives the family and
// the size where the match names none.
QTextCharFormat completedFormat(QTextCharFormat format, const QTextCharFormat& fallback)
{
    // Only the family and the size are added: weight, slant and the rest stay the match's own.
    if (!format.hasProperty(QTextFormat::FontFamilies) && !format.hasProperty(QTextFormat::FontFamily))
        format.setProperty(QTextFormat::FontFamilies, fallback.property(QTextFormat::FontFamilies));
    if (!format.hasProperty(QTextFormat::FontPointSize) && !format.hasProperty(QTextFormat::FontPixelSize))
        format.setFontPointSize(fallback.fontPointSize());
    return format;
}

// The format for text replacing the match at `start`, read with `cursor` (which it moves).
QTextCharFormat replacementFormat(int start, QTextCursor& cursor, const QTextEdit& view, const QTextCharFormat& fallback)
{
    const int length = view.document()->characterCount() - 1;
    if (length <= 0)
        return view.currentCharFormat();
    cursor.setPosition(std::clamp(start, 0, length - 1) + 1);
    return completedFormat(cursor.charFormat(), fallback);
}

} // namespace

QTextCharFormat RichPoemTextView::replacementAttributes(int rangeStart, const QTextEdit& view)
{
    QTextCursor cursor(view.document());
    return replacementFormat(rangeStart, cursor, view, defaultTypingAttributes());
}

bool RichPoemTextView::find(const QString& term, bool backwards)
{
    RichPoemTextView* view = editorTextView();
    if (!view)
        return false;
    const TextMatcher matcher(trimmedTerm(term));
    if (matcher.isEmpty())
        return false;
    const QString text = documentText(*view->document());
    if (text.isEmpty())
        return false;
    const QTextCursor selection = view->textCursor();
    const int length = int(text.size());
    std::optional<TextMatcher::Range> match;
    if (!backwards) {
        match = matcher.find(text, std::min(length, selection.selectionEnd()));
        if (!match) // wrap: the whole text, so a match around the caret is found too
            match = matcher.find(text, 0);
    } else {
        match = matcher.find(text, std::min(length, selection.selectionStart()), true);
        if (!match)
            match = matcher.find(text, length, true);
    }
    if (!match)
        return false;
    QTextCursor cursor(view->document());
    cursor.setPosition(match->location);
    cursor.setPosition(match->location + match->length, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
    return true;
}

bool RichPoemTextView::replaceCurrent(const QString& term, const QString& replacement)
{
    RichPoemTextView* view = editorTextView();
    if (!view)
        return false;
    const TextMatcher matcher(trimmedTerm(term));
    if (matcher.isEmpty())
        return false;
    QTextCursor cursor = view->textCursor();
    bool isMatch = false;
    if (cursor.hasSelection()) {
        const QString selected =
            documentText(*view->document()).mid(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
        const QList<TextMatcher::Range> hits = matcher.matches(selected);
        isMatch = hits.size() == 1 && hits.first().location == 0 && hits.first().length == selected.size();
    }
    if (!isMatch) {
        if (!find(term, false))
            return false;
        cursor = view->textCursor();
    }
    const int start = cursor.selectionStart();
    const int length = cursor.selectionEnd() - start;
    const QTextCharFormat format = replacementAttributes(start, *view);
    cursor.beginEditBlock();
    replaceRange(cursor, start, length, replacement, format);
    cursor.endEditBlock();
    view->setTextCursor(cursor);
    return true;
}

int RichPoemTextView::replaceAll(const QString& term, const QString& replacement)
{
    RichPoemTextView* view = editorTextView();
    if (!view || view->isReadOnly())
        return 0;
    const TextMatcher matcher(trimmedTerm(term));
    if (matcher.isEmpty())
        return 0;
    const QList<TextMatcher::Range> hits = matcher.matches(documentText(*view->document()));
    if (hits.isEmpty())
        return 0;
    // One edit block: one undo step restores the whole text, one redo brings the replacements
    // back, and the view writes back once.
    // The editor font is looked up once, not once per match.
    const QTextCharFormat fallback = defaultTypingAttributes();
    QTextCursor cursor(view->document());
    cursor.beginEditBlock();
    // From the last match to the first, so that the ranges recorded before still hold
    // whatever the document makes of the replacement (a CR LF becomes one paragraph break).
    // Matches in a row mostly share their format: it is completed once per run of them.
    const int length = view->document()->characterCount() - 1;
    QTextCharFormat matchFormat;
    QTextCharFormat format;
    bool haveFormat = false;
    for (auto hit = hits.crbegin(); hit != hits.crend(); ++hit) {
        cursor.setPosition(std::clamp(hit->location, 0, length - 1) + 1);
        const QTextCharFormat own = cursor.charFormat();
        if (!haveFormat || own != matchFormat) {
            matchFormat = own;
            format = completedFormat(own, fallback);
            haveFormat = true;
        }
        replaceRange(cursor, hit->location, hit->length, replacement, format);
    }
    cursor.endEditBlock();
    return int(hits.size());
}
