#pragma once

#include <QHash>
#include <QStyledItemDelegate>

class QAbstractItemView;

// Draws one poem card of the list: title (at most two lines), excerpt (at most two lines)
// and the meta line (date, category, "kein Text", published and podcast symbols), on a
// rounded card that turns gold-bordered with a leading bar when selected. The card height
// follows the number of title and excerpt lines, judged without making the card's row where
// the texts make that clear (the list asks for every card's height).
class PoemCardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit PoemCardDelegate(QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int padding = 14;
    static constexpr int lineGap = 6;

private:
    int cardWidth() const;

    QAbstractItemView* m_view;
    mutable QHash<QString, int> m_titleAdvances;
    mutable QHash<QString, int> m_excerptAdvances;
};
