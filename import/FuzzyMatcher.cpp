#include "import/FuzzyMatcher.h"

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
    case QChar::Punctuation_Connector:
        return true;
    default:
        return false;
    }
}

constexpr std::array<std::string_view, 14> noiseWordList = {
    "final", "neu", "neue", "v2", "v3", "version", "kopie", "copy", "scan", "export", "druck", "pdf", "doc", "docx",
};
constexpr size_t longestNoiseWord = 7;

bool isNoiseWord(std::string_view word)
{
    return std::find(noiseWordList.begin(), noiseWordList.end(), word) != noiseWordList.end();
}

// The characters of the noise words.
bool isNoiseLetter(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Combining marks and format characters (soft hyphen, zero-width space, direction marks,
// joiners): the engine sees no word boundary in front of them and looks past them for the
// character before a position.
bool isTransparent(char32_t c)
{
    if (c < 0x80)
        return false;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing || category == QChar::Other_Format;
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

// Whether a word that ends before `position` ends at a word boundary: at the end of the text,
// or before a character that is neither a word character nor transparent.
bool boundaryAt(const QString& s, qsizetype position)
{
    if (position >= s.size())
        return true;
    const char32_t c = nextCodePoint(s, position);
    return !isTransparent(c) && !isWordCharacter(c);
}

// The matching form as ASCII bytes. Removing the noise words is independent of the order of
// the list: a whole-word match is a maximal run of the word's letters with no word character
// before it (looking past marks and format characters) and a character after it that is
// neither a word character nor transparent; removing it leaves such neighbours in place, so
// no new match forms.
QByteArray matchingForm(const QString& title)
{
    bool ascii = true;
    for (const QChar c : title) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    QString lower;
    if (ascii) {
        // The common case, without the full Unicode mapping.
        lower.resize(title.size());
        QChar* out = lower.data();
        for (const QChar c : title)
            *out++ = (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c;
    } else {
        lower = title.toLower();
    }
    // Every code point becomes at most one byte: itself (a-z, 0-9) or a blank; blank runs
    // collapse and blanks at either end are dropped.
    QByteArray out(lower.size(), Qt::Uninitialized);
    char* const first = out.data();
    char* write = first;
    bool pendingBlank = false;
    auto put = [&](char32_t c) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            if (pendingBlank)
                *write++ = ' ';
            pendingBlank = false;
            *write++ = char(c);
        } else {
            pendingBlank = write != first;
        }
    };

    // A noise word is removed where it stands between two word boundaries of the engine.
    // `previousIsWord` says whether the nearest earlier character that is neither a combining
    // mark nor a format character is a word character.
    bool previousIsWord = false;
    qsizetype i = 0;
    while (i < lower.size()) {
        const qsizetype start = i;
        const char32_t c = nextCodePoint(lower, i);
        if (!previousIsWord && isNoiseLetter(c)) {
            qsizetype end = i;
            while (end < lower.size() && isNoiseLetter(lower[end].unicode()))
                ++end;
            if (size_t(end - start) <= longestNoiseWord && boundaryAt(lower, end)) {
                char word[longestNoiseWord];
                for (qsizetype k = start; k < end; ++k)
                    word[k - start] = char(lower[k].unicode());
                if (isNoiseWord(std::string_view(word, size_t(end - start)))) {
                    i = end; // the character at `end` is no word character: previousIsWord stays false
                    continue;
                }
            }
        }
        put(c);
        if (!isTransparent(c))
            previousIsWord = isWordCharacter(c);
    }
    out.truncate(write - first);
    return out;
}

} // namespace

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

namespace {

// The distance row by row: two rows of m + 1 cells, on the stack for the usual title lengths.
int levenshteinByRows(std::string_view a, std::string_view b)
{
    const size_t m = b.size();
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
    for (size_t i = 1; i <= a.size(); ++i) {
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

// The same distance with the columns of one row packed into the bits of a machine word
// (Myers' bit-parallel method in Hyyrö's form): the vertical differences of the table are kept
// as two bit vectors and each character of `text` advances all of them at once. Exact for a
// `pattern` of 1 to 64 characters.
int levenshteinBitParallel(std::string_view pattern, std::string_view text)
{
    const size_t m = pattern.size();
    // Where each character occurs in the pattern. All zero between calls: the entries set here
    // are cleared again at the end.
    thread_local std::array<quint64, 256> peq{};
    for (size_t i = 0; i < m; ++i)
        peq[static_cast<unsigned char>(pattern[i])] |= quint64(1) << i;

    const quint64 last = quint64(1) << (m - 1);
    quint64 pv = ~quint64(0);
    quint64 mv = 0;
    int score = int(m);
    for (const char c : text) {
        const quint64 eq = peq[static_cast<unsigned char>(c)];
        const quint64 xv = eq | mv;
        const quint64 xh = (((eq & pv) + pv) ^ pv) | eq;
        quint64 ph = mv | ~(xh | pv);
        quint64 mh = pv & xh;
        if (ph & last)
            ++score;
        else if (mh & last)
            --score;
        ph = (ph << 1) | 1;
        mh <<= 1;
        pv = mh | ~(xv | ph);
        mv = ph & xv;
    }
    for (const char c : pattern)
        peq[static_cast<unsigned char>(c)] = 0;
    return score;
}

} // namespace

int levenshtein(std::string_view a, std::string_view b)
{
    if (a.empty())
        return int(b.size());
    if (b.empty())
        return int(a.size());
    // The distance is symmetric: pack the shorter text.
    const std::string_view shorter = a.size() <= b.size() ? a : b;
    const std::string_view longer = a.size() <= b.size() ? b : a;
    if (shorter.size() <= 64)
        return levenshteinBitParallel(shorter, longer);
    return levenshteinByRows(a, b);
}

Prepared::Prepared(const QString& title)
{
    const QByteArray text = matchingForm(title);
    const int n = int(text.size());
    const char* data = text.constData();
    std::vector<Token> tokens;
    int start = 0;
    for (int i = 0; i <= n; ++i) {
        if (i == n || data[i] == ' ') {
            if (i > start) {
                quint64 head = 0;
                for (int k = 0; k < 8; ++k)
                    head = (head << 8) | (start + k < i ? static_cast<unsigned char>(data[start + k]) : 0);
                tokens.push_back({head, start, i - start});
            }
            start = i + 1;
        }
    }
    auto view = [data](const Token& t) { return std::string_view(data + t.offset, size_t(t.length)); };
    std::sort(tokens.begin(), tokens.end(), [&](const Token& x, const Token& y) { return view(x) < view(y); });
    tokens.erase(std::unique(tokens.begin(), tokens.end(), [&](const Token& x, const Token& y) { return view(x) == view(y); }),
                 tokens.end());

    m_tokenCount = int(tokens.size());
    m_textLength = n;
    m_block.resize(tokens.size() + (size_t(n) + sizeof(Token) - 1) / sizeof(Token));
    std::copy(tokens.begin(), tokens.end(), m_block.begin());
    if (n > 0)
        std::memcpy(reinterpret_cast<char*>(m_block.data() + tokens.size()), data, size_t(n));
}

int Prepared::compare(const Prepared& a, const Token& x, const Prepared& b, const Token& y)
{
    if (x.head != y.head)
        return x.head < y.head ? -1 : 1;
    // Tokens hold no zero bytes, so equal heads of tokens of up to 8 bytes are equal tokens.
    if (x.length <= 8 && y.length <= 8)
        return 0;
    auto rest = [](const Prepared& p, const Token& t) {
        return t.length > 8 ? p.text().substr(size_t(t.offset) + 8, size_t(t.length) - 8) : std::string_view();
    };
    return rest(a, x).compare(rest(b, y));
}

qsizetype Prepared::commonTokens(const Prepared& a, const Prepared& b)
{
    qsizetype common = 0;
    for (int i = 0, j = 0; i < a.m_tokenCount && j < b.m_tokenCount;) {
        const int order = compare(a, a.m_block[size_t(i)], b, b.m_block[size_t(j)]);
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
    return common;
}

std::optional<double> similarity(const Prepared& x, const Prepared& y)
{
    if (x.isEmpty() || y.isEmpty())
        return std::nullopt;

    const qsizetype common = Prepared::commonTokens(x, y);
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
