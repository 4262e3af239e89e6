/*
 * Turns poems into title snapshots and searches them in two passes. snapshot() trims titles, drops
 * blank ones and formats dates with a SnapshotTexts made once per check. findExactGroups groups
 * snapshots whose comparison keys are equal, and findSimilarPairs looks only at snapshots outside
 * those groups. The pair search gives each remaining title a Candidate, keeps its rarest tokens as
 * a prefix, and compares a new candidate only with earlier ones that share a prefix token. Cheap
 * token-count and key tests run before FuzzyMatcher's score. check() runs the passes in this order
 * because the second needs the first's groups.
 */
#include "reports/DuplicateChecker.h"

#include "app/L10n.h"
#include "app/Poem.h"
#include "app/TitleKey.h"
#include "import/FuzzyMatcher.h"
#include "platform/Clock.h"
#include "platform/LocalizedCompare.h"

#include <QCollator>
#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace DuplicateChecker {

namespace {

// An empty string counts as ASCII. For an ASCII key every QChar is one user-perceived character,
// so later steps can skip normalisation and grapheme scanning.
bool isAscii(const QString& s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The title key in the form the comparisons use: canonically equivalent keys compare equal.
QString comparisonKey(const QString& title, bool* ascii)
{
    // NFC is applied only when a non-ASCII code unit occurs, since ASCII text is already in NFC.
    // For example, "é" written as e plus a combining accent and the precomposed "é" end up as the
    // same key.
    const QString key = normalizeTitle(title);
    *ascii = isAscii(key);
    return *ascii ? key : key.normalized(QString::NormalizationForm_C);
}

// One title that can take part in a pair.
struct Candidate {
    // The index into the snapshots, needed because skipped snapshots make candidate indices differ
    // from snapshot indices.
    qsizetype position = 0; // in the order of the snapshots
    QString key;
    bool ascii = true;
    int length = 0; // user-perceived characters of the key
    QString first;  // its first user-perceived character
    FuzzyMatcher::Prepared fuzzy;
    // Ids of the candidate's rarest tokens, filled by choosePrefixes.
    std::vector<int> prefixTokens;
};

void measureKey(Candidate& c)
{
    // Each ASCII QChar is one character, so the size is the length and the first QChar is the
    // first character.
    if (c.ascii) {
        c.length = int(c.key.size());
        c.first = c.key.left(1);
        return;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, c.key);
    // Each boundary after the start ends one grapheme. The first boundary found marks the end of
    // the first character, so first can span several code units, such as a letter with a combining
    // mark. Empty keys never reach this function.
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) {
        if (c.length == 0)
            c.first = c.key.left(at);
        ++c.length;
    }
}

// needle occurs in haystack starting and ending on character boundaries.
bool containsKey(const Candidate& haystack, const Candidate& needle)
{
    // A needle with more code units cannot occur in the haystack.
    if (needle.key.size() > haystack.key.size())
        return false;
    // With both keys in ASCII every position is a boundary, so a plain substring test is enough.
    if (haystack.ascii && needle.ascii)
        return haystack.key.contains(needle.key);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, haystack.key);
    // Tries each occurrence in turn, starting one code unit after the previous one, and accepts
    // the first that starts and ends on a boundary. For example, "e" in e plus a combining accent
    // is found by indexOf but rejected, because its end falls before the accent.
    for (qsizetype at = haystack.key.indexOf(needle.key); at >= 0; at = haystack.key.indexOf(needle.key, at + 1)) {
        finder.setPosition(at);
        if (!finder.isAtBoundary())
            continue;
        finder.setPosition(at + needle.key.size());
        if (finder.isAtBoundary())
            return true;
    }
    return false;
}

// Tests 1 to 3 on the keys.
bool keysMayMatch(const Candidate& a, const Candidate& b)
{
    const int shorter = std::min(a.length, b.length);
    const int longer = std::max(a.length, b.length);
    // Tests 1 and 2. For example, lengths 4 and 15 differ by 11 and fail, and any key of 3
    // characters fails.
    if (shorter <= 3 || longer - shorter > 10)
        return false;
    // Test 3, checked in both directions because either key may be the longer one.
    return a.first == b.first || containsKey(a, b) || containsKey(b, a);
}

