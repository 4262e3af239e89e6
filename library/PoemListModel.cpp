/*
 * Holds the poem rows and the localized card texts as a flat Qt list model and reports changes to
 * the view. setRows resets the model and looks up the fixed texts again. showChangedRows and
 * setSelectedObjectID emit dataChanged for single rows. The selection is an ObjectID kept apart
 * from the rows, so it survives setRows and is compared per row in data().
 */
#include "library/PoemListModel.h"

#include "app/L10n.h"

PoemListModel::PoemListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void PoemListModel::setRows(const PoemRowList& rows)
{
    beginResetModel();
    m_rows = rows;
    // Looked up once per reload: painting must not look texts up per card.
    m_texts.untitled = L10n::localized(QStringLiteral("(ohne Titel)"));
    m_texts.untitledAccessible = L10n::localized(QStringLiteral("Gedicht ohne Titel"));
    m_texts.missingText = L10n::localized(QStringLiteral("kein Text"));
    m_texts.published = L10n::localized(QStringLiteral("Veröffentlicht"));
    endResetModel();
}

void PoemListModel::showChangedRows(const QList<int>& rows)
{
    for (const int row : rows) {
        // Row numbers outside the current rows are ignored.
        if (row >= 0 && row < m_rows.size())
            emit dataChanged(index(row), index(row));
    }
}

void PoemListModel::setSelectedObjectID(const std::optional<ObjectID>& objectID)
{
    // Selecting the same poem again, or nothing twice, emits nothing.
    if (m_selected == objectID)
        return;
    // The old row is found before the ID changes and the new one after; a poem not in the rows
    // gives -1 and no signal. Only IsSelectedRole is named, which the list takes as leaving
    // heights unchanged.
    const int before = m_selected ? rowOf(*m_selected) : -1;
    m_selected = objectID;
    const int after = m_selected ? rowOf(*m_selected) : -1;
    for (const int row : {before, after}) {
        if (row >= 0)
            emit dataChanged(index(row), index(row), {IsSelectedRole});
    }
}

int PoemListModel::rowOf(const ObjectID& objectID) const
{
    // A linear scan over all rows.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.objectIDAt(i) == objectID)
            return i;
    }
    return -1;
}

int PoemListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PoemListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const PoemRow& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.title.isEmpty() ? m_texts.untitled : row.title;
    case Qt::AccessibleTextRole:
        return row.title.isEmpty() ? m_texts.untitledAccessible : row.title;
    case Qt::AccessibleDescriptionRole:
        return row.dateText + QStringLiteral(", ") + row.statusText;
    case ExcerptRole:
        return row.excerpt;
    case DateTextRole:
        return row.dateText;
    case CategoryRole:
        return row.category;
    case HasTextRole:
        return row.hasText;
    case IsPublishedRole:
        return row.isPublished;
    case InPodcastRole:
        return row.inPodcast;
    case IsSelectedRole:
        // Computed on each call from the stored selection, so no row holds it.
        return m_selected.has_value() && *m_selected == row.objectID;
    case ObjectIDRole:
        return QVariant::fromValue(row.objectID);
    case RowIdRole:
        return row.id;
    default:
        return QVariant();
    }
}
