#include "platform/CaseFolding.h"

#include "platform/UnicodeScalar.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <iterator>

namespace {

struct FullFolding {
    char32_t from;
    std::array<char32_t, 3> to; // unused places are 0
};

// The characters whose full case folding is more than one character (Unicode 14, status F of
// the case folding data). Every other character folds by QChar's simple folding.
constexpr FullFolding kFullFoldings[] = {
    {0x00DF, {0x0073, 0x0073, 0x0000}},
    {0x0130, {0x0069, 0x0307, 0x0000}},
    {0x0149, {0x02BC, 0x006E, 0x0000}},
    {0x01F0, {0x006A, 0x030C, 0x0000}},
    {0x0390, {0x03B9, 0x0308, 0x0301}},
    {0x03B0, {0x03C5, 0x0308, 0x0301}},
    {0x0587, {0x0565, 0x0582, 0x0000}},
    {0x1E96, {0x0068, 0x0331, 0x0000}},
    {0x1E97, {0x0074, 0x0308, 0x0000}},
    {0x1E98, {0x0077, 0x030A, 0x0000}},
    {0x1E99, {0x0079, 0x030A, 0x0000}},
    {0x1E9A, {0x0061, 0x02BE, 0x0000}},
    {0x1E9E, {0x0073, 0x0073, 0x0000}},
    {0x1F50, {0x03C5, 0x0313, 0x0000}},
    {0x1F52, {0x03C5, 0x0313, 0x0300}},
    {0x1F54, {0x03C5, 0x0313, 0x0301}},
    {0x1F56, {0x03C5, 0x0313, 0x0342}},
    {0x1F80, {0x1F00, 0x03B9, 0x0000}},
    {0x1F81, {0x1F01, 0x03B9, 0x0000}},
    {0x1F82, {0x1F02, 0x03B9, 0x0000}},
    {0x1F83, {0x1F03, 0x03B9, 0x0000}},
    {0x1F84, {0x1F04, 0x03B9, 0x0000}},
    {0x1F85, {0x1F05, 0x03B9, 0x0000}},
    {0x1F86, {0x1F06, 0x03B9, 0x0000}},
    {0x1F87, {0x1F07, 0x03B9, 0x0000}},
    {0x1F88, {0x1F00, 0x03B9, 0x0000}},
    {0x1F89, {0x1F01, 0x03B9, 0x0000}},
    {0x1F8A, {0x1F02, 0x03B9, 0x0000}},
    {0x1F8B, {0x1F03, 0x03B9, 0x0000}},
    {0x1F8C, {0x1F04, 0x03B9, 0x0000}},
    {0x1F8D, {0x1F05, 0x03B9, 0x0000}},
    {0x1F8E, {0x1F06, 0x03B9, 0x0000}},
    {0x1F8F, {0x1F07, 0x03B9, 0x0000}},
    {0x1F90, {0x1F20, 0x03B9, 0x0000}},
    {0x1F91, {0x1F21, 0x03B9, 0x0000}},
    {0x1F92, {0x1F22, 0x03B9, 0x0000}},
    {0x1F93, {0x1F23, 0x03B9, 0x0000}},
    {0x1F94, {0x1F24, 0x03B9, 0x0000}},
    {0x1F95, {0x1F25, 0x03B9, 0x0000}},
    {0x1F96, {0x1F26, 0x03B9, 0x0000}},
    {0x1F97, {0x1F27, 0x03B9, 0x0000}},
    {0x1F98, {0x1F20, 0x03B9, 0x0000}},
    {0x1F99, {0x1F21, 0x03B9, 0x0000}},
    {0x1F9A, {0x1F22, 0x03B9, 0x0000}},
    {0x1F9B, {0x1F23, 0x03B9, 0x0000}},
    {0x1F9C, {0x1F24, 0x03B9, 0x0000}},
    {0x1F9D, {0x1F25, 0x03B9, 0x0000}},
    {0x1F9E, {0x1F26, 0x03B9, 0x0000}},
    {0x1F9F, {0x1F27, 0x03B9, 0x0000}},
    {0x1FA0, {0x1F60, 0x03B9, 0x0000}},
    {0x1FA1, {0x1F61, 0x03B9, 0x0000}},
    {0x1FA2, {0x1F62, 0x03B9, 0x0000}},
    {0x1FA3, {0x1F63, 0x03B9, 0x0000}},
    {0x1FA4, {0x1F64, 0x03B9, 0x0000}},
    {0x1FA5, {0x1F65, 0x03B9, 0x0000}},
    {0x1FA6, {0x1F66, 0x03B9, 0x0000}},
    {0x1FA7, {0x1F67, 0x03B9, 0x0000}},
    {0x1FA8, {0x1F60, 0x03B9, 0x0000}},
    {0x1FA9, {0x1F61, 0x03B9, 0x0000}},
    {0x1FAA, {0x1F62, 0x03B9, 0x0000}},
    {0x1FAB, {0x1F63, 0x03B9, 0x0000}},
    {0x1FAC, {0x1F64, 0x03B9, 0x0000}},
    {0x1FAD, {0x1F65, 0x03B9, 0x0000}},
    {0x1FAE, {0x1F66, 0x03B9, 0x0000}},
    {0x1FAF, {0x1F67, 0x03B9, 0x0000}},
    {0x1FB2, {0x1F70, 0x03B9, 0x0000}},
    {0x1FB3, {0x03B1, 0x03B9, 0x0000}},
    {0x1FB4, {0x03AC, 0x03B9, 0x0000}},
    {0x1FB6, {0x03B1, 0x0342, 0x0000}},
    {0x1FB7, {0x03B1, 0x0342, 0x03B9}},
    {0x1FBC, {0x03B1, 0x03B9, 0x0000}},
    {0x1FC2, {0x1F74, 0x03B9, 0x0000}},
    {0x1FC3, {0x03B7, 0x03B9, 0x0000}},
    {0x1FC4, {0x03AE, 0x03B9, 0x0000}},
    {0x1FC6, {0x03B7, 0x0342, 0x0000}},
    {0x1FC7, {0x03B7, 0x0342, 0x03B9}},
    {0x1FCC, {0x03B7, 0x03B9, 0x0000}},
    {0x1FD2, {0x03B9, 0x0308, 0x0300}},
    {0x1FD3, {0x03B9, 0x0308, 0x0301}},
    {0x1FD6, {0x03B9, 0x0342, 0x0000}},
    {0x1FD7, {0x03B9, 0x0308, 0x0342}},
    {0x1FE2, {0x03C5, 0x0308, 0x0300}},
    {0x1FE3, {0x03C5, 0x0308, 0x0301}},
    {0x1FE4, {0x03C1, 0x0313, 0x0000}},
    {0x1FE6, {0x03C5, 0x0342, 0x0000}},
    {0x1FE7, {0x03C5, 0x0308, 0x0342}},
    {0x1FF2, {0x1F7C, 0x03B9, 0x0000}},
    {0x1FF3, {0x03C9, 0x03B9, 0x0000}},
    {0x1FF4, {0x03CE, 0x03B9, 0x0000}},
    {0x1FF6, {0x03C9, 0x0342, 0x0000}},
    {0x1FF7, {0x03C9, 0x0342, 0x03B9}},
    {0x1FFC, {0x03C9, 0x03B9, 0x0000}},
    {0xFB00, {0x0066, 0x0066, 0x0000}},
    {0xFB01, {0x0066, 0x0069, 0x0000}},
    {0xFB02, {0x0066, 0x006C, 0x0000}},
    {0xFB03, {0x0066, 0x0066, 0x0069}},
    {0xFB04, {0x0066, 0x0066, 0x006C}},
    {0xFB05, {0x0073, 0x0074, 0x0000}},
    {0xFB06, {0x0073, 0x0074, 0x0000}},
    {0xFB13, {0x0574, 0x0576, 0x0000}},
    {0xFB14, {0x0574, 0x0565, 0x0000}},
    {0xFB15, {0x0574, 0x056B, 0x0000}},
    {0xFB16, {0x057E, 0x0576, 0x0000}},
    {0xFB17, {0x0574, 0x056D, 0x0000}},
};

const FullFolding* fullFolding(char32_t c)
{
    if (c < 0xDF)
        return nullptr;
    const auto it = std::lower_bound(std::begin(kFullFoldings), std::end(kFullFoldings), c,
                                     [](const FullFolding& f, char32_t value) { return f.from < value; });
    return it != std::end(kFullFoldings) && it->from == c ? &*it : nullptr;
}

char32_t scalarBefore(QStringView s, qsizetype end, qsizetype* length)
{
    if (end >= 2 && s[end - 1].isLowSurrogate() && s[end - 2].isHighSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(s[end - 2], s[end - 1]);
    }
    *length = 1;
    return s[end - 1].unicode();
}

// Unicode's Cased property: letters with case, the Roman numerals and the circled letters.
bool isCased(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase: case QChar::Letter_Lowercase: case QChar::Letter_Titlecase:
        return true;
    default:
        return (c >= 0x2160 && c <= 0x217F) || (c >= 0x24B6 && c <= 0x24E9) || c == 0xAA || c == 0xBA;
    }
}

