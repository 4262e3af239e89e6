#pragma once

#include <QAbstractButton>

// One scope of the sidebar's "Bibliothek" section: symbol, title and the count below it; the
// chosen scope is drawn gold on the selection fill. Checked while it is the chosen scope.
class ScopeButton : public QAbstractButton {
    Q_OBJECT

public:
    ScopeButton(const QString& symbolName, const QString& title, QWidget* parent = nullptr);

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
