#pragma once

#include <QHash>
#include <QStyledItemDelegate>

class QAbstractItemView;

// Draws one poem card of the list: title (at most two lines), excerpt (at most two lines)
// and the meta line (date, category, "kein Text", published and podcast symbols), on a
// rounded card that turns gold-bordered with a leading bar when selected. The card height
// follows the number of title and excerpt lines.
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
    // 1 or 2: a text wider than the line takes two (and is cut after the second).
    int lineCount(const QString& text, const QFont& font, int width, QHash<QString, int>& advances) const;

    QAbstractItemView* m_view;
    mutable QHash<QString, int> m_titleAdvances;
    mutable QHash<QString, int> m_excerptAdvances;
};
