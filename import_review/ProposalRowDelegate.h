#pragma once

#include <QStyledItemDelegate>

// Paints one proposal row of the review list: the relative path, the confidence line and
// the assignment line with its "Ändern" button, whose click asks for the assignment menu.
class ProposalRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int rowHeight = 86;
    // Where the "Ändern" button of a row lies.
    static QRect menuButtonRect(const QRect& rowRect);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    void assignmentMenuRequested(int proposalIndex, const QPoint& globalPosition);
};
