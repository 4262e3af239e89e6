/*
 * Builds, from a poem snapshot, parallel per-position arrays (ids, raw titles, NFC keys, matching
 * forms, quick forms) and postings from each token id and each three-character token start to
 * positions. A file stem is turned once into a Query. candidates() gathers positions from the
 * postings of the stem's tokens. quickScore() and passesQuickGate() rate a position by the Jaccard
 * overlap of sorted token ids plus key-containment bonuses, and fallback() scans all keys for
 * containment. The Unicode helpers take a fast path when every code unit is below U+0300 and
 * otherwise work on grapheme clusters.
 */
#include "import/TitleIndex.h"

#include "app/TitleKey.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// True when every code unit lies below the combining marks (U+0300): then each code unit is one
// character and the text is already in NFC.
bool isSimple(QStringView s)
{
    for (const QChar c : s) {
        if (c.unicode() >= 0x300)
            return false;
    }
    return true;
}

QString nfc(const QString& s)
{
    // Text with every code unit below U+0300 is already NFC, so normalization is skipped for it.
    return isSimple(s) ? s : s.normalized(QString::NormalizationForm_C);
}

int characterCount(QStringView s)
{
    if (isSimple(s))
        return int(s.size());
    // Counts the boundaries after position 0, and the last of them lies at the end, so the count
    // equals the clusters: for "e", U+0301, "x" the boundaries are at 2 and 3, giving 2.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s.data(), s.size());
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString characterPrefix(const QString& s, int characters)
{
    if (isSimple(s))
        return s.left(characters);
    // Walks at most `characters` boundaries and cuts at the last one reached: for "e", U+0301,
    // "a", "b" and 2 characters, boundaries 2 and 3 give the first three code units; a shorter
    // text comes back whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype end = 0;
    for (int i = 0; i < characters; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        end = next;
    }
    return s.left(end);
}

bool isCharacterBoundary(const QString& s, qsizetype position)
{
    // The ends of the text count as boundaries, so a match at either end passes this test.
    if (position <= 0 || position >= s.size())
        return true;
    // With both neighbours below U+0300 no combining mark can join them, so the finder is not
    // built.
    if (s[position].unicode() < 0x300 && s[position - 1].unicode() < 0x300)
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    finder.setPosition(position);
    return finder.isAtBoundary();
}

// True when `needle` is not empty and occurs in `text` as a run of whole characters.
bool containsCharacters(const QString& text, const QString& needle)
{
    // An empty needle counts as absent, and a needle longer than the text cannot occur in it.
    if (needle.isEmpty() || needle.size() > text.size())
        return false;
    // A hit must start and end on cluster boundaries, so "e" does not match inside "e" plus
    // U+0301; the search resumes one unit past a rejected hit, so overlapping later occurrences
    // are still tried.
    for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1)) {
        if (isCharacterBoundary(text, at) && isCharacterBoundary(text, at + needle.size()))
            return true;
    }
    return false;
}

// The same with a prepared matcher for the needle.
bool containsCharacters(const QString& text, const QStringMatcher& needle, qsizetype length)
{
    // Same rules; `length` is the needle's size in code units and must equal the matcher's pattern
    // length.
    if (length == 0 || length > text.size())
        return false;
    for (qsizetype at = needle.indexIn(text); at >= 0; at = needle.indexIn(text, at + 1)) {
        if (isCharacterBoundary(text, at) && isCharacterBoundary(text, at + length))
            return true;
    }
    return false;
}

bool isStopWord(QStringView token)
{
    // All stop words have 2 to 5 letters.
    if (token.size() < 2 || token.size() > 5)
        return false;
    // The size test before the comparison rejects most words cheaply during the linear scan.
    for (const QString& word : TitleIndex::stopWords()) {
        if (word.size() == token.size() && word == token)
            return true;
    }
    return false;
}

} // namespace

