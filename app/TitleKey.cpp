#include "app/TitleKey.h"

#include "platform/CaseFolding.h"
#include "platform/UnicodeScalar.h"

#include <QChar>

namespace {

// White space and line breaks as the trimming steps understand them.
bool isWhitespaceOrNewline(char32_t c)
{
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return c >= 0x80 ? QChar::category(c) == QChar::Separator_Space : c == 0x20;
    }
}

// Letters, marks, numbers, space separators and the tab stay; everything else becomes a blank.
bool isAllowed(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '\t';
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Separator_Space:
        return true;
    default:
        return false;
    }
}

// The index range of s without white space and line breaks at both ends.
std::pair<qsizetype, qsizetype> trimmedRange(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end) {
        qsizetype length = 1;
        if (!isWhitespaceOrNewline(UnicodeScalar::at(s, begin, &length)))
            break;
        begin += length;
    }
    while (end > begin) {
        qsizetype at = end - 1;
        if (at > begin && s.at(at).isLowSurrogate() && s.at(at - 1).isHighSurrogate())
            --at;
        qsizetype length = 1;
        if (!isWhitespaceOrNewline(UnicodeScalar::at(s, at, &length)))
            break;
        end = at;
    }
    return {begin, end};
}

} // namespace

QString normalizeTitle(const QString& title)
{
    // 1. Locale-independent full lower-case mapping (final sigma included); 2. trim.
    const QString lower = CaseFolding::lowerCased(title);
    const auto [begin, end] = trimmedRange(lower);

    // 3. Spell out umlauts and ß (composed or base letter + combining diaeresis), then
    // 4. turn every scalar outside letters, marks, numbers, space separators and tab into a
    // blank, and 5. collapse runs of plain blanks. The spelled-out letters are all allowed,
    // so doing the three steps in one pass gives the same result as doing them in turn.
    QString out;
    out.reserve(end - begin + 8);
    bool lastWasBlank = false;
    const auto put = [&](char32_t c) {
        if (c == U' ') {
            if (lastWasBlank)
                return;
            lastWasBlank = true;
        } else {
            lastWasBlank = false;
        }
        UnicodeScalar::append(out, c);
    };
    for (qsizetype i = begin; i < end;) {
        qsizetype length = 1;
        const char32_t c = UnicodeScalar::at(lower, i, &length);
        i += length;
        const bool diaeresisFollows = i < end && lower.at(i).unicode() == 0x0308;
        switch (c) {
        case U'ä':
            put(U'a');
            put(U'e');
            continue;
        case U'ö':
            put(U'o');
            put(U'e');
            continue;
        case U'ü':
            put(U'u');
            put(U'e');
            continue;
        case U'ß':
            put(U's');
            put(U's');
            continue;
        case U'a':
        case U'o':
        case U'u':
            if (diaeresisFollows) {
                put(c);
                put(U'e');
                ++i;
                continue;
            }
            break;
        default:
            break;
        }
        put(isAllowed(c) ? c : U' ');
    }

    // 6. Trim again.
    const auto [first, last] = trimmedRange(out);
    if (first == 0 && last == out.size())
        return out;
    return out.mid(first, last - first);
}
