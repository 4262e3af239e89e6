#pragma once

#include <QAbstractButton>

// One tile of the sidebar's tool panel: a gold symbol beside a title and a subtitle, on a
// dark rounded tile; dimmed and inert while disabled.
class ToolTile : public QAbstractButton {
    Q_OBJECT

public:
    ToolTile(const QString& title, const QString& subtitle, const QString& symbolName, QWidget* parent = nullptr);

    // The title shown and read out.
    void setTitle(const QString& title);
    QString subtitle() const { return m_subtitle; }
    void setSubtitle(const QString& subtitle);
    QString symbolName() const { return m_symbolName; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_subtitle;
    QString m_symbolName;
};