const QStringList& TitleIndex::stopWords()
{
    // A function-local static, built once on the first call; tokens must equal an entry exactly to
    // count as a stop word.
    static const QStringList words = {
        QStringLiteral("der"),   QStringLiteral("die"),   QStringLiteral("das"),   QStringLiteral("und"),
        QStringLiteral("oder"),  QStringLiteral("ein"),   QStringLiteral("eine"),  QStringLiteral("einen"),
        QStringLiteral("einem"), QStringLiteral("einer"), QStringLiteral("im"),    QStringLiteral("in"),
        QStringLiteral("am"),    QStringLiteral("an"),    QStringLiteral("auf"),   QStringLiteral("aus"),
        QStringLiteral("zu"),    QStringLiteral("zum"),   QStringLiteral("zur"),   QStringLiteral("von"),
        QStringLiteral("mit"),   QStringLiteral("ohne"),  QStringLiteral("ich"),   QStringLiteral("du"),
        QStringLiteral("er"),    QStringLiteral("sie"),   QStringLiteral("es"),    QStringLiteral("wir"),
        QStringLiteral("ihr"),   QStringLiteral("man"),   QStringLiteral("nicht"), QStringLiteral("kein"),
        QStringLiteral("keine"),
    };
    return words;
}

QString TitleIndex::normalize(const QString& text)
{
    // Delegates to normalizeTitle, so index keys and stem keys come from the same function.
    return normalizeTitle(text);
}

QSet<QString> TitleIndex::tokenize(const QString& key)
{
    QSet<QString> set;
    for (const QString& token : indexTokens(key))
        set.insert(token);
    return set;
}

std::vector<QString> TitleIndex::indexTokens(QStringView key)
{
    std::vector<QString> tokens;
    // Splits on single blanks, skipping empty pieces. A piece shorter than shortestToken clusters
    // or equal to a stop word is dropped, and a repeat keeps its first place: "der wald und der
    // see" gives "wald" and "see".
    for (const QStringView piece : QStringTokenizer(key, u' ', Qt::SkipEmptyParts)) {
        if (characterCount(piece) < shortestToken || isStopWord(piece))
            continue;
        if (std::find(tokens.begin(), tokens.end(), piece) == tokens.end())
            tokens.push_back(piece.toString());
    }
    return tokens;
}

TitleIndex::TitleIndex(const QList<DocumentBatchImporter::PoemEntry>& poems)
{
    // Maps each id to the position of its first appearance, so a repeated id reuses that slot.
    QHash<QUuid, int> positionById;
    positionById.reserve(poems.size());
    m_ids.reserve(size_t(poems.size()));
    m_titles.reserve(size_t(poems.size()));
    m_keys.reserve(size_t(poems.size()));
    m_tokenIdByText.reserve(poems.size());
    std::vector<std::vector<int>> tokenIdsByPoem;
    tokenIdsByPoem.reserve(size_t(poems.size()));

    for (const auto& poem : poems) {
        int position = positionById.value(poem.id, -1);
        // A new id gets the next position and an empty slot in every per-poem array, keeping the
        // arrays the same length.
        if (position < 0) {
            position = int(m_ids.size());
            positionById.insert(poem.id, position);
            m_ids.push_back(poem.id);
            m_titles.emplace_back();
            m_keys.emplace_back();
            tokenIdsByPoem.emplace_back();
        }
        // Keys are brought to NFC so that comparing code units matches canonical equivalence.
        const QString key = nfc(normalize(poem.title));
        std::vector<int> tokenIds;
        for (const QString& token : indexTokens(key)) {
            auto known = m_tokenIdByText.constFind(token);
            if (known == m_tokenIdByText.constEnd()) {
                // Token ids are handed out in order of first appearance and index m_tokenPostings.
                // Postings are appended per title, so a repeated id posts its position again for
                // each of its titles.
                known = m_tokenIdByText.insert(token, int(m_tokenPostings.size()));
                m_tokenPostings.emplace_back();
            }
            tokenIds.push_back(known.value());
            m_tokenPostings[size_t(known.value())].push_back(position);
            // Only tokens of at least prefixLength clusters get a start posting: "abendlied" is
            // posted under "abe", while a two-character token such as "ob" gets none.
            if (characterCount(token) >= prefixLength)
                m_prefixPostings[characterPrefix(token, prefixLength)].push_back(position);
        }
        // Sorted so that tokenOverlap can merge the poem's ids with a query's in one pass.
        std::sort(tokenIds.begin(), tokenIds.end());
        // A repeated id overwrites title, key and token ids, so the last title wins here while its
        // earlier postings stay.
        m_titles[size_t(position)] = poem.title;
        m_keys[size_t(position)] = key;
        tokenIdsByPoem[size_t(position)] = std::move(tokenIds);
    }

    // Built after the loop from the final titles, one matching form per position.
    m_matching.reserve(m_titles.size());
    for (const QString& title : m_titles)
        m_matching.emplace_back(title);

    m_quick.reserve(m_ids.size());
    for (size_t poem = 0; poem < m_ids.size(); ++poem) {
        const std::vector<int>& ids = tokenIdsByPoem[poem];
        // tokenBegin is where the ids go in m_tokens when more than inlineCapacity of them exist;
        // otherwise they stay inline and m_tokens does not grow. keyLength counts code units of
        // the NFC key.
        QuickForm quick{letterSignature(m_keys[poem]), int(m_keys[poem].size()), int(ids.size()), int(m_tokens.size()), {}};
        if (ids.size() <= size_t(QuickForm::inlineCapacity))
            std::copy(ids.begin(), ids.end(), quick.inlineTokens);
        else
            m_tokens.insert(m_tokens.end(), ids.begin(), ids.end());
        m_quick.push_back(quick);
    }
}

