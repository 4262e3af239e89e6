#pragma once

#include "library/LibraryTypes.h"
#include "library/PoemSearchIndex.h"

#include <QAbstractListModel>

// The rows of the poem list as a model for the list view, with the texts each card shows.
// Which card is selected follows the window's selected poem, not the view's selection.
class PoemListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        ExcerptRole = Qt::UserRole + 1,
        DateTextRole,
        CategoryRole,
        HasTextRole,
        IsPublishedRole,
        InPodcastRole,
        IsSelectedRole,
        ObjectIDRole,
        RowIdRole,
    };

    explicit PoemListModel(QObject* parent = nullptr);

    void setRows(const PoemRowList& rows);
    // The poems of these rows changed, the rows staying: their cards are read anew.
    void showChangedRows(const QList<int>& rows);
    void setSelectedObjectID(const std::optional<ObjectID>& objectID);
    const PoemRowList& rows() const { return m_rows; }
    // The row of the poem, or -1.
    int rowOf(const ObjectID& objectID) const;
    // The texts a card's height follows, without making the row (see PoemSearchIndex).
    PoemSearchIndex::CardMeasure cardMeasure(int row) const { return m_rows.cardMeasureAt(row); }
    // The card height the list measured for the row at that width (0: not measured), and its
    // keeping, until the poem or the row texts change.
    int cardHeight(int row, int width) const { return m_rows.cardHeightAt(row, width); }
    void keepCardHeight(int row, int width, int height) const { m_rows.keepCardHeightAt(row, width, height); }

    // The texts a card shows besides the row's own.
    struct Texts {
        QString untitled;           // "(ohne Titel)"
        QString untitledAccessible; // "Gedicht ohne Titel"
        QString missingText;        // "kein Text"
        QString published;          // "Veröffentlicht"
    };
    const Texts& texts() const { return m_texts; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    PoemRowList m_rows;
    std::optional<ObjectID> m_selected;
    Texts m_texts;
};
