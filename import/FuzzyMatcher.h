#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

// How alike two titles are, from 0 to 1. Stateless; every function may run on any thread.
//
// The measures work on a matching form of a title that is NOT the archive's title key
// (normalizeTitle): decorating words of file names ("final", "kopie", "scan", ...) are removed
// and only the ASCII letters a-z, the digits and single blanks are kept, so umlauts and every
// other letter become blanks instead of being spelled out.
//
// Callers score with similarity(); the other functions are its parts.
namespace FuzzyMatcher {

// The matching form: lower-cased; the noise words "final", "neu", "neue", "v2", "v3", "version",
// "kopie", "copy", "scan", "export", "druck", "pdf", "doc" and "docx" removed where they stand
// as whole words (word characters are letters, combining marks, digits and connector
// punctuation such as "_"); every character other than a-z, 0-9 and the blank turned into a
// blank; blank runs collapsed; trimmed. The result holds only a-z, 0-9 and single inner
// blanks; it may be empty.
QString normalize(const QString& title);

// The set of the blank-separated pieces of a matching form.
QSet<QString> tokens(const QString& normalized);

// |a ∩ b| / |a ∪ b|, 0 when both are empty.
double jaccard(const QSet<QString>& a, const QSet<QString>& b);

// Edit distance (insert, delete, substitute at cost 1) between two matching forms, counted in
// characters; matching forms are ASCII, so a byte is a character.
int levenshtein(std::string_view a, std::string_view b);

// A title brought into matching form once, with its tokens sorted for fast set comparisons.
// Prepare each title once and compare the prepared forms as often as needed. The tokens and
// the text share one block of memory, so that comparing touches little of it.
class Prepared {
public:
    Prepared() = default;
    explicit Prepared(const QString& title);

    // The matching form (ASCII).
    std::string_view text() const { return {reinterpret_cast<const char*>(m_block.data() + m_tokenCount), size_t(m_textLength)}; }
    bool isEmpty() const { return m_textLength == 0; }
    // The distinct tokens in ascending byte order.
    qsizetype tokenCount() const { return m_tokenCount; }
    std::string_view token(qsizetype i) const
    {
        const Token& t = m_block[size_t(i)];
        return text().substr(size_t(t.offset), size_t(t.length));
    }

    // The number of tokens the two forms share.
    static qsizetype commonTokens(const Prepared& a, const Prepared& b);

private:
    struct Token {
        quint64 head; // the first eight bytes, big-endian, zero-padded: orders like the bytes
        int offset;
        int length;
    };
    static int compare(const Prepared& a, const Token& x, const Prepared& b, const Token& y);

    std::vector<Token> m_block; // m_tokenCount tokens, then the text in the remaining bytes
    int m_tokenCount = 0;
    int m_textLength = 0;
};

// The combined score of two titles: J * 0.6 + E * 0.4, where J is the Jaccard index of their
// token sets and E = 1 - d / L with d the edit distance of the matching forms and L the larger
// of their lengths. Nothing when either matching form is empty.
std::optional<double> similarity(const QString& x, const QString& y);
std::optional<double> similarity(const Prepared& x, const Prepared& y);

} // namespace FuzzyMatcher
