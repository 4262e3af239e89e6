#pragma once

#include <QHashFunctions>
#include <QString>

// One poem a scanned file might belong to. The poem is named by its id as a 36-character
// upper-case UUID string (the field name keeps the word "ObjectURI", but it never holds an
// object URI of the store). Unchangeable once made.
class MatchCandidate {
public:
    MatchCandidate(QString poemObjectURI, QString poemTitle, double score)
        : m_poemObjectURI(std::move(poemObjectURI))
        , m_poemTitle(std::move(poemTitle))
        , m_score(score)
    {
    }

    const QString& poemObjectURI() const { return m_poemObjectURI; }
    // The title as it stood in the snapshot the matcher was given (empty for none).
    const QString& poemTitle() const { return m_poemTitle; }
    // The similarity of the file's name stem and the title, above 0 and at most 1.
    double score() const { return m_score; }

    // Equal when all three fields are equal.
    bool operator==(const MatchCandidate&) const = default;

    // Best first: a comes before b exactly when a's score is greater. Use with a stable sort
    // so that equal scores keep the order in which they were found.
    static bool bestFirst(const MatchCandidate& a, const MatchCandidate& b) { return a.m_score > b.m_score; }

private:
    QString m_poemObjectURI;
    QString m_poemTitle;
    double m_score;
};

// Hashes over the three fields in order.
size_t qHash(const MatchCandidate& candidate, size_t seed = 0);
