#include "import/FuzzyMatcher.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cstring>

namespace FuzzyMatcher {

namespace {

// Word characters for the whole-word test of the noise words: letters, combining marks,
// decimal digits, letter numbers, connector punctuation and the zero-width joiners.
bool isWordCharacter(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (c == 0x200C || c == 0x200D)
        return true;
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase: case QChar::Letter_Lowercase: case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier: case QChar::Letter_Other:
    case QChar::Mark_NonSpacing: case QChar::Mark_SpacingCombining: case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit: case QChar::Number_Letter:
    case QChar::Punctuation_Connector:
        return true;
    default:
        return false;
    }
}

bool isNoiseWord(std::string_view word)
{
    static constexpr std::array<std::string_view, 14> words = {
        "final", "neu", "neue", "v2", "v3", "version", "kopie",
        "copy", "scan", "export", "druck", "pdf", "doc", "docx",
    };
    return std::find(words.begin(), words.end(), word) != words.end();
}

// One code point of `s` at `i`; advances `i`.
char32_t nextCodePoint(const QString& s, qsizetype& i)
{
    const char16_t c = s[i].unicode();
    ++i;
    if (QChar::isHighSurrogate(c) && i < s.size() && QChar::isLowSurrogate(s[i].unicode()))
        return QChar::surrogateToUcs4(c, s[i++].unicode());
    return c;
}

// The matching form as ASCII bytes. Removing the noise words is independent of the order of
// the list: a whole-word match is exactly a maximal run of word characters equal to the word,
// and removing it leaves its non-word neighbours in place, so no new run forms.
QByteArray matchingForm(const QString& title)
{
    const QString lower = title.toLower();
    QByteArray out;
    out.reserve(lower.size());
    bool pendingBlank = false;
    auto put = [&](char c) {
        if (c == ' ') {
            pendingBlank = !out.isEmpty();
            return;
        }
        if (pendingBlank) {
            out.append(' ');
            pendingBlank = false;
        }
        out.append(c);
    };

    qsizetype i = 0;
    while (i < lower.size()) {
        qsizetype start = i;
        char32_t c = nextCodePoint(lower, i);
        if (!isWordCharacter(c)) {
            put((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? char(c) : ' ');
            continue;
        }
        // A run of word characters: collect it, then drop it if it is a noise word.
        qsizetype end = i;
        bool ascii = c < 0x80;
        while (end < lower.size()) {
            qsizetype next = end;
            const char32_t d = nextCodePoint(lower, next);
            if (!isWordCharacter(d))
                break;
            ascii = ascii && d < 0x80;
            end = next;
        }
        if (ascii && end - start <= 7) {
            char word[8];
            for (qsizetype k = start; k < end; ++k)
                word[k - start] = char(lower[k].unicode());
            if (isNoiseWord(std::string_view(word, size_t(end - start)))) {
                i = end;
                continue;
            }
        }
        i = start;
        while (i < end) {
            const char32_t d = nextCodePoint(lower, i);
            put((d >= 'a' && d <= 'z') || (d >= '0' && d <= '9') ? char(d) : ' ');
        }
    }
    return out;
}

// Sorted distinct token spans of a matching form.
std::vector<std::pair<int, int>> tokenSpans(const QByteArray& text)
{
    std::vector<std::pair<int, int>> spans;
    const int n = int(text.size());
    int start = 0;
    for (int i = 0; i <= n; ++i) {
        if (i == n || text[i] == ' ') {
            if (i > start)
                spans.emplace_back(start, i - start);
            start = i + 1;
        }
    }
    const char* data = text.constData();
    auto view = [data](const std::pair<int, int>& s) { return std::string_view(data + s.first, size_t(s.second)); };
    std::sort(spans.begin(), spans.end(), [&](const auto& a, const auto& b) { return view(a) < view(b); });
    spans.erase(std::unique(spans.begin(), spans.end(), [&](const auto& a, const auto& b) { return view(a) == view(b); }),
                spans.end());
    return spans;
}

} // namespace

const QStringList& noiseWords()
{
    static const QStringList words = {
        QStringLiteral("final"), QStringLiteral("neu"), QStringLiteral("neue"), QStringLiteral("v2"),
        QStringLiteral("v3"), QStringLiteral("version"), QStringLiteral("kopie"), QStringLiteral("copy"),
        QStringLiteral("scan"), QStringLiteral("export"), QStringLiteral("druck"), QStringLiteral("pdf"),
        QStringLiteral("doc"), QStringLiteral("docx"),
    };
    return words;
}

QString normalize(const QString& title)
{
    return QString::fromLatin1(matchingForm(title));
}

QSet<QString> tokens(const QString& normalized)
{
    QSet<QString> set;
    for (const QString& piece : normalized.split(u' ', Qt::SkipEmptyParts))
        set.insert(piece);
    return set;
}

double jaccard(const QSet<QString>& a, const QSet<QString>& b)
{
    const qsizetype unionSize = (a + b).size();
    if (unionSize == 0)
        return 0.0;
    const qsizetype common = QSet<QString>(a).intersect(b).size();
    return double(common) / double(unionSize);
}

int levenshtein(std::string_view a, std::string_view b)
{
    const size_t n = a.size();
    const size_t m = b.size();
    if (n == 0)
        return int(m);
    if (m == 0)
        return int(n);

    // Two rows of m + 1 cells; on the stack for the usual title lengths.
    constexpr size_t stackCells = 256;
    std::array<int, 2 * stackCells> stack;
    std::vector<int> heap;
    int* previous;
    int* current;
    if (m + 1 <= stackCells) {
        previous = stack.data();
        current = stack.data() + stackCells;
    } else {
        heap.resize(2 * (m + 1));
        previous = heap.data();
        current = heap.data() + m + 1;
    }
    for (size_t j = 0; j <= m; ++j)
        previous[j] = int(j);
    for (size_t i = 1; i <= n; ++i) {
        current[0] = int(i);
        const char ca = a[i - 1];
        for (size_t j = 1; j <= m; ++j) {
            const int cost = ca == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
        }
        std::swap(previous, current);
    }
    return previous[m];
}

Prepared::Prepared(const QString& title)
    : m_text(matchingForm(title))
    , m_tokens(tokenSpans(m_text))
{
}

std::optional<double> similarity(const Prepared& x, const Prepared& y)
{
    if (x.isEmpty() || y.isEmpty())
        return std::nullopt;

    // Both token lists are sorted: count the common ones in one merge.
    qsizetype common = 0;
    for (qsizetype i = 0, j = 0; i < x.tokenCount() && j < y.tokenCount();) {
        const int order = x.token(i).compare(y.token(j));
        if (order == 0) {
            ++common;
            ++i;
            ++j;
        } else if (order < 0) {
            ++i;
        } else {
            ++j;
        }
    }
    const double j = double(common) / double(x.tokenCount() + y.tokenCount() - common);

    const std::string_view a = x.text();
    const std::string_view b = y.text();
    const double longer = double(std::max(a.size(), b.size()));
    const double d = double(levenshtein(a, b));
    const double e = 1.0 - d / longer;
    return j * 0.6 + e * 0.4;
}

std::optional<double> similarity(const QString& x, const QString& y)
{
    return similarity(Prepared(x), Prepared(y));
}

} // namespace FuzzyMatcher