TitleIndex::Query TitleIndex::query(const QString& stem) const
{
    Query q;
    // The stem goes through the same normalization and NFC as the titles, so a stem equal to a
    // title gives an equal key and equal tokens.
    q.key = nfc(normalize(stem));
    q.tokens = indexTokens(q.key);
    int unknown = 0;
    for (const QString& token : q.tokens) {
        // A token no title has gets an id of its own that matches nothing.
        const int id = m_tokenIdByText.value(token, -1);
        // Unknown tokens are numbered upward from m_tokenPostings.size(), above every known id and
        // distinct from each other. With 10 known tokens, a stem with "wald" (id 3) and two
        // unknown tokens gets ids 3, 10 and 11, and the unknown ones still count in the union of
        // tokenOverlap.
        q.tokenIds.push_back(id >= 0 ? id : int(m_tokenPostings.size()) + unknown++);
    }
    std::sort(q.tokenIds.begin(), q.tokenIds.end());
    // The fuzzy form is prepared from the raw stem, not from its key.
    q.matching = FuzzyMatcher::Prepared(stem);
    q.keyMatcher.setPattern(q.key);
    q.keyLetters = letterSignature(q.key);
    return q;
}

void TitleIndex::candidates(const Query& query, Scratch& scratch, std::vector<int>& out) const
{
    out.clear();
    // A new stamp marks every poem unseen at once. On wrap to 0 the marks are cleared and counting
    // restarts at 1, so no stale mark can equal the stamp. The scratch must come from this index,
    // since m_seen is indexed by position.
    if (++scratch.m_stamp == 0) {
        std::fill(scratch.m_seen.begin(), scratch.m_seen.end(), 0);
        scratch.m_stamp = 1;
    }
    const quint32 stamp = scratch.m_stamp;
    // Adds each poem once per query, even when a posting list repeats it or an earlier token
    // already found it.
    auto addAll = [&](const std::vector<int>& poems) {
        for (const int poem : poems) {
            quint32& seen = scratch.m_seen[size_t(poem)];
            if (seen != stamp) {
                seen = stamp;
                out.push_back(poem);
            }
        }
    };
    // The hits of each token: the poems with the token, then those with its word start. The
    // rarest tokens go first, so that when there are too many hits, the cut below keeps the
    // most specific ones.
    struct TokenHits {
        const std::vector<int>* exact = nullptr;
        const std::vector<int>* start = nullptr;
        // Counts repeats: a token's own poems are also posted under its start.
        size_t count() const { return (exact ? exact->size() : 0) + (start ? start->size() : 0); }
    };
    std::vector<TokenHits> tokenHits;
    tokenHits.reserve(query.tokens.size());
    for (const QString& token : query.tokens) {
        TokenHits hits;
        const auto tokenId = m_tokenIdByText.constFind(token);
        if (tokenId != m_tokenIdByText.constEnd())
            hits.exact = &m_tokenPostings[size_t(tokenId.value())];
        // Tokens shorter than prefixLength look up only their exact postings.
        if (characterCount(token) >= prefixLength) {
            const auto prefix = m_prefixPostings.constFind(characterPrefix(token, prefixLength));
            if (prefix != m_prefixPostings.constEnd())
                hits.start = &prefix.value();
        }
        tokenHits.push_back(hits);
    }
    // Stable, so tokens with equal counts keep their order in the stem.
    std::stable_sort(tokenHits.begin(), tokenHits.end(),
                     [](const TokenHits& a, const TokenHits& b) { return a.count() < b.count(); });
    for (const TokenHits& hits : tokenHits) {
        if (hits.exact)
            addAll(*hits.exact);
        if (hits.start)
            addAll(*hits.start);
    }
    // Up to narrowAbove hits are returned unnarrowed.
    if (out.size() <= size_t(narrowAbove))
        return;

    // Too many hits: keep those whose key contains the stem's key, if there are enough.
    std::vector<int> narrowed;
    narrowed.reserve(size_t(narrowLimit));
    const qsizetype keyLength = query.key.size();
    const quint64 keyLetters = query.keyLetters;
    for (const int poem : out) {
        // Most keys fail the cheap tests of keyContainsQuery(); check them here, in the loop.
        const QuickForm& quick = m_quick[size_t(poem)];
        // A key shorter than the stem's key, or lacking one of its letter bits, cannot contain it.
        if (quick.keyLength < keyLength || (keyLetters & ~quick.keyLetters) != 0)
            continue;
        // An empty stem key never counts as contained, so then nothing is narrowed and the cut
        // below applies.
        if (containsCharacters(m_keys[size_t(poem)], query.keyMatcher, keyLength)) {
            narrowed.push_back(poem);
            if (narrowed.size() == size_t(narrowLimit))
                break;
        }
    }
    // With 1000 hits of which 45 contain the key, 45 is below narrowMinimum, so the first 600 of
    // the 1000 are kept in found order.
    if (narrowed.size() >= size_t(narrowMinimum))
        out = std::move(narrowed);
    else
        out.resize(size_t(unnarrowedLimit));
}

