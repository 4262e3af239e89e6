/*
 * Turns text into UTF-8 byte keys that ignore case and diacritics. ASCII runs are lowered in
 * place. Every other code point is decomposed, case-folded and stripped of non-spacing marks by
 * foldCharacter, and the result is kept in a per-thread cache. contains() then runs a plain byte
 * search over two such keys.
 */
#include "library/SearchFolding.h"

#include "platform/CaseFolding.h"

#include <QChar>
#include <QHash>
#include <QString>

#include <cstring>

namespace {

// Standard UTF-8 encoding in one to four bytes, for example U+00E9 becomes 0xC3 0xA9. A lone
// surrogate value falls in the three-byte branch.
void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

// One character folded: decomposed, fully case-folded ("ß" gives "ss"), non-spacing marks dropped. Folding the
// characters one by one gives the folding of the whole text, since the marks whose order
// decomposition would change are dropped anyway.
QByteArray foldCharacter(QStringView character)
{
    // Decomposing first splits a precomposed letter into its base and its marks, for example "é"
    // into "e" and U+0301, so the mark can be dropped below.
    const QString folded = CaseFolding::folded(character.toString().normalized(QString::NormalizationForm_D));
    QByteArray out;
    const qsizetype n = folded.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = folded.at(i).unicode();
        // A surrogate pair is joined into one code point so that its category is tested and it is
        // encoded as a single character.
        if (QChar::isHighSurrogate(c) && i + 1 < n && folded.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(folded.at(i).unicode(), folded.at(i + 1).unicode());
            ++i;
        }
        // Only non-spacing marks are dropped, so "é" ends up as the single byte "e".
        if (QChar::category(c) != QChar::Mark_NonSpacing)
            appendUtf8(out, c);
    }
    return out;
}

} // namespace

namespace SearchFolding {

QByteArray fold(QStringView text)
{
    QByteArray out;
    // This reserve is exact for ASCII text. Folded non-ASCII characters can take more bytes, and
    // the array then grows.
    out.reserve(text.size());
    appendFolded(out, text);
    return out;
}

void appendFolded(QByteArray& out, QStringView text)
{
    // The characters outside ASCII met so far, folded (per thread: folding runs anywhere).
    thread_local QHash<char32_t, QByteArray> cache;
    const qsizetype n = text.size();
    const char16_t* units = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        if (units[i] < 0x80) {
            // A run of ASCII: lowered straight into the output.
            qsizetype end = i + 1;
            while (end < n && units[end] < 0x80)
                ++end;
            const qsizetype at = out.size();
            // The output is resized once for the whole run and written through a raw pointer.
            out.resize(at + (end - i));
            char* to = out.data() + at;
            for (qsizetype k = i; k < end; ++k) {
                const char16_t unit = units[k];
                *to++ = char(unit >= 'A' && unit <= 'Z' ? unit + 32 : unit);
            }
            // Setting i to end - 1 makes the loop's ++i land on the first non-ASCII unit.
            i = end - 1;
            continue;
        }
        const char16_t unit = units[i];
        qsizetype length = 1;
        char32_t c = unit;
        // A high surrogate with no low surrogate after it is folded alone, with length 1.
        if (QChar::isHighSurrogate(unit) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
            length = 2;
        }
        // The cache is keyed by code point, so each distinct non-ASCII character is folded only
        // once per thread.
        auto it = cache.constFind(c);
        if (it == cache.constEnd())
            it = cache.insert(c, foldCharacter(text.sliced(i, length)));
        out.append(*it);
        i += length - 1;
    }
}

bool contains(const QByteArray& foldedHaystack, const QByteArray& foldedNeedle)
{
    // An empty needle, or one longer than the haystack, returns false before memmem is called.
    if (foldedNeedle.isEmpty() || foldedNeedle.size() > foldedHaystack.size())
        return false;
    return memmem(foldedHaystack.constData(), size_t(foldedHaystack.size()), foldedNeedle.constData(),
                  size_t(foldedNeedle.size()))
        != nullptr;
}

} // namespace SearchFolding