// Tests 4 and 5; the score when the pair is similar.
std::optional<double> similarScore(const Candidate& a, const Candidate& b)
{
    // Test 4.
    if (a.fuzzy.isEmpty() || b.fuzzy.isEmpty())
        return std::nullopt;
    // The edit distance is at least the difference of the lengths, and the score at most
    // 0.6 + 0.4 × (1 − d / L): a difference above 30 % of the longer form cannot reach 0.88.
    const double la = double(a.fuzzy.text().size());
    const double lb = double(b.fuzzy.text().size());
    const double longer = std::max(la, lb);
    // For example, forms of 20 and 13 characters differ by 7, which is more than 6, so no score is
    // computed. The 1e-9 keeps a difference of exactly 30 % from being rejected by rounding.
    if (longer - std::min(la, lb) > 0.3 * longer + 1e-9)
        return std::nullopt;
    const std::optional<double> score = FuzzyMatcher::similarity(a.fuzzy, b.fuzzy);
    // Test 5. A missing score counts as not similar.
    if (!score || *score < similarityThreshold)
        return std::nullopt;
    return score;
}

// The Jaccard index a pair needs, a hair lower so that rounding never drops a pair.
constexpr double jaccardBound = 0.8 - 1e-9;

// Orders each candidate's tokens rarest first and keeps the prefix that any partner with a
// Jaccard index of at least 0.8 must share: |x| − ⌈0.8·|x|⌉ + 1 tokens. Returns the number of
// distinct tokens; the prefixes hold their ids.
int choosePrefixes(std::vector<Candidate>& candidates)
{
    // Token ids are given in first-seen order. frequency counts the occurrences of each token over
    // all candidates, and tokensOf keeps each candidate's tokens as ids.
    std::unordered_map<std::string_view, int> ids;
    std::vector<std::vector<int>> tokensOf(candidates.size());
    std::vector<int> frequency;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const FuzzyMatcher::Prepared& p = candidates[i].fuzzy;
        for (qsizetype t = 0; t < p.tokenCount(); ++t) {
            const auto [it, added] = ids.try_emplace(p.token(t), int(frequency.size()));
            if (added)
                frequency.push_back(0);
            ++frequency[size_t(it->second)];
            tokensOf[i].push_back(it->second);
        }
    }
    for (size_t i = 0; i < candidates.size(); ++i) {
        std::vector<int>& tokens = tokensOf[i];
        // Rarest first, with ties broken by id, so the prefixes are the same on every run.
        std::sort(tokens.begin(), tokens.end(), [&](int x, int y) {
            return frequency[size_t(x)] != frequency[size_t(y)] ? frequency[size_t(x)] < frequency[size_t(y)] : x < y;
        });
        const size_t size = tokens.size();
        // For example, with 5 tokens the ceiling of just under 4 is 4, so the prefix keeps 5 − 4 +
        // 1 = 2 tokens. With 1 token it keeps 1. With 0 tokens the formula gives 1, and the min
        // caps it at 0.
        const size_t prefix = size - size_t(std::ceil(jaccardBound * double(size))) + 1;
        tokens.resize(std::min(size, prefix));
        candidates[i].prefixTokens = std::move(tokens);
    }
    // The count sizes the holders table, one list per token id.
    return int(frequency.size());
}

} // namespace

SnapshotTexts::SnapshotTexts()
    : dateFormatter(false)
    , unknownDate(L10n::localized(QStringLiteral("unbekannt")))
{
}

PoemValues values(const Poem& poem)
{
    PoemValues v;
    v.id = poem.objectID();
    v.title = poem.title();
    v.date = poem.date();
    v.category = poem.category();
    const std::optional<QString> text = poem.text();
    // A missing text, or one with only white space such as " \n", counts as no text.
    v.hasText = text && std::any_of(text->cbegin(), text->cend(), [](QChar c) { return !c.isSpace(); });
    return v;
}

QList<PoemValues> values(const QList<Poem*>& poems)
{
    QList<PoemValues> result;
    result.reserve(poems.size());
    for (const Poem* poem : poems)
        result.append(values(*poem));
    return result;
}

