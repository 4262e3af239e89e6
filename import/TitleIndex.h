#pragma once

#include "import/DocumentBatchImporter.h"
#include "import/FuzzyMatcher.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringMatcher>
#include <QUuid>

#include <vector>

// The quick stage of matching file names to poem titles, built once per scan from the poem
// snapshot. It works on the archive's title key (normalizeTitle) and its word tokens: an index
// of the tokens and of their three-character starts finds the poems that share a word or a word
// start with a file's name, and a quick score keeps the expensive similarity away from weak
// hits. Everything that depends only on the titles (keys, tokens, matching forms) is computed
// here once, not per file.
//
// Poems are addressed by position (0 .. size() - 1), in the order of their first appearance in
// the snapshot; a repeated id keeps its first position and takes the later title.
//
// "Characters" are user-perceived characters, and keys and tokens are compared under
// canonical equivalence (both sides are brought into NFC).
class TitleIndex {
public:
    explicit TitleIndex(const QList<DocumentBatchImporter::PoemEntry>& poems);

    // The title key (normalizeTitle).
    static QString normalize(const QString& text);
    // The index tokens of a title key: the blank-separated pieces of at least 2 characters
    // that are not stop words.
    static QSet<QString> tokenize(const QString& key);
    static const QStringList& stopWords();

    // The poems that share a token or a token's first three characters with the stem, without
    // repeats, in the order found (the tokens with the fewest hits first; for each token the
    // poems with the token, then those with its start); narrowed when there are more than 800:
    // to the first 400 whose key contains the stem's key when there are at least 60 of them,
    // else to the first 600.
    QList<QUuid> candidateIDs(const QString& stem) const;
    // Token overlap of stem and title plus containment bonuses of their keys, capped at 1.
    static double quickScore(const QString& stem, const QString& title);
    // The poems whose key contains the stem's key or is contained in it (at most `limit`);
    // the first `limit` poems when there is no such poem or the stem's key is empty.
    QList<QUuid> fallbackIDs(const QString& stem, int limit) const;

    // The builder's fast forms of the three operations above.
    struct Query {
        QString key;                 // title key of the stem, NFC
        std::vector<QString> tokens; // distinct index tokens in order of appearance
        std::vector<int> tokenIds;   // the same as ascending ids; unknown tokens get ids of their own
        FuzzyMatcher::Prepared matching;
        QStringMatcher keyMatcher; // finds `key` in other texts
        quint64 keyLetters = 0;    // letterSignature(key)
    };
    Query query(const QString& stem) const;

    // Per-thread work space for candidates().
    class Scratch {
    public:
        explicit Scratch(const TitleIndex& index)
            : m_seen(size_t(index.size()), 0)
        {
        }

    private:
        friend class TitleIndex;
        std::vector<quint32> m_seen;
        quint32 m_stamp = 0;
    };
    void candidates(const Query& query, Scratch& scratch, std::vector<int>& out) const;
    double quickScore(const Query& query, int poem) const;
    // quickScore(query, poem) >= 0.25, computed without the containment tests it cannot need.
    bool passesQuickGate(const Query& query, int poem) const;
    void fallback(const Query& query, int limit, std::vector<int>& out) const;

    int size() const { return int(m_ids.size()); }
    const QUuid& id(int poem) const { return m_ids[size_t(poem)]; }
    const QString& title(int poem) const { return m_titles[size_t(poem)]; }
    const FuzzyMatcher::Prepared& matchingForm(int poem) const { return m_matching[size_t(poem)]; }

    static constexpr int shortestToken = 2;
    static constexpr int prefixLength = 3;
    static constexpr int narrowAbove = 800;
    static constexpr int narrowLimit = 400;
    static constexpr int narrowMinimum = 60;
    static constexpr int unnarrowedLimit = 600;
    static constexpr double quickGate = 0.25;

private:
    // The distinct index tokens of a key, in order of appearance.
    static std::vector<QString> indexTokens(QStringView key);
    double tokenOverlap(const Query& query, int poem) const;

    QList<QUuid> idsOf(const std::vector<int>& poems) const;
    bool keyContainsQuery(int poem, const Query& query) const;
    bool queryContainsKey(const Query& query, int poem) const;
    bool hasTokens(int poem) const;
    // One bit per code unit value modulo 64: a text can only contain another when it has all
    // of the other's bits.
    static quint64 letterSignature(const QString& text);

    std::vector<QUuid> m_ids;
    std::vector<QString> m_titles;
    std::vector<QString> m_keys; // NFC title keys
    std::vector<FuzzyMatcher::Prepared> m_matching;
    // What the quick stage reads of a poem, in one place: its key's letters and length and its
    // ascending token ids, here when there are few, else m_tokens[tokenBegin .. + tokenCount).
    struct QuickForm {
        static constexpr int inlineCapacity = 3;
        quint64 keyLetters;
        int keyLength;
        int tokenCount;
        int tokenBegin;
        int inlineTokens[inlineCapacity];
        const int* tokens(const std::vector<int>& all) const
        {
            return tokenCount <= inlineCapacity ? inlineTokens : all.data() + tokenBegin;
        }
    };
    std::vector<QuickForm> m_quick;
    std::vector<int> m_tokens;

    QHash<QString, int> m_tokenIdByText;
    std::vector<std::vector<int>> m_tokenPostings;     // token id -> poems
    QHash<QString, std::vector<int>> m_prefixPostings; // word start -> poems (may repeat)
};
