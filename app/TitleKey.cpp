#include "app/TitleKey.h"

#include <QChar>
#include <QList>

namespace {

// White space and line breaks as the trimming steps understand them.
bool isWhitespaceOrNewline(char32_t c)
{
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85:
    case 0x2028: case 0x2029:
        return true;
    default:
        return QChar::category(c) == QChar::Separator_Space;
    }
}

QString trimmed(const QString& s)
{
    const QList<uint> scalars = s.toUcs4();
    qsizetype begin = 0;
    qsizetype end = scalars.size();
    while (begin < end && isWhitespaceOrNewline(scalars[begin]))
        ++begin;
    while (end > begin && isWhitespaceOrNewline(scalars[end - 1]))
        --end;
    if (begin == 0 && end == scalars.size())
        return s;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData()) + begin, end - begin);
}

bool isAllowed(char32_t c)
{
    if (c == 0x09)
        return true;
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase: case QChar::Letter_Lowercase: case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier: case QChar::Letter_Other:
    case QChar::Mark_NonSpacing: case QChar::Mark_SpacingCombining: case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit: case QChar::Number_Letter: case QChar::Number_Other:
    case QChar::Separator_Space:
        return true;
    default:
        return false;
    }
}

} // namespace

QString normalizeTitle(const QString& title)
{
    // 1. Locale-independent full lower-case mapping.
    QString s = title.toLower();
    // 2. Trim.
    s = trimmed(s);
    // 3. Spell out umlauts and ß, composed and decomposed alike.
    static const struct { QString from; QString to; } replacements[] = {
        {QStringLiteral("ä"), QStringLiteral("ae")}, {QStringLiteral("a\u0308"), QStringLiteral("ae")},
        {QStringLiteral("ö"), QStringLiteral("oe")}, {QStringLiteral("o\u0308"), QStringLiteral("oe")},
        {QStringLiteral("ü"), QStringLiteral("ue")}, {QStringLiteral("u\u0308"), QStringLiteral("ue")},
        {QStringLiteral("ß"), QStringLiteral("ss")},
    };
    for (const auto& r : replacements)
        s.replace(r.from, r.to);

    // 4. Every scalar outside letters, marks, numbers, space separators and tab becomes a blank.
    // 5. Runs of plain blanks collapse to one (other spaces stay).
    QString out;
    out.reserve(s.size());
    bool lastWasBlank = false;
    for (char32_t c : s.toUcs4()) {
        const char32_t mapped = isAllowed(c) ? c : U' ';
        if (mapped == U' ') {
            if (lastWasBlank)
                continue;
            lastWasBlank = true;
        } else {
            lastWasBlank = false;
        }
        if (QChar::requiresSurrogates(mapped)) {
            out.append(QChar(QChar::highSurrogate(mapped)));
            out.append(QChar(QChar::lowSurrogate(mapped)));
        } else {
            out.append(QChar(mapped));
        }
    }
    // 6. Trim again.
    return trimmed(out);
}