quint64 TitleIndex::letterSignature(const QString& text)
{
    // 'a' (97) sets bit 33 and 'A' (65) bit 1; '!' (33) also sets bit 33, so the test can pass
    // without containment, but it never fails when containment holds.
    quint64 bits = 0;
    for (const QChar c : text)
        bits |= quint64(1) << (c.unicode() & 63);
    return bits;
}

bool TitleIndex::keyContainsQuery(int poem, const Query& query) const
{
    // Cheap tests first: most keys are too short or lack one of the query's letters.
    const QuickForm& quick = m_quick[size_t(poem)];
    // Both keys are NFC, so a containing key has at least as many code units as the key it
    // contains.
    if (quick.keyLength < query.key.size() || (query.keyLetters & ~quick.keyLetters) != 0)
        return false;
    return containsCharacters(m_keys[size_t(poem)], query.keyMatcher, query.key.size());
}

bool TitleIndex::queryContainsKey(const Query& query, int poem) const
{
    const QuickForm& quick = m_quick[size_t(poem)];
    // An empty poem key is never contained. The needle changes with each poem, so no prepared
    // matcher is used.
    if (quick.keyLength == 0 || quick.keyLength > query.key.size() || (quick.keyLetters & ~query.keyLetters) != 0)
        return false;
    return containsCharacters(query.key, m_keys[size_t(poem)]);
}

double TitleIndex::tokenOverlap(const Query& query, int poem) const
{
    const int* a = query.tokenIds.data();
    const int* aEnd = a + query.tokenIds.size();
    const QuickForm& quick = m_quick[size_t(poem)];
    const int* b = quick.tokens(m_tokens);
    const int* bEnd = b + quick.tokenCount;
    // Jaccard overlap of two ascending lists of distinct ids: the merge counts the common ids, and
    // the union is the sum of sizes less that count. Query {3, 10, 11} and poem {3, 7} share 1 of
    // 4, giving 0.25. Callers check that both lists are non-empty, since the divisor would
    // otherwise be 0.
    const size_t sizes = size_t(aEnd - a) + size_t(bEnd - b);
    size_t common = 0;
    while (a != aEnd && b != bEnd) {
        if (*a == *b) {
            ++common;
            ++a;
            ++b;
        } else if (*a < *b) {
            ++a;
        } else {
            ++b;
        }
    }
    return double(common) / double(sizes - common);
}

