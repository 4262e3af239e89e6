#pragma once

// The similar-title pairs found the plain way: every pair of candidates, tests 1 to 5 in turn.
// The reference for the duplicate check's pair search (tests and the benchmark).

#include "app/TitleKey.h"
#include "import/FuzzyMatcher.h"
#include "reports/DuplicateTitleGroup.h"

#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace BruteForcePairs {

struct Pair {
    qsizetype first; // snapshot positions
    qsizetype second;
    double score;
    bool operator==(const Pair&) const = default;
};

struct Candidate {
    qsizetype position;
    QString key;
    QStringList characters; // user-perceived characters of the key
    qsizetype length;       // their number
    QString first;          // the first of them
    FuzzyMatcher::Prepared fuzzy;
};

inline QStringList characters(const QString& s)
{
    QStringList list;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype from = 0;
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) {
        list << s.mid(from, at - from);
        from = at;
    }
    return list;
}

// The needle's characters appear in a row among the haystack's (the plain text search first:
// it must find the needle for the characters to).
inline bool containsCharacters(const QString& haystack, const QStringList& haystackCharacters, const QString& needle,
                               const QStringList& needleCharacters)
{
    return haystack.size() >= needle.size() && haystack.contains(needle)
        && std::search(haystackCharacters.begin(), haystackCharacters.end(), needleCharacters.begin(), needleCharacters.end())
        != haystackCharacters.end();
}

inline std::vector<Candidate> candidates(const QList<DuplicatePoemSnapshot>& snapshots, const QList<DuplicateTitleGroup>& groups)
{
    QSet<QString> excluded;
    for (const DuplicateTitleGroup& g : groups)
        for (const DuplicatePoemSnapshot& s : g.poems)
            excluded.insert(s.id);
    std::vector<Candidate> list;
    for (qsizetype i = 0; i < snapshots.size(); ++i) {
        if (excluded.contains(snapshots[i].id))
            continue;
        const QString key = normalizeTitle(snapshots[i].title).normalized(QString::NormalizationForm_C);
        if (key.isEmpty())
            continue;
        const QStringList c = characters(key);
        list.push_back({i, key, c, c.size(), c.front(), FuzzyMatcher::Prepared(snapshots[i].title)});
    }
    return list;
}

// In the order found (by first, then by second).
inline std::vector<Pair> find(const std::vector<Candidate>& list, double threshold = 0.88)
{
    std::vector<Pair> pairs;
    for (size_t i = 0; i < list.size(); ++i) {
        for (size_t j = i + 1; j < list.size(); ++j) {
            const Candidate& a = list[i];
            const Candidate& b = list[j];
            const qsizetype shorter = std::min(a.length, b.length);
            const qsizetype longer = std::max(a.length, b.length);
            if (shorter <= 3 || longer - shorter > 10)
                continue;
            if (a.first != b.first && !containsCharacters(a.key, a.characters, b.key, b.characters)
                && !containsCharacters(b.key, b.characters, a.key, a.characters))
                continue;
            const std::optional<double> score = FuzzyMatcher::similarity(a.fuzzy, b.fuzzy);
            if (score && *score >= threshold)
                pairs.push_back({a.position, b.position, *score});
        }
    }
    return pairs;
}

} // namespace BruteForcePairs