std::optional<DuplicatePoemSnapshot> snapshot(const PoemValues& values, const SnapshotTexts& texts)
{
    // A missing title is treated as empty, and an empty trimmed title yields no snapshot.
    const QString trimmed = LocalizedCompare::trimmedWhitespaceAndNewlines(values.title.value_or(QString()));
    if (trimmed.isEmpty())
        return std::nullopt;
    DuplicatePoemSnapshot s;
    s.id = values.id.uriRepresentation();
    // Inner newlines become spaces so a title shows on one line.
    s.title = QString(trimmed).replace(u'\n', u' ');
    s.dateText = values.date ? texts.dateFormatter.string(*values.date) : texts.unknownDate;
    // The category can end up empty; the list model then leaves it out.
    s.category = LocalizedCompare::trimmedWhitespaceAndNewlines(values.category.value_or(QString()));
    s.hasText = values.hasText;
    return s;
}

std::optional<DuplicatePoemSnapshot> snapshot(const Poem& poem, const SnapshotTexts& texts)
{
    return snapshot(values(poem), texts);
}

QList<DuplicateTitleGroup> findExactGroups(const QList<DuplicatePoemSnapshot>& snapshots)
{
    // Each key once, and how many titles have it: only keys that two or more share make a
    // group, so the many titles of their own are neither copied nor given a group.
    std::vector<QString> keys;
    keys.reserve(size_t(snapshots.size()));
    QHash<QString, qsizetype> titlesWithKey;
    titlesWithKey.reserve(snapshots.size());
    for (const DuplicatePoemSnapshot& s : snapshots) {
        bool ascii = true;
        keys.push_back(comparisonKey(s.title, &ascii));
        // Keys that normalise to nothing are never counted, so they never form a group.
        if (!keys.back().isEmpty())
            ++titlesWithKey[keys.back()];
    }
    QHash<QString, qsizetype> indexOfKey;
    QList<DuplicateTitleGroup> groups;
    // A group is opened at the first member of a shared key, so before sorting the groups follow
    // first appearance. For example, keys a, b, a, c, b give a = {0, 2} and b = {1, 4}, and c is
    // skipped.
    for (qsizetype i = 0; i < snapshots.size(); ++i) {
        const QString& key = keys[size_t(i)];
        if (key.isEmpty() || titlesWithKey.value(key) < 2)
            continue;
        auto it = indexOfKey.constFind(key);
        if (it == indexOfKey.constEnd()) {
            it = indexOfKey.insert(key, groups.size());
            // The group title is normalizeTitle of its first member's title, without the NFC step
            // of the key.
            groups.append(DuplicateTitleGroup{QUuid(), normalizeTitle(snapshots[i].title), {}});
        }
        groups[*it].poems.append(snapshots[i]);
    }

    const QCollator collator = LocalizedCompare::localizedStandardCollator();
    const auto byTitle = [&](const DuplicatePoemSnapshot& a, const DuplicatePoemSnapshot& b) {
        return collator.compare(a.title, b.title) < 0;
    };
    for (DuplicateTitleGroup& g : groups) {
        // Ids are made only after grouping, so every check gives new ids.
        g.id = QUuid::createUuid();
        // The sort is stable, so titles that compare equal keep their snapshot order.
        std::stable_sort(g.poems.begin(), g.poems.end(), byTitle);
    }
    std::stable_sort(groups.begin(), groups.end(), [&](const DuplicateTitleGroup& a, const DuplicateTitleGroup& b) {
        // front() always exists because each group holds at least two poems.
        return byTitle(a.poems.front(), b.poems.front());
    });
    return groups;
}

