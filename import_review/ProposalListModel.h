#pragma once

#include <QAbstractListModel>
#include <QList>

class ImportReviewState;

// The rows of the review list: one per proposal the state's filter keeps, in proposal order.
// Rows are painted by ProposalRowDelegate from the texts below, computed when asked, so
// thousands of proposals cost only their index list. The model follows the state's signals:
// a changed filter or proposal list shows the rows anew; a changed assignment removes, inserts
// or updates that one row.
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

    explicit ProposalListModel(const ImportReviewState& state, QObject* parent = nullptr);

    // The row that shows a proposal, -1 when it is not shown.
    int rowOf(int proposalIndex) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    // Shows the proposals the filter keeps now.
    void refresh();
    void proposalChanged(int proposalIndex);

    const ImportReviewState& m_state;
    QList<int> m_shown;
};
