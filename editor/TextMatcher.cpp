#include "editor/TextMatcher.h"

#include "platform/CaseFolding.h"

#include <QChar>
#include <QHash>

namespace {

// The full case folding of one character with its diacritics removed ("ß" gives "ss").
QString foldCharacter(char32_t c)
{
    return CaseFolding::foldedIgnoringDiacritics(QString::fromUcs4(&c, 1));
}

} // namespace

TextMatcher::Folded TextMatcher::fold(const QString& text)
{
    Folded folded;
    // Room for the few characters that fold to more than one unit ("ß" to "ss"), so that
    // the long text is not copied again as it grows.
    const qsizetype room = text.size() + text.size() / 8 + 8;
    folded.text.reserve(room);
    folded.origin.reserve(size_t(room));
    folded.startsChar.reserve(size_t(room));
    // Folding goes through normalisation, so each character beyond ASCII is folded once per
    // text: a poem repeats its few accented letters many times.
    QHash<char32_t, QString> pieces;
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text.at(i).unicode();
        int width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            width = 2;
        }
        if (c < 0x80) { // the common case: no normalisation, no temporary string
            folded.text.append(QChar(char16_t(c >= 'A' && c <= 'Z' ? c + 32 : c)));
            folded.origin.push_back(int(i));
            folded.startsChar.push_back(true);
            ++i;
            continue;
        }
        auto known = pieces.constFind(c);
        if (known == pieces.constEnd())
            known = pieces.insert(c, foldCharacter(c));
        const QString& piece = *known;
        for (qsizetype k = 0; k < piece.size(); ++k) {
            folded.text.append(piece.at(k));
            folded.origin.push_back(int(i));
            folded.startsChar.push_back(k == 0);
        }
        i += width;
    }
    return folded;
}

TextMatcher::TextMatcher(const QString& term)
    : m_term(fold(term).text)
{
}

QList<TextMatcher::Range> TextMatcher::allMatches(const QString& text) const
{
    QList<Range> result;
    if (m_term.isEmpty() || text.isEmpty())
        return result;
    const Folded folded = fold(text);
    const qsizetype n = folded.text.size();
    qsizetype from = 0;
    while (from < n) {
        const qsizetype at = folded.text.indexOf(m_term, from);
        if (at < 0)
            break;
        const qsizetype end = at + m_term.size();
        // A match starts and ends on whole characters of the text.
        if (!folded.startsChar[at] || (end < n && !folded.startsChar[end])) {
            from = at + 1;
            continue;
        }
        const int location = folded.origin[at];
        const int endInText = end < n ? folded.origin[end] : int(text.size());
        result.append(Range{location, endInText - location});
        from = end;
    }
    return result;
}

QList<TextMatcher::Range> TextMatcher::matches(const QString& text) const
{
    return allMatches(text);
}

std::optional<TextMatcher::Range> TextMatcher::find(const QString& text, int from, bool backwards) const
{
    // Every start position counts here, so a match that overlaps an earlier one is found too.
    if (m_term.isEmpty() || text.isEmpty())
        return std::nullopt;
    const Folded folded = fold(text);
    const qsizetype n = folded.text.size();
    std::optional<Range> last;
    qsizetype at = 0;
    if (!backwards) {
        while (at < n && folded.origin[size_t(at)] < from)
            ++at;
    }
    while (at < n) {
        at = folded.text.indexOf(m_term, at);
        if (at < 0)
            break;
        const qsizetype end = at + m_term.size();
        if (folded.startsChar[size_t(at)] && (end >= n || folded.startsChar[size_t(end)])) {
            const int location = folded.origin[size_t(at)];
            const int endInText = end < n ? folded.origin[size_t(end)] : int(text.size());
            const Range range{location, endInText - location};
            if (!backwards)
                return range;
            if (endInText > from)
                break;
            last = range;
        }
        ++at;
    }
    return last;
}
