#pragma once

#include <QAbstractButton>

// One entry of the sidebar's "Kategorien" section: symbol, title and a count badge; the
// chosen category is drawn gold on the selection fill. Checked while it is the chosen one.
class CategoryFilterButton : public QAbstractButton {
    Q_OBJECT

public:
    // The symbol is "tray.full" for "Alle Kategorien" and "tag" for a category.
    CategoryFilterButton(const QString& symbolName, const QString& title, QWidget* parent = nullptr);

    void setCount(int count);
    int count() const { return m_count; }
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbolName;
    int m_count = 0;
};
