/*
 * Lays the report out as one flat list without copying it. rowCount derives the number of rows
 * from the group and pair counts, and place() maps a row number to a section header, a group or a
 * pair on every call, so nothing is stored per row. The model keeps a reference to the report,
 * which has to outlive it and stay unchanged while it is shown. The localised headings and formats
 * are looked up in the constructor.
 */
#include "reports/DuplicateListModel.h"

#include "app/L10n.h"

DuplicateListModel::DuplicateListModel(const DuplicateCheckReport& report, QObject* parent)
    : QAbstractListModel(parent)
    , m_report(report)
    , m_groupsTitle(L10n::localized(QStringLiteral("Gleicher Titel")))
    , m_pairsTitle(L10n::localized(QStringLiteral("Ähnliche Titel")))
    , m_similarityFormat(L10n::localized(QStringLiteral("%.0f%% ähnlich")))
    , m_noText(QStringLiteral("• ") + L10n::localized(QStringLiteral("kein Text")))
{
}

int DuplicateListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    const qsizetype groups = m_report.exactGroups.size();
    const qsizetype pairs = m_report.similarPairs.size();
    // For example, 3 groups and 2 pairs give 4 + 3 = 7 rows: row 0 is a section, rows 1 to 3 are
    // groups, row 4 is a section and rows 5 and 6 are pairs. An empty report gives 0 rows.
    return int((groups > 0 ? groups + 1 : 0) + (pairs > 0 ? pairs + 1 : 0));
}

DuplicateListModel::Place DuplicateListModel::place(int row) const
{
    qsizetype r = row;
    const qsizetype groups = m_report.exactGroups.size();
    if (groups > 0) {
        if (r == 0)
            return {Kind::Section, 0};
        if (r <= groups)
            return {Kind::Group, r - 1};
        // Skips the group section. For example, row 5 with 3 groups leaves r = 1, which is pair 0.
        // Without groups, row 0 is section 1.
        r -= groups + 1;
    }
    if (r == 0)
        return {Kind::Section, 1};
    return {Kind::Pair, r - 1};
}

DuplicateListModel::Kind DuplicateListModel::kind(int row) const
{
    return place(row).kind;
}

QList<const DuplicatePoemSnapshot*> DuplicateListModel::poems(int row) const
{
    const Place p = place(row);
    QList<const DuplicatePoemSnapshot*> list;
    if (p.kind == Kind::Group) {
        for (const DuplicatePoemSnapshot& poem : m_report.exactGroups[p.index].poems)
            list << &poem;
    } else if (p.kind == Kind::Pair) {
        const SimilarTitlePair& pair = m_report.similarPairs[p.index];
        // first, then second, the same order as in the pair.
        list << &pair.first << &pair.second;
    }
    return list;
}

QStringList DuplicateListModel::poemLine(const DuplicatePoemSnapshot& poem) const
{
    QStringList pieces{poem.title, QStringLiteral("•"), poem.dateText};
    if (!poem.category.isEmpty())
        pieces << QStringLiteral("•") << poem.category;
    if (!poem.hasText)
        pieces << m_noText;
    return pieces;
}

QVariant DuplicateListModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end get nothing, since place() does not check the range itself.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Place p = place(index.row());
    switch (role) {
    case KindRole:
        return int(p.kind);
    case Qt::DisplayRole:
    case HeadlineRole:
        switch (p.kind) {
        case Kind::Section:
            // Section 0 holds the groups and section 1 the pairs.
            return p.index == 0 ? m_groupsTitle : m_pairsTitle;
        case Kind::Group:
            return m_report.exactGroups[p.index].poems.value(0).title;
        case Kind::Pair:
            // %.0f rounds the percentage. For example, a score of 0.884 gives "88% ähnlich".
            return L10n::format(m_similarityFormat, m_report.similarPairs[p.index].score * 100);
        }
        return {};
    case PoemLinesRole: {
        QVariantList lines;
        for (const DuplicatePoemSnapshot* poem : poems(index.row()))
            lines << poemLine(*poem);
        return lines;
    }
    case IdRole:
        if (p.kind == Kind::Group)
            return m_report.exactGroups[p.index].id;
        if (p.kind == Kind::Pair)
            return m_report.similarPairs[p.index].id;
        return {};
    case Qt::AccessibleTextRole: {
        // Joins the headline and each poem line, with the pieces of a line joined by spaces, for
        // example "88% ähnlich; Nacht • unbekannt; Nacht! • unbekannt • kein Text".
        QStringList parts{data(index, HeadlineRole).toString()};
        for (const DuplicatePoemSnapshot* poem : poems(index.row()))
            parts << poemLine(*poem).join(QLatin1Char(' '));
        return parts.join(QStringLiteral("; "));
    }
    default:
        return {};
    }
}
