/*
 * Holds the rules of the import review as static functions and the state object that one folder
 * scan's review works on. The rules cover the filter tests, the confidence and percentage texts,
 * the candidate order, the sorted poem choices and the title lookup by id. The state takes the
 * poems and proposals once in its constructor and fills the title table there. It sorts the poem
 * choices only on first request and then keeps them. Each setter stores its value and emits the
 * matching signal, and finishRun first unassigns the imported files and then reports the ended
 * run.
 */
#include "import_review/ImportReviewState.h"

#include "app/L10n.h"
#include "app/Poem.h"
#include "platform/JsonWriter.h"

#include <algorithm>
#include <cmath>

namespace {

// An empty chosen id counts as unassigned, the same as none, in every filter and title.
bool isAssigned(const ImportProposal& proposal)
{
    return proposal.chosenPoemObjectURI() && !proposal.chosenPoemObjectURI()->isEmpty();
}

// Plain string order over code points: UTF-16 units above the surrogates move below them, so
// that a comparison of units orders like a comparison of scalar values.
int codePointOrder(char16_t unit)
{
    // Units 0xE000…0xFFFF move down to 0xD800…0xF7FF and surrogates move up to 0xF800…0xFFFF. For
    // example 0xFF01 becomes 0xF701 and sorts before the lead surrogate 0xD83D, which becomes
    // 0xF83D, just as U+FF01 lies below any scalar value above U+FFFF.
    if (unit >= 0xE000)
        return unit - 0x800;
    if (unit >= 0xD800)
        return unit + 0x2000;
    return unit;
}

// The first differing unit decides, and when one string is a prefix of the other the shorter comes
// first, so "Abend" < "Abendlied". There is no case folding and no locale.
bool plainLess(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y)
            return codePointOrder(x) < codePointOrder(y);
    }
    return a.size() < b.size();
}

} // namespace

// ---- Rules ----

QList<ImportReviewState::ProposalFilter> ImportReviewState::allFilters()
{
    return {ProposalFilter::needsMatch, ProposalFilter::lowConfidence, ProposalFilter::matched, ProposalFilter::all};
}

QString ImportReviewState::rawValue(ProposalFilter filter)
{
    switch (filter) {
    case ProposalFilter::needsMatch:
        return QStringLiteral("Offen");
    case ProposalFilter::lowConfidence:
        return QStringLiteral("Unsicher");
    case ProposalFilter::matched:
        return QStringLiteral("Zugeordnet");
    case ProposalFilter::all:
        return QStringLiteral("Alle");
    }
    return QString();
}

// lowLowConfidence looks at the score alone, so an assigned proposal at 0.8 shows under both
// "Unsicher" and "Zugeordnet". A NaN score fails the < test and is not kept there.
bool ImportReviewState::keeps(ProposalFilter filter, const ImportProposal& proposal)
{
    switch (filter) {
    case ProposalFilter::needsMatch:
        return !isAssigned(proposal);
    case ProposalFilter::lowConfidence:
        return proposal.suggestedScore() < 0.85;
    case ProposalFilter::matched:
        return isAssigned(proposal);
    case ProposalFilter::all:
        return true;
    }
    return true;
}

QString ImportReviewState::confidenceLabel(double score)
{
    // A score of 0.92 or more gives "Sehr sicher", 0.9 gives "Gut", 0.8 gives "Unsicher" and 0.7
    // gives "Sehr unsicher".
    if (score >= 0.92)
        return QStringLiteral("Sehr sicher");
    if (score >= 0.85)
        return QStringLiteral("Gut");
    if (score >= 0.75)
        return QStringLiteral("Unsicher");
    return QStringLiteral("Sehr unsicher"); // NaN included
}

QString ImportReviewState::percentText(double score)
{
    // The format rounds while candidateMenuText truncates, so a score of 0.875 reads "88%" here
    // and "87%" in the menu.
    return L10n::format(QStringLiteral("%.0f%%"), score * 100);
}

QList<MatchCandidate> ImportReviewState::sortedCandidates(const ImportProposal& proposal)
{
    QList<MatchCandidate> candidates = proposal.candidates();
    // The sort works on a copy, so the proposal's own candidate order is left unchanged.
    std::stable_sort(candidates.begin(), candidates.end(), MatchCandidate::bestFirst);
    return candidates;
}

std::optional<int> ImportReviewState::bestDifferencePercent(const ImportProposal& proposal)
{
    if (proposal.candidates().size() < 2)
        return std::nullopt;
    const QList<MatchCandidate> sorted = sortedCandidates(proposal);
    // Scores of 0.875 and 0.5 give 37.5, which truncates to 37.
    return int(std::trunc((sorted[0].score() - sorted[1].score()) * 100));
}

QString ImportReviewState::candidateMenuText(const MatchCandidate& candidate)
{
    // A candidate with the score 0.875 reads "Title  (87%)".
    return candidate.poemTitle() + QStringLiteral("  (") + QString::number(int(std::trunc(candidate.score() * 100)))
        + QStringLiteral("%)");
}

QList<ImportReviewState::PoemChoice> ImportReviewState::poemChoices(const QList<Poem*>& poems)
{
    struct Keyed {
        QString key;
        PoemChoice choice;
    };
    // The sort key is the NFC form of the title, so a composed and a decomposed umlaut compare
    // equal, while the choice keeps the title as it was stored. Poems without an id are left out.
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(poems.size()));
    for (const Poem* poem : poems) {
        const std::optional<QUuid> id = poem->id();
        if (!id)
            continue;
        QString title = poem->title().value_or(QStringLiteral("(ohne Titel)"));
        keyed.push_back({title.normalized(QString::NormalizationForm_C), {std::move(title), JsonWriter::uuidString(*id)}});
    }
    // The sort is stable, so poems whose keys are equal keep the order of the input list.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return plainLess(a.key, b.key); });
    QList<PoemChoice> choices;
    choices.reserve(qsizetype(keyed.size()));
    for (Keyed& entry : keyed)
        choices.append(std::move(entry.choice));
    return choices;
}

