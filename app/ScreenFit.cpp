/*
 * Keeps a window inside the screen it appears on. A Keeper child object, found again by its object
 * name so each window has at most one, caps the window's minimum and maximum sizes to the room the
 * screen leaves after the frame. On every Show event it resizes the window to fit its layout and
 * that room, then moves it fully on screen. room() and moveInside() use the screen of the parent's
 * top-level window, falling back to the primary screen. Calling keep() again only replaces the
 * limits.
 */
#include "app/ScreenFit.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace ScreenFit {

namespace {

class Keeper final : public QObject {
public:
    // Parented to the window, so the keeper is destroyed with it and never outlives m_window.
    Keeper(QWidget* window, QSize minimum, QSize maximum)
        : QObject(window)
        , m_window(window)
        , m_minimum(minimum)
        , m_maximum(maximum)
    {
        setObjectName(name());
        apply();
        window->installEventFilter(this);
    }

    static QString name() { return QStringLiteral("screenFitKeeper"); }

    void set(QSize minimum, QSize maximum)
    {
        m_minimum = minimum;
        m_maximum = maximum;
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Sent before the window is mapped, after a sheet was placed over its parent.
        if (watched == m_window && event->type() == QEvent::Show)
            fit();
        return false;
    }

private:
    void apply()
    {
        const QSize bounds = room(m_window);
        // The minimum is shrunk to the room, so a minimum larger than the screen cannot force the
        // window past its edges.
        m_window->setMinimumSize(m_minimum.boundedTo(bounds));
        // A maximum at or above unbounded means no limit on that axis; only finite maxima are
        // capped by the room, so an unlimited axis stays unlimited.
        const bool fixedWidth = m_maximum.width() < unbounded;
        const bool fixedHeight = m_maximum.height() < unbounded;
        m_window->setMaximumSize(fixedWidth ? std::min(m_maximum.width(), bounds.width()) : unbounded,
                                 fixedHeight ? std::min(m_maximum.height(), bounds.height()) : unbounded);
    }

    void fit()
    {
        apply();
        const QSize before = m_window->size();
        // At least what the content needs (a window opens at most two thirds of a screen
        // high), at most what the screen holds.
        QSize size = before;
        if (QLayout* layout = m_window->layout())
            size = size.expandedTo(layout->totalMinimumSize());
        // Shrinking to the room and then growing to minimumSize, which apply() already capped,
        // keeps the size on screen. For example, size 500x300, layout minimum 500x900 and room
        // 1200x700 give 500x700.
        size = size.boundedTo(room(m_window)).expandedTo(m_window->minimumSize());
        if (size != before)
            m_window->resize(size);
        QWidget* parent = m_window->parentWidget() ? m_window->parentWidget()->window() : nullptr;
        // Only a dialog with a parent, and only when its size changed, is re-centred on that
        // parent's top-level window.
        if (size != before && parent && qobject_cast<QDialog*>(m_window))
            m_window->setGeometry(QRect(parent->geometry().center() - QPoint(size.width() / 2, size.height() / 2), size));
        moveInside(m_window);
    }

    QWidget* m_window;
    QSize m_minimum;
    QSize m_maximum;
};

} // namespace

void keep(QWidget* window, QSize minimum, QSize maximum)
{
    // Only direct children are searched, so the keeper of a child window is not taken for this
    // window's own.
    if (QObject* keeper = window->findChild<QObject*>(Keeper::name(), Qt::FindDirectChildrenOnly)) {
        static_cast<Keeper*>(keeper)->set(minimum, maximum);
        return;
    }
    new Keeper(window, minimum, maximum);
}

QScreen* screenOf(const QWidget* window)
{
    // A window with a parent counts on the screen of the parent's top-level window, not its own.
    const QWidget* anchor = window->parentWidget() ? window->parentWidget()->window() : window;
    if (QScreen* screen = anchor->screen())
        return screen;
    return QGuiApplication::primaryScreen();
}

QMargins frameOf(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    // A null margin, whether from no native window or none reported, is replaced by a fixed
    // fallback frame, so sizes still leave space for a frame.
    return frame.isNull() ? QMargins(4, 38, 4, 4) : frame;
}

QSize room(const QWidget* window)
{
    const QScreen* screen = screenOf(window);
    if (!screen)
        return QSize(unbounded, unbounded);
    const QMargins frame = frameOf(window);
    const QSize size = screen->availableGeometry().size()
        - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    // The room is never below 1x1, even when the frame is larger than the available area.
    return size.expandedTo(QSize(1, 1));
}

void moveInside(QWidget* window)
{
    const QScreen* screen = screenOf(window);
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = frameOf(window);
    // outer is the rectangle including the frame: the top-left moved out by the left and top
    // margins, the size grown by all four.
    QRect outer(window->geometry().topLeft() - QPoint(frame.left(), frame.top()), window->size().grownBy(frame));
    if (available.contains(outer))
        return;
    // The max() keeps a window wider than the screen pinned to the left edge. For example, left 0,
    // right 1919, width 800 and x 1500 give clamp(1500, 0, 1120) = 1120.
    outer.moveLeft(std::clamp(outer.left(), available.left(), std::max(available.left(), available.right() - outer.width() + 1)));
    outer.moveTop(std::clamp(outer.top(), available.top(), std::max(available.top(), available.bottom() - outer.height() + 1)));
    // Removing the frame again gives back the client geometry that setGeometry expects.
    window->setGeometry(outer.marginsRemoved(frame));
}

} // namespace ScreenFit
