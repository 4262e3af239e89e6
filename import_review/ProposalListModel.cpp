/*
 * Keeps the ascending list of proposal indices that the state's filter keeps, and answers the
 * view's row queries by reading the state's proposals when asked. A new filter or proposal list
 * resets the whole model. A single changed proposal moves only its own row in or out, or repaints
 * it. The model holds a reference to the state, so the state must outlive it.
 */
#include "import_review/ProposalListModel.h"

#include "app/L10n.h"
#include "import_review/ImportReviewState.h"

#include <algorithm>

ProposalListModel::ProposalListModel(const ImportReviewState& state, QObject* parent)
    : QAbstractListModel(parent)
    , m_state(state)
    , m_shown(state.filteredProposalIndices())
{
    connect(&state, &ImportReviewState::filterChanged, this, &ProposalListModel::refresh);
    connect(&state, &ImportReviewState::proposalsChanged, this, &ProposalListModel::refresh);
    connect(&state, &ImportReviewState::proposalChanged, this, &ProposalListModel::proposalChanged);
}

void ProposalListModel::refresh()
{
    // A full reset, because any number of rows may come or go; views lose their current row and
    // scroll position here, unlike in proposalChanged.
    beginResetModel();
    m_shown = m_state.filteredProposalIndices();
    endResetModel();
}

// A change can move the proposal in or out of the current view: its row alone leaves or comes,
// so that the rows around it, the current row of a view and its scroll position stay.
void ProposalListModel::proposalChanged(int proposalIndex)
{
    const int row = rowOf(proposalIndex);
    // Judged against the current filter, so a new assignment can make a proposal leave a view that
    // filters on assignments.
    const bool kept = ImportReviewState::keeps(m_state.filter(), m_state.proposals()[proposalIndex]);
    if (row >= 0 && !kept) {
        beginRemoveRows(QModelIndex(), row, row);
        m_shown.removeAt(row);
        endRemoveRows();
    } else if (row < 0 && kept) {
        // The insert position keeps m_shown ascending: with {2, 5, 9} shown, proposal 7 goes to
        // row 2, giving {2, 5, 7, 9}.
        const int at = int(std::lower_bound(m_shown.begin(), m_shown.end(), proposalIndex) - m_shown.begin());
        beginInsertRows(QModelIndex(), at, at);
        m_shown.insert(at, proposalIndex);
        endInsertRows();
    } else if (row >= 0) {
        emit dataChanged(index(row), index(row));
    }
}

int ProposalListModel::rowOf(int proposalIndex) const
{
    // The shown indices ascend.
    const auto it = std::lower_bound(m_shown.begin(), m_shown.end(), proposalIndex);
    // A binary search: with {2, 5, 9} shown, proposal 5 is row 1 and proposal 6 gives -1.
    return it != m_shown.end() && *it == proposalIndex ? int(it - m_shown.begin()) : -1;
}

int ProposalListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant ProposalListModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end answer nothing rather than reading outside m_shown.
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const int proposalIndex = m_shown[index.row()];
    const ImportProposal& proposal = m_state.proposals()[proposalIndex];
    switch (role) {
    case ProposalIndexRole:
        return proposalIndex;
    case Qt::DisplayRole:
    case PathRole:
        return proposal.relativePath();
    case ConfidenceRole:
        return ImportReviewState::confidenceLabel(proposal.suggestedScore());
    case PercentRole:
        return ImportReviewState::percentText(proposal.suggestedScore());
    case DifferenceRole: {
        const std::optional<int> difference = ImportReviewState::bestDifferencePercent(proposal);
        // "%%" gives a literal percent sign: a difference of 7 shows as "Δ 7%".
        return difference ? L10n::localizedFormat(QStringLiteral("Δ %d%%"), *difference) : QString();
    }
    case SuggestedRole:
        return proposal.suggestedTitle() ? QStringLiteral("→ ") + *proposal.suggestedTitle() : QString();
    case AssignmentRole:
        return m_state.currentChosenTitle(proposal);
    default:
        return {};
    }
}
