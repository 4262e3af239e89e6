#pragma once

#include "reports/DuplicateCheckReport.h"

#include <QAbstractListModel>

// The rows of the duplicate check's list: the section "Gleicher Titel" with one row per group of
// equal titles, then the section "Ähnliche Titel" with one row per pair of similar titles, each
// section only when it has rows, both in the report's order. Texts are looked up once, when the
// model is made.
class DuplicateListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum class Kind { Section, Group, Pair };
    enum Role {
        KindRole = Qt::UserRole + 1, // int(Kind)
        // The row's first line: the section's title, the group's title (its first poem's), or
        // the pair's "88% ähnlich".
        HeadlineRole,
        // The poem lines of a group or pair, each a QStringList of its pieces as shown:
        // title, "•", date, then "•" and category when there is one, then "• kein Text" when
        // the poem has no text.
        PoemLinesRole,
        IdRole, // the group's or pair's id; nothing for a section
    };

    explicit DuplicateListModel(const DuplicateCheckReport& report, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    Kind kind(int row) const;
    // The poems of a group or pair row, in the order shown.
    QList<const DuplicatePoemSnapshot*> poems(int row) const;
    // The pieces of one poem line as shown.
    QStringList poemLine(const DuplicatePoemSnapshot& poem) const;

private:
    // Where a row lies: the section row, else an index into the groups or the pairs.
    struct Place {
        Kind kind;
        qsizetype index;
    };
    Place place(int row) const;

    const DuplicateCheckReport& m_report;
    QString m_groupsTitle;
    QString m_pairsTitle;
    QString m_similarityFormat;
    QString m_noText;
};
