#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

class QPainter;
class QRectF;
class QWidget;

// The visible mark of the keyboard focus in every window: a rounded ring in the accent colour
// over the edge of the widget that holds the focus, whatever the widget paints itself (the
// library's own buttons and tiles, fields, lists, the editor). A widget whose focus is handed
// on to a proxy (the search field's frame around its text, a date field) carries the mark for
// it, except a row of dialog buttons, whose buttons carry their own; the open popup menus and
// lists of pickers carry none.
class FocusRing : public QObject {
    Q_OBJECT

public:
    // Follows the application's focus from now on; more calls change nothing.
    static void install();

    // The widget that shows the mark while `focus` holds the keyboard focus, or none.
    static QWidget* markedWidget(QWidget* focus);

    // The ring's colour and its line, for item views that mark their current row themselves.
    static QColor color();
    static constexpr qreal lineWidth = 2;
    // Drawn in `ringColor`, or without one in color().
    static void paint(QPainter& painter, const QRectF& rect, qreal radius, const QColor& ringColor = QColor());

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FocusRing();
    void follow(QWidget* focus);

    QPointer<QWidget> m_marked;
    QPointer<QWidget> m_overlay;
};
