#pragma once

#include "import/MatchCandidate.h"

#include <QList>
#include <QString>

#include <optional>

// What a folder scan proposes for one scanned file: the poems it might belong to (best first),
// the poem the matcher suggests, and the poem it is to be imported into. Lives in memory only,
// from the end of a scan until the import review closes. Only the chosen poem changes after
// construction.
class ImportProposal {
public:
    ImportProposal(QString fileName, QString relativePath, QList<MatchCandidate> candidates,
                   std::optional<QString> suggestedPoemObjectURI, std::optional<QString> suggestedTitle, double suggestedScore,
                   std::optional<QString> chosenPoemObjectURI)
        : m_fileName(std::move(fileName))
        , m_relativePath(std::move(relativePath))
        , m_candidates(std::move(candidates))
        , m_suggestedPoemObjectURI(std::move(suggestedPoemObjectURI))
        , m_suggestedTitle(std::move(suggestedTitle))
        , m_suggestedScore(suggestedScore)
        , m_chosenPoemObjectURI(std::move(chosenPoemObjectURI))
    {
    }

    // The proposal's identity: its relative path.
    const QString& id() const { return m_relativePath; }

    // The file's name with its extension.
    const QString& fileName() const { return m_fileName; }
    // The file's path relative to the scanned folder.
    const QString& relativePath() const { return m_relativePath; }
    // Best first; never longer than the number the builder was asked for.
    const QList<MatchCandidate>& candidates() const { return m_candidates; }
    // The first candidate's poem, title and score; nothing, nothing and 0 without candidates.
    const std::optional<QString>& suggestedPoemObjectURI() const { return m_suggestedPoemObjectURI; }
    const std::optional<QString>& suggestedTitle() const { return m_suggestedTitle; }
    double suggestedScore() const { return m_suggestedScore; }
    // The poem (UUID string) the file is to be imported into; nothing leaves the file unassigned.
    const std::optional<QString>& chosenPoemObjectURI() const { return m_chosenPoemObjectURI; }
    void setChosenPoemObjectURI(std::optional<QString> poem) { m_chosenPoemObjectURI = std::move(poem); }

private:
    QString m_fileName;
    QString m_relativePath;
    QList<MatchCandidate> m_candidates;
    std::optional<QString> m_suggestedPoemObjectURI;
    std::optional<QString> m_suggestedTitle;
    double m_suggestedScore;
    std::optional<QString> m_chosenPoemObjectURI;
};
