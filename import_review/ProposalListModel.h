#pragma once

#include "import/ImportProposal.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

// The rows of the review list: one per shown proposal index. Rows are painted by
// ProposalRowDelegate from the texts below, computed when asked, so thousands of proposals
// cost only their index list.
class ProposalListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        ProposalIndexRole = Qt::UserRole + 1, // index into the proposals
        PathRole,                             // the relative path
        ConfidenceRole,                       // "Sehr sicher" …
        PercentRole,                          // "88%"
        DifferenceRole,                       // "Δ 7%" or empty
        SuggestedRole,                        // "→ Titel" or empty
        AssignmentRole,                       // the chosen poem's title, "—" or "(unbekannt)"
    };

    ProposalListModel(const QList<ImportProposal>& proposals, const QHash<QString, QString>& titleById,
                      QObject* parent = nullptr);

    // Shows these proposal indices, in this order.
    void setShownIndices(QList<int> indices);
    const QList<int>& shownIndices() const { return m_shown; }
    // The row of a proposal changed (its assignment).
    void proposalChanged(int proposalIndex);
    // The row that shows a proposal, -1 when it is not shown.
    int rowOf(int proposalIndex) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const QList<ImportProposal>& m_proposals;
    const QHash<QString, QString>& m_titleById;
    QList<int> m_shown;
};
