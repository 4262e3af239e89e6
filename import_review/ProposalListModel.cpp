#include "import_review/ProposalListModel.h"

#include "app/L10n.h"
#include "import_review/ImportReviewView.h"

#include <algorithm>

ProposalListModel::ProposalListModel(const QList<ImportProposal>& proposals, const QHash<QString, QString>& titleById,
                                     QObject* parent)
    : QAbstractListModel(parent)
    , m_proposals(proposals)
    , m_titleById(titleById)
{
}

void ProposalListModel::setShownIndices(QList<int> indices)
{
    beginResetModel();
    m_shown = std::move(indices);
    endResetModel();
}

void ProposalListModel::proposalChanged(int proposalIndex)
{
    const int row = rowOf(proposalIndex);
    if (row >= 0)
        emit dataChanged(index(row), index(row));
}

int ProposalListModel::rowOf(int proposalIndex) const
{
    // The shown indices ascend.
    const auto it = std::lower_bound(m_shown.begin(), m_shown.end(), proposalIndex);
    return it != m_shown.end() && *it == proposalIndex ? int(it - m_shown.begin()) : -1;
}

int ProposalListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant ProposalListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const int proposalIndex = m_shown[index.row()];
    const ImportProposal& proposal = m_proposals[proposalIndex];
    switch (role) {
    case ProposalIndexRole:
        return proposalIndex;
    case Qt::DisplayRole:
    case PathRole:
        return proposal.relativePath();
    case ConfidenceRole:
        return ImportReviewView::confidenceLabel(proposal.suggestedScore());
    case PercentRole:
        return ImportReviewView::percentText(proposal.suggestedScore());
    case DifferenceRole: {
        const std::optional<int> difference = ImportReviewView::bestDifferencePercent(proposal);
        return difference ? L10n::localizedFormat(QStringLiteral("Δ %d%%"), *difference) : QString();
    }
    case SuggestedRole:
        return proposal.suggestedTitle() ? QStringLiteral("→ ") + *proposal.suggestedTitle() : QString();
    case AssignmentRole:
        return ImportReviewView::currentChosenTitle(proposal, m_titleById);
    default:
        return {};
    }
}