// Unicode's Case_Ignorable property: marks, format characters, modifier letters and symbols,
// and the word-inner punctuation (apostrophes, full stop, colon, middle dot).
bool isCaseIgnorable(char32_t c)
{
    switch (c) {
    case 0x27: case 0x2E: case 0x3A: case 0x5E: case 0x60: case 0xA8: case 0xAD: case 0xAF:
    case 0xB4: case 0xB7: case 0xB8: case 0x387: case 0x5F4: case 0x2018: case 0x2019:
    case 0x2024: case 0xFE13: case 0xFE52: case 0xFE55: case 0xFF07: case 0xFF0E: case 0xFF1A:
        return true;
    default:
        break;
    }
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing: case QChar::Mark_Enclosing: case QChar::Other_Format:
    case QChar::Letter_Modifier: case QChar::Symbol_Modifier:
        return true;
    default:
        return false;
    }
}

// The Final_Sigma condition for the capital sigma at [at, at + 1): a cased letter before it
// and none after it, case-ignorable characters skipped on both sides.
bool isFinalSigma(QStringView s, qsizetype at)
{
    bool casedBefore = false;
    for (qsizetype end = at; end > 0;) {
        qsizetype length = 1;
        const char32_t c = scalarBefore(s, end, &length);
        end -= length;
        if (isCaseIgnorable(c))
            continue;
        casedBefore = isCased(c);
        break;
    }
    if (!casedBefore)
        return false;
    for (qsizetype i = at + 1; i < s.size();) {
        qsizetype length = 1;
        const char32_t c = UnicodeScalar::at(s, i, &length);
        i += length;
        if (isCaseIgnorable(c))
            continue;
        return !isCased(c);
    }
    return true;
}

} // namespace

