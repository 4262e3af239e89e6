#include "library/SearchFolding.h"

#include <QChar>
#include <QString>

#include <cstring>

namespace {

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

// Folds a run of text that contains characters outside ASCII.
void foldGeneral(QByteArray& out, QStringView text)
{
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    const QString folded = decomposed.toCaseFolded();
    const qsizetype n = folded.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = folded.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && folded.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(folded.at(i).unicode(), folded.at(i + 1).unicode());
            ++i;
        }
        if (QChar::category(c) == QChar::Mark_NonSpacing)
            continue;
        appendUtf8(out, c);
    }
}

} // namespace

namespace SearchFolding {

QByteArray fold(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    // Most poem text is ASCII: lower it directly and hand only the rest to the full path,
    // line by line so that a single umlaut does not send a whole poem through it.
    qsizetype lineStart = 0;
    bool lineIsAscii = true;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i <= n; ++i) {
        const bool end = i == n;
        const char16_t c = end ? u'\n' : text[i].unicode();
        if (c >= 0x80)
            lineIsAscii = false;
        if (c != u'\n')
            continue;
        const QStringView line = text.sliced(lineStart, i - lineStart);
        if (lineIsAscii) {
            for (const QChar ch : line) {
                const char16_t a = ch.unicode();
                out.append(char(a >= 'A' && a <= 'Z' ? a + 32 : a));
            }
        } else {
            foldGeneral(out, line);
        }
        if (!end)
            out.append('\n');
        lineStart = i + 1;
        lineIsAscii = true;
    }
    return out;
}

bool contains(const QByteArray& foldedHaystack, const QByteArray& foldedNeedle)
{
    if (foldedNeedle.isEmpty() || foldedNeedle.size() > foldedHaystack.size())
        return false;
    return memmem(foldedHaystack.constData(), size_t(foldedHaystack.size()), foldedNeedle.constData(),
                  size_t(foldedNeedle.size()))
        != nullptr;
}

} // namespace SearchFolding
