/*
 * Builds one import proposal per scanned file by fuzzy-matching the file's name stem against the
 * poem titles of a snapshot. buildProposals builds a TitleIndex and its scratch space once, then
 * for each file gathers candidate poems through the index, scores them and keeps the best `topK`,
 * sorted by score. buildImageProposals reuses that with five candidates, withdraws doubtful
 * automatic choices and reorders the proposals by path.
 */
#include "import/DocumentBatchImporter.h"

#include "import/TitleIndex.h"
#include "platform/JsonWriter.h"
#include "platform/LocalizedCompare.h"

#include <algorithm>

namespace DocumentBatchImporter {

namespace {

// How many poems the index's fallback supplies when no gated candidate scored above 0; it also
// caps the reservation for scores.
constexpr int fallbackLimit = 120;

struct Scored {
    int poem;
    double score;
};

// Scores the poems against the file's stem and appends those with a score above 0.
void score(const TitleIndex& index, const TitleIndex::Query& query, const std::vector<int>& poems, bool gated,
           std::vector<Scored>& out)
{
    for (const int poem : poems) {
        // When gated, poems failing the index's quick test are skipped before the costlier
        // similarity.
        if (gated && !index.passesQuickGate(query, poem))
            continue;
        const std::optional<double> s = FuzzyMatcher::similarity(query.matching, index.matchingForm(poem));
        // A missing similarity and a score of 0 both leave the poem out.
        if (s && *s > 0.0)
            out.push_back({poem, *s});
    }
}

} // namespace

QString nameStem(const QString& fileName)
{
    // For "a.b.docx" the stem is "a.b"; for ".docx" the dot is at 0, so the stem is empty.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? fileName : fileName.left(dot);
}

QList<ImportProposal> buildProposals(const QList<ScannedFile>& files, const QList<PoemEntry>& poemSnapshot, int topK)
{
    QList<ImportProposal> proposals;
    proposals.reserve(files.size());
    if (files.isEmpty())
        return proposals;

    const TitleIndex index(poemSnapshot);
    TitleIndex::Scratch scratch(index);
    std::vector<int> poems;
    std::vector<Scored> scored;
    poems.reserve(512);
    scored.reserve(size_t(std::min(index.size(), fallbackLimit)));

    for (const ScannedFile& file : files) {
        const TitleIndex::Query query = index.query(nameStem(file.fileName));
        scored.clear();
        index.candidates(query, scratch, poems);
        score(index, query, poems, true, scored);
        // The ungated fallback runs only when the gated pass kept nothing.
        if (scored.empty()) {
            index.fallback(query, fallbackLimit, poems);
            score(index, query, poems, false, scored);
        }
        std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
        // A negative `topK` counts as 0, which leaves the file with an empty proposal below.
        scored.resize(std::min(scored.size(), size_t(std::max(topK, 0))));

        QList<MatchCandidate> candidates;
        candidates.reserve(qsizetype(scored.size()));
        for (const Scored& s : scored)
            candidates.append(MatchCandidate(JsonWriter::uuidString(index.id(s.poem)), index.title(s.poem), s.score));

        if (candidates.isEmpty()) {
            proposals.append(ImportProposal(file.fileName, file.relativePath, {}, std::nullopt, std::nullopt, 0.0, std::nullopt));
            continue;
        }
        const MatchCandidate& best = candidates.first();
        std::optional<QString> chosen;
        // A best score of 0.9 is chosen; 0.84 is only suggested.
        if (best.score() >= automaticChoiceScore)
            chosen = best.poemObjectURI();
        proposals.append(ImportProposal(file.fileName, file.relativePath, candidates, best.poemObjectURI(), best.poemTitle(),
                                        best.score(), chosen));
    }
    return proposals;
}

QList<ImportProposal> buildImageProposals(const QList<ScannedFile>& files, const QList<PoemEntry>& poemSnapshot)
{
    QList<ImportProposal> proposals = buildProposals(files, poemSnapshot, 5);
    for (ImportProposal& proposal : proposals) {
        const QList<MatchCandidate>& candidates = proposal.candidates();
        // Scores 0.92 and 0.86 lie 0.06 apart, under 0.08, so the choice is cleared while the
        // suggestion stays.
        if (candidates.size() >= 2 && candidates[0].score() - candidates[1].score() < pictureMargin)
            proposal.setChosenPoemObjectURI(std::nullopt);
    }
    std::stable_sort(proposals.begin(), proposals.end(), [](const ImportProposal& a, const ImportProposal& b) {
        return LocalizedCompare::localizedStandardCompare(a.relativePath(), b.relativePath()) < 0;
    });
    return proposals;
}

} // namespace DocumentBatchImporter