namespace CaseFolding {

QString folded(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 1;
        const char32_t c = UnicodeScalar::at(text, i, &length);
        i += length;
        if (c < 0x80) {
            out.append(QChar(char16_t(c >= 'A' && c <= 'Z' ? c + 32 : c)));
        } else if (const FullFolding* full = fullFolding(c)) {
            for (const char32_t m : full->to) {
                if (m != 0)
                    UnicodeScalar::append(out, m);
            }
        } else {
            UnicodeScalar::append(out, QChar::toCaseFolded(c));
        }
    }
    return out;
}

QString foldedIgnoringDiacritics(QStringView text)
{
    // Decomposed first, so that the marks split off the letters; the full foldings that
    // make marks of their own (as "ΐ") give them decomposed as well.
    const QString foldedText = folded(text.toString().normalized(QString::NormalizationForm_D));
    QString out;
    out.reserve(foldedText.size());
    for (qsizetype i = 0; i < foldedText.size();) {
        qsizetype length = 1;
        const char32_t c = UnicodeScalar::at(foldedText, i, &length);
        if (QChar::category(c) != QChar::Mark_NonSpacing)
            out.append(QStringView(foldedText).sliced(i, length));
        i += length;
    }
    return out;
}

int compare(QStringView a, QStringView b)
{
    return QStringView(folded(a)).compare(QStringView(folded(b)), Qt::CaseSensitive);
}

bool equal(QStringView a, QStringView b)
{
    return compare(a, b) == 0;
}

QString lowerCased(QStringView text)
{
    // Qt's lower-casing does the full mapping except for the final sigma, whose condition
    // depends on the neighbours: lower the pieces between capital sigmas, decide each sigma.
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() != 0x03A3)
            continue;
        out.append(text.sliced(start, i - start).toString().toLower());
        out.append(QChar(isFinalSigma(text, i) ? char16_t(0x03C2) : char16_t(0x03C3)));
        start = i + 1;
    }
    if (start == 0)
        return text.toString().toLower();
    out.append(text.sliced(start).toString().toLower());
    return out;
}

} // namespace CaseFolding