QList<SimilarTitlePair> findSimilarPairs(const QList<DuplicatePoemSnapshot>& snapshots,
                                         const QList<DuplicateTitleGroup>& exactGroups)
{
    // Poems are left out by snapshot id, so no member of a group appears in a similar pair.
    QSet<QString> excluded;
    for (const DuplicateTitleGroup& g : exactGroups)
        for (const DuplicatePoemSnapshot& s : g.poems)
            excluded.insert(s.id);

    // Candidates that can pair at all: a key of 4 or more characters and a matching form.
    std::vector<Candidate> candidates;
    candidates.reserve(size_t(snapshots.size()));
    for (qsizetype i = 0; i < snapshots.size(); ++i) {
        if (excluded.contains(snapshots[i].id))
            continue;
        Candidate c;
        c.position = i;
        c.key = comparisonKey(snapshots[i].title, &c.ascii);
        if (c.key.isEmpty())
            continue;
        measureKey(c);
        // Dropping keys of 3 or fewer characters here applies test 1 per title, since a pair with
        // such a key would fail it anyway.
        if (c.length <= 3)
            continue;
        // The fuzzy form is built from the title, not from the key.
        c.fuzzy = FuzzyMatcher::Prepared(snapshots[i].title);
        if (c.fuzzy.isEmpty())
            continue;
        candidates.push_back(std::move(c));
    }
    const int tokenCount = choosePrefixes(candidates);

    struct Found {
        size_t a;
        size_t b;
        double score;
    };
    std::vector<Found> found;
    // The candidates so far that hold a token in their prefix, per token.
    std::vector<std::vector<size_t>> holders(static_cast<size_t>(tokenCount));
    // lastSeenWith[y] == x means y was already compared with x through an earlier shared token.
    // Using x as the stamp avoids clearing the array for each candidate.
    std::vector<size_t> lastSeenWith(candidates.size(), size_t(-1));
    // Each candidate is compared only with earlier ones in the holders lists, so each pair is
    // tested once, with a taken before b in candidate order.
    for (size_t x = 0; x < candidates.size(); ++x) {
        const Candidate& b = candidates[x];
        const double tokensOfB = double(b.fuzzy.tokenCount());
        for (int token : b.prefixTokens) {
            std::vector<size_t>& list = holders[size_t(token)];
            for (size_t y : list) {
                if (lastSeenWith[y] == x)
                    continue;
                lastSeenWith[y] = x;
                const Candidate& a = candidates[y];
                // The Jaccard index is at most the smaller token count over the larger.
                const double tokensOfA = double(a.fuzzy.tokenCount());
                // For example, token counts of 4 and 6 give 4 < 4.8, so the pair is skipped.
                if (std::min(tokensOfA, tokensOfB) < jaccardBound * std::max(tokensOfA, tokensOfB))
                    continue;
                if (!keysMayMatch(a, b))
                    continue;
                if (const std::optional<double> score = similarScore(a, b))
                    found.push_back({y, x, *score});
            }
            // x joins a token's list only after that list has been scanned, so it is not compared
            // with itself through that token.
            list.push_back(x);
        }
    }

    const QCollator collator = LocalizedCompare::localizedStandardCollator();
    // Higher score first, then the localised order of the first title, then candidate indices. The
    // indices make the order strict and the same on every run even though std::sort is not stable.
    std::sort(found.begin(), found.end(), [&](const Found& p, const Found& q) {
        if (p.score != q.score)
            return p.score > q.score;
        const int byTitle =
            collator.compare(snapshots[candidates[p.a].position].title, snapshots[candidates[q.a].position].title);
        if (byTitle != 0)
            return byTitle < 0;
        return p.a != q.a ? p.a < q.a : p.b < q.b;
    });

    QList<SimilarTitlePair> pairs;
    pairs.reserve(qsizetype(found.size()));
    for (const Found& f : found)
        pairs.append({QUuid::createUuid(), snapshots[candidates[f.a].position], snapshots[candidates[f.b].position], f.score});
    return pairs;
}

QList<DuplicatePoemSnapshot> snapshots(const QList<PoemValues>& values, const SnapshotTexts& texts)
{
    QList<DuplicatePoemSnapshot> result;
    result.reserve(values.size());
    for (const PoemValues& v : values)
        if (std::optional<DuplicatePoemSnapshot> s = snapshot(v, texts))
            result.append(std::move(*s));
    return result;
}

QList<DuplicatePoemSnapshot> snapshots(const QList<Poem*>& poems)
{
    // One SnapshotTexts serves every poem of this call.
    return snapshots(values(poems), SnapshotTexts());
}

DuplicateCheckReport check(const QList<DuplicatePoemSnapshot>& snapshots)
{
    DuplicateCheckReport report;
    report.exactGroups = findExactGroups(snapshots);
    // The similar pairs need the exact groups, so this order is required.
    report.similarPairs = findSimilarPairs(snapshots, report.exactGroups);
    report.id = QUuid::createUuid();
    report.createdAt = quill::Clock::nowUtc();
    // This counts the snapshots, so poems with blank titles are not included.
    report.poemCount = snapshots.size();
    return report;
}

DuplicateCheckReport check(const QList<Poem*>& poems)
{
    return check(snapshots(poems));
}

} // namespace DuplicateChecker
