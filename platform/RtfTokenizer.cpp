/*
 * Cuts RTF bytes into tokens with a single cursor that next, skipGroup and skipBinary all move.
 * Because of that, the reader can call skipGroup right after the token that starts a group to be
 * ignored. next looks at one byte at a time: braces and backslashes give their own tokens, a run
 * of ordinary 7-bit bytes becomes one text token, and any other byte becomes a token of its own.
 * Parameters are clamped and words cut so that no input reads past m_end.
 */
#include "platform/RtfTokenizer.h"

#include "platform/HexDigit.h"

#include <QtGlobal>

#include <algorithm>
#include <climits>

namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Where a run of plain text ends.
bool endsText(char c)
{
    // A tab stays inside text runs. Line ends and other control bytes end a run and come back as
    // nothing tokens. Each byte of 0x80 or more also ends a run, so the parser can decode it on
    // its own.
    return c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n' || uchar(c) >= 0x80 || (uchar(c) < 0x20 && c != '\t');
}

} // namespace

RtfTokenizer::Token RtfTokenizer::next()
{
    Token token;
    if (m_position >= m_end)
        return token;
    switch (*m_position) {
    case '{':
        ++m_position;
        token.kind = Token::Kind::groupStart;
        return token;
    case '}':
        ++m_position;
        token.kind = Token::Kind::groupEnd;
        return token;
    case '\\':
        ++m_position;
        return controlSequence();
    default:
        break;
    }
    const char* start = m_position;
    while (m_position < m_end && !endsText(*m_position))
        ++m_position;
    if (m_position > start) {
        token.kind = Token::Kind::text;
        token.text = QByteArrayView(start, m_position - start);
        return token;
    }
    // This is reached only when the run is empty, so the byte is a line end, another control byte
    // or a high byte. The cursor is still before the end here, because the check at the top passed
    // and the loop did not advance.
    const uchar c = uchar(*m_position++);
    token.kind = c >= 0x80 ? Token::Kind::highByte : Token::Kind::nothing;
    token.byte = c;
    return token;
}

RtfTokenizer::Token RtfTokenizer::controlSequence()
{
    Token token;
    token.kind = Token::Kind::nothing;
    if (m_position >= m_end)
        return token; // a backslash at the very end
    const char first = *m_position;
    if (!isLetter(first)) {
        ++m_position;
        if (first != '\'') {
            token.kind = Token::Kind::controlSymbol;
            token.symbol = first;
            return token;
        }
        // A \' takes exactly two hex digits: \'e9 gives the byte 0xE9. With fewer digits, only the
        // backslash and apostrophe are used up and a nothing token is returned.
        const int high = m_position < m_end ? hexDigitValue(m_position[0]) : -1;
        const int low = m_position + 1 < m_end ? hexDigitValue(m_position[1]) : -1;
        if (high < 0 || low < 0)
            return token; // the digits stay text
        m_position += 2;
        token.kind = Token::Kind::hexByte;
        token.byte = uchar(high * 16 + low);
        return token;
    }
    const char* start = m_position;
    while (m_position < m_end && isLetter(*m_position))
        ++m_position;
    token.kind = Token::Kind::controlWord;
    // The word is cut to 32 letters, but all its letters are consumed, so the letters after the
    // cut are never read as text.
    token.word = std::string_view(start, std::min<qsizetype>(m_position - start, 32));
    bool negative = false;
    // A minus counts only before a digit. Digits clamp at INT_MAX, so the negation still fits an
    // int. Example "\fs24 ": word fs, parameter 24, with the delimiting space eaten. "\b" has no
    // parameter, while "\b0" has parameter 0.
    if (m_position + 1 < m_end && *m_position == '-' && isDigit(m_position[1])) {
        negative = true;
        ++m_position;
    }
    qint64 value = 0;
    while (m_position < m_end && isDigit(*m_position)) {
        token.hasParameter = true;
        value = std::min<qint64>(value * 10 + (*m_position - '0'), INT_MAX);
        ++m_position;
    }
    if (m_position < m_end && *m_position == ' ')
        ++m_position;
    token.parameter = int(negative ? -value : value);
    return token;
}

bool RtfTokenizer::skipGroup()
{
    // Depth starts at 1 because the group's opening brace is already consumed.
    int depth = 1;
    while (m_position < m_end) {
        const char c = *m_position++;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0)
                return true;
        } else if (c == '\\' && m_position < m_end) {
            // A control symbol is skipped together with its character, so \{ and \} never change
            // the depth.
            if (!isLetter(*m_position)) {
                ++m_position;
                continue;
            }
            const char* start = m_position;
            while (m_position < m_end && isLetter(*m_position))
                ++m_position;
            // Words are parsed only to find \bin, whose raw data may hold braces and must be
            // jumped over whole. No minus is read here, so \bin-5 skips nothing.
            const bool isBin = std::string_view(start, m_position - start) == "bin";
            qint64 value = 0;
            while (m_position < m_end && isDigit(*m_position)) {
                value = std::min<qint64>(value * 10 + (*m_position - '0'), INT_MAX);
                ++m_position;
            }
            if (m_position < m_end && *m_position == ' ')
                ++m_position;
            if (isBin)
                skipBinary(value);
        }
    }
    return false;
}

void RtfTokenizer::skipBinary(qint64 count)
{
    // A negative count skips nothing, and a count past the end stops at the end.
    m_position += std::min<qint64>(std::max<qint64>(count, 0), m_end - m_position);
}
