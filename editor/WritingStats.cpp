/*
 * Counts the words, characters, non-blank lines and stanzas of a text in one pass over its trimmed
 * form, and supplies the white-space, line-break and trimming tests those counts use. ASCII is
 * classified inline, and other characters go through QChar lookups after a surrogate pair is
 * joined into one scalar.
 */
#include "editor/WritingStats.h"

#include <QChar>
#include <QStringView>

namespace {

bool isWordCharacter(char32_t c)
{
    // ORing with 0x20 maps 'A' to 'Z' onto 'a' to 'z', so one range test covers both cases.
    if (c < 0x80)
        return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9');
    return QChar::isLetter(c) || QChar::isMark(c) || QChar::isNumber(c);
}

QStringView trimmedView(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Every character of these classes lies in the basic plane.
    while (start < end && WritingStats::isWhiteSpaceOrLineBreak(text.at(start).unicode()))
        ++start;
    while (end > start && WritingStats::isWhiteSpaceOrLineBreak(text.at(end - 1).unicode()))
        --end;
    return text.mid(start, end - start);
}

} // namespace

bool WritingStats::isLineBreak(char32_t c)
{
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool WritingStats::isWhiteSpaceOrLineBreak(char32_t c)
{
    // ASCII white space is the space and U+0009 to U+000D, which includes the ASCII line breaks.
    if (c < 0x80)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    return isLineBreak(c) || QChar::category(c) == QChar::Separator_Space;
}

QString WritingStats::trimmed(const QString& text)
{
    return trimmedView(text).toString();
}

bool WritingStats::isBlank(QStringView text)
{
    return trimmedView(text).isEmpty();
}

WritingStats::WritingStats(const QString& text)
{
    // One pass over the trimmed text for all four counts (the pane counts on every key). Lines
    // are the pieces between line breaks with content; stanzas are the pieces between "\n\n"
    // (taken from left to right) holding at least two such lines.
    const QStringView t = trimmedView(text);
    const qsizetype n = t.size();
    bool inWord = false;
    bool lineHasContent = false;
    int stanzaLines = 0;
    const auto endLine = [&] {
        if (lineHasContent) {
            ++lines;
            ++stanzaLines;
        }
        lineHasContent = false;
    };
    const auto endStanza = [&] {
        endLine();
        if (stanzaLines >= 2)
            ++stanzas;
        stanzaLines = 0;
    };
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = t.at(i).unicode();
        if (c < 0x80) {
            // ASCII: no table lookups.
            const bool word = ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9');
            if (word && !inWord)
                ++words;
            inWord = word;
            // Two line feeds in a row close a stanza and are consumed together. For example,
            // "a\nb\n\nc" gives 3 lines and 1 stanza, because the last piece holds only one line.
            if (c == '\n' && i + 1 < n && t.at(i + 1) == u'\n') {
                endStanza();
                ++i;
            } else if (c >= 0x0A && c <= 0x0D) {
                endLine();
            } else if (c != 0x20 && c != 0x09) {
                lineHasContent = true;
                ++characters;
            }
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && t.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(t.at(i), t.at(i + 1));
            ++i;
        }
        const bool wordCharacter = isWordCharacter(c);
        if (wordCharacter && !inWord)
            ++words;
        inWord = wordCharacter;
        if (isLineBreak(c)) {
            endLine();
        } else if (!isWhiteSpaceOrLineBreak(c)) {
            lineHasContent = true;
            ++characters;
        }
    }
    // The piece after the last "\n\n" is closed here. An empty trimmed text skips this and counts
    // nothing.
    if (n > 0)
        endStanza();
}