QList<ImportReviewState::PoemChoice> ImportReviewState::filteredPoemChoices(const QList<PoemChoice>& choices,
                                                                            const QString& search)
{
    // Neither side is normalized, so only the trimming and the lower-casing make texts match.
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty())
        return choices;
    QList<PoemChoice> kept;
    for (const PoemChoice& choice : choices) {
        if (choice.title.toLower().contains(needle))
            kept.append(choice);
    }
    return kept;
}

QHash<QString, QString> ImportReviewState::titlesById(const QList<Poem*>& poems)
{
    // When an id occurs more than once, the title whose NFC form plainLess puts first wins. On a
    // tie the first inserted title stays, just as the stable sort of poemChoices would list it
    // first.
    QHash<QString, QString> titleById;
    titleById.reserve(poems.size());
    for (const Poem* poem : poems) {
        const std::optional<QUuid> id = poem->id();
        if (!id)
            continue;
        const QString title = poem->title().value_or(QStringLiteral("(ohne Titel)"));
        const QString key = JsonWriter::uuidString(*id);
        const auto existing = titleById.constFind(key);
        if (existing == titleById.constEnd())
            titleById.insert(key, title);
        else if (plainLess(title.normalized(QString::NormalizationForm_C), existing->normalized(QString::NormalizationForm_C)))
            titleById.insert(key, title);
    }
    return titleById;
}

QString ImportReviewState::currentChosenTitle(const ImportProposal& proposal, const QHash<QString, QString>& titleById)
{
    if (!isAssigned(proposal))
        return QStringLiteral("—");
    const auto it = titleById.constFind(*proposal.chosenPoemObjectURI());
    return it == titleById.constEnd() ? QStringLiteral("(unbekannt)") : *it;
}

// ---- State ----

ImportReviewState::ImportReviewState(QList<Poem*> poems, QList<ImportProposal> proposals, QByteArray folderBookmark,
                                     bool imagesOnly, ManagedObjectContext& context, QObject* parent)
    : QObject(parent)
    , m_poems(std::move(poems))
    , m_proposals(std::move(proposals))
    , m_folderBookmark(std::move(folderBookmark))
    , m_imagesOnly(imagesOnly)
    , m_context(context)
    , m_titleById(titlesById(m_poems))
    , m_filter(imagesOnly ? ProposalFilter::all : ProposalFilter::needsMatch)
{
}

ImportReviewState::~ImportReviewState() = default;

void ImportReviewState::setChosenPoem(int proposalIndex, const std::optional<QString>& poemIdString)
{
    // An index outside the list is ignored and nothing is emitted.
    if (proposalIndex < 0 || proposalIndex >= m_proposals.size())
        return;
    // No comparison is made with the old value, so proposalChanged fires even when the same poem
    // is chosen again.
    m_proposals[proposalIndex].setChosenPoemObjectURI(poemIdString);
    emit proposalChanged(proposalIndex);
}

void ImportReviewState::clearAssignments(const QSet<QString>& relativePaths)
{
    // An empty set emits nothing. Otherwise proposalsChanged fires even when no path matched.
    if (relativePaths.isEmpty())
        return;
    for (ImportProposal& proposal : m_proposals) {
        if (relativePaths.contains(proposal.relativePath()))
            proposal.setChosenPoemObjectURI(std::nullopt);
    }
    emit proposalsChanged();
}

void ImportReviewState::setFilter(ProposalFilter filter)
{
    // The signal fires even when the filter is unchanged.
    m_filter = filter;
    emit filterChanged(filter);
}

QList<int> ImportReviewState::filteredProposalIndices() const
{
    QList<int> indices;
    indices.reserve(m_proposals.size());
    for (int i = 0; i < m_proposals.size(); ++i) {
        if (keeps(m_filter, m_proposals[i]))
            indices.append(i);
    }
    return indices;
}

const QList<ImportReviewState::PoemChoice>& ImportReviewState::poemChoices() const
{
    // m_poems is set only in the constructor, so the cached list never needs to be rebuilt.
    if (!m_poemChoices)
        m_poemChoices = poemChoices(m_poems);
    return *m_poemChoices;
}

QString ImportReviewState::currentChosenTitle(const ImportProposal& proposal) const
{
    return currentChosenTitle(proposal, m_titleById);
}

void ImportReviewState::setTextImportOptions(const TextImportOptions& options)
{
    // An equal set emits nothing, so a widget write that ends on the same values causes no redraw.
    if (options == m_options)
        return;
    m_options = options;
    emit textImportOptionsChanged();
}

void ImportReviewState::setImporting(bool importing)
{
    m_isImporting = importing;
    emit runStateChanged();
}

void ImportReviewState::setStatusText(const std::optional<QString>& text)
{
    m_statusText = text;
    emit runStateChanged();
}

void ImportReviewState::setProgressText(const std::optional<QString>& text)
{
    m_progressText = text;
    emit runStateChanged();
}

void ImportReviewState::finishRun(const QString& status, const QSet<QString>& importedPaths)
{
    // proposalsChanged fires while m_isImporting is still true, and the single runStateChanged
    // afterwards carries the new status and the ended run together.
    clearAssignments(importedPaths);
    m_isImporting = false;
    m_progressText.reset();
    m_statusText = status;
    emit runStateChanged();
}