bool TitleIndex::hasTokens(int poem) const
{
    return m_quick[size_t(poem)].tokenCount != 0;
}

double TitleIndex::quickScore(const Query& query, int poem) const
{
    // Without tokens on either side there is no overlap to divide, and the score is 0.
    if (query.tokenIds.empty() || !hasTokens(poem))
        return 0.0;
    double score = tokenOverlap(query, poem);
    if (keyContainsQuery(poem, query))
        score += 0.25;
    if (queryContainsKey(query, poem))
        score += 0.1;
    // Both bonuses hold only for equal keys; then the tokens are equal too, the overlap is 1, and
    // the cap cuts 1.35 to 1.
    return std::min(score, 1.0);
}

bool TitleIndex::passesQuickGate(const Query& query, int poem) const
{
    // Same early exit as quickScore, whose 0 lies below the gate.
    if (query.tokenIds.empty() || !hasTokens(poem))
        return false;
    const double overlap = tokenOverlap(query, poem);
    if (overlap >= quickGate)
        return true;
    // The first bonus alone lifts any overlap to the gate; the second only from 0.15 on.
    if (keyContainsQuery(poem, query))
        return true;
    // overlap + 0.1 is the same sum quickScore forms when only the second bonus applies, so both
    // agree at the gate's edge; the cap at 1 never matters here.
    return overlap + 0.1 >= quickGate && queryContainsKey(query, poem);
}

void TitleIndex::fallback(const Query& query, int limit, std::vector<int>& out) const
{
    out.clear();
    // limit is clamped to 0 .. size(), so a negative limit gives an empty result.
    const int count = std::min(std::max(limit, 0), size());
    // An empty key skips the scan, because containsCharacters rejects an empty needle either way.
    if (!query.key.isEmpty()) {
        for (int poem = 0; poem < size() && int(out.size()) < count; ++poem) {
            // Both tests fail at once for most keys: only one of them can hold for a key of
            // another length, and then only with the letters in place.
            const QuickForm& quick = m_quick[size_t(poem)];
            const bool maybeContains = quick.keyLength >= query.key.size() && (query.keyLetters & ~quick.keyLetters) == 0;
            const bool maybeContained = quick.keyLength <= query.key.size() && (quick.keyLetters & ~query.keyLetters) == 0;
            if (!maybeContains && !maybeContained)
                continue;
            // Positions are scanned in order and the scan stops at count hits, so the earliest
            // matching poems win.
            if (keyContainsQuery(poem, query) || queryContainsKey(query, poem))
                out.push_back(poem);
        }
        if (!out.empty())
            return;
    }
    // No containing or contained key: the first count positions, in snapshot order.
    for (int poem = 0; poem < count; ++poem)
        out.push_back(poem);
}

QList<QUuid> TitleIndex::idsOf(const std::vector<int>& poems) const
{
    QList<QUuid> ids;
    ids.reserve(qsizetype(poems.size()));
    for (const int poem : poems)
        ids.append(id(poem));
    return ids;
}

QList<QUuid> TitleIndex::candidateIDs(const QString& stem) const
{
    // A fresh Scratch per call, sized to the index; users of candidates() can keep one Scratch per
    // thread instead.
    Scratch scratch(*this);
    std::vector<int> poems;
    candidates(query(stem), scratch, poems);
    return idsOf(poems);
}

double TitleIndex::quickScore(const QString& stem, const QString& title)
{
    // Each call builds a whole one-entry index, matching form included. The null id only fills the
    // entry, and position 0 is the title.
    const TitleIndex single({{QUuid(), title}});
    return single.quickScore(single.query(stem), 0);
}

QList<QUuid> TitleIndex::fallbackIDs(const QString& stem, int limit) const
{
    std::vector<int> poems;
    fallback(query(stem), limit, poems);
    return idsOf(poems);
}
