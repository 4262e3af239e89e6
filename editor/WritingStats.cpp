#include "editor/WritingStats.h"

#include <QChar>
#include <QStringList>

bool WritingStats::isLineBreak(char32_t c)
{
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool WritingStats::isWhiteSpaceOrLineBreak(char32_t c)
{
    if (c < 0x80)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    return c == 0x09 || isLineBreak(c) || QChar::category(c) == QChar::Separator_Space;
}

QString WritingStats::trimmed(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Every character of these classes lies in the basic plane.
    while (start < end && isWhiteSpaceOrLineBreak(text.at(start).unicode()))
        ++start;
    while (end > start && isWhiteSpaceOrLineBreak(text.at(end - 1).unicode()))
        --end;
    return text.mid(start, end - start);
}

int WritingStats::countLines(const QString& text)
{
    int count = 0;
    bool pieceHasContent = false;
    for (const QChar c : text) {
        if (isLineBreak(c.unicode())) {
            count += pieceHasContent ? 1 : 0;
            pieceHasContent = false;
        } else if (!isWhiteSpaceOrLineBreak(c.unicode())) {
            pieceHasContent = true;
        }
    }
    return count + (pieceHasContent ? 1 : 0);
}

WritingStats::WritingStats(const QString& text)
{
    const QString t = trimmed(text);
    lines = countLines(t);
    bool inWord = false;
    for (const char32_t c : t.toUcs4()) {
        const bool wordChar = c < 0x80 ? ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9')
                                       : QChar::isLetter(c) || QChar::isMark(c) || QChar::isNumber(c);
        if (wordChar && !inWord)
            ++words;
        inWord = wordChar;
        if (!isWhiteSpaceOrLineBreak(c))
            ++characters;
    }
    stanzas = countStanzas(t);
}

int WritingStats::countStanzas(const QString& text)
{
    if (text.isEmpty())
        return 0;
    int count = 0;
    const QStringList blocks = text.split(QStringLiteral("\n\n"));
    for (const QString& block : blocks) {
        if (countLines(trimmed(block)) >= 2)
            ++count;
    }
    return count;
}
