#pragma once

#include <QAbstractButton>

class QPainter;

// A choice of the sidebar (a scope or a category): symbol, title and a count; checked while
// it is the chosen one, when it is drawn gold. Assistive technology reads the title and the
// count as "%d Gedichte".
class SidebarButton : public QAbstractButton {
    Q_OBJECT

public:
    SidebarButton(const QString& symbolName, const QString& title, QWidget* parent = nullptr);

    // The title shown and read out.
    void setTitle(const QString& title);
    void setCount(int count);
    // Reads the count out in the language chosen now.
    void retranslate();
    int count() const { return m_count; }
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }

    QSize minimumSizeHint() const override;

protected:
    const QString& symbolName() const { return m_symbolName; }
    // Gold while chosen, else the muted text colour.
    QColor tint() const;
    // The head both kinds draw first: while chosen, the selection fill with a gold outline of
    // `outlineAlpha`, rounded by `radius`; then the symbol, centred in its frame at the leading
    // edge. The content follows at contentX().
    void paintHead(QPainter& painter, double radius, float outlineAlpha) const;
    static int contentX() { return kHorizontalMargin + kIconFrame + kSpacing; }

    static constexpr int kHorizontalMargin = 8;

private:
    static constexpr int kIconFrame = 14;
    static constexpr int kSpacing = 7;

    QString m_symbolName;
    int m_count = 0;
};
