#include "platform/ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace ScreenFit {

namespace {

// The little a scrolled body asks of its window's layout.
constexpr QSize scrolledBodyMinimum(160, 96);

// Its own meta-object, so that a cast or a search for it finds only its own kind and never a
// plain scroll area (a list, a preview) of the same window.
class ScrolledBody final : public QScrollArea {
    Q_OBJECT

public:
    explicit ScrolledBody(QWidget* body)
    {
        setObjectName(QStringLiteral("scrolledBody"));
        setFrameShape(QFrame::NoFrame);
        // A stop of the Tab key while it has something out of view, so that the arrow and page
        // keys bring every part of it into view (counts and notes take no focus themselves).
        setFocusPolicy(Qt::NoFocus);
        const auto followRange = [this] {
            setFocusPolicy(verticalScrollBar()->maximum() > 0 || horizontalScrollBar()->maximum() > 0 ? Qt::TabFocus
                                                                                                      : Qt::NoFocus);
        };
        connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, followRange);
        connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, followRange);
        // A control in it that takes the focus comes into view, however the focus came to it
        // (a Tab from the window's buttons outside the body, a click, a shortcut).
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && now != this && widget() && widget()->isAncestorOf(now))
                ensureWidgetVisible(now);
        });
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The window's own background shows through.
        viewport()->setAutoFillBackground(false);
        setWidget(body);
        body->setAutoFillBackground(false);
    }

    QSize sizeHint() const override { return needed(widget()->sizeHint().width()); }
    QSize minimumSizeHint() const override { return scrolledBodyMinimum.boundedTo(needed(0)); }

    // How much larger the area must be to show its body whole at the width it has now.
    QSize shortfall() const
    {
        const int width = std::max(viewport()->width(), widget()->minimumSizeHint().width());
        const QSize want = needed(width) - QSize(frameWidth() * 2, frameWidth() * 2);
        const QSize have(viewport()->width() + (verticalScrollBar()->isVisibleTo(this) ? verticalScrollBar()->width() : 0),
                         viewport()->height() + (horizontalScrollBar()->isVisibleTo(this) ? horizontalScrollBar()->height() : 0));
        return (want - have).expandedTo(QSize(0, 0));
    }

private:
    // The body at `width` (at least its minimum width), with the area's frame.
    QSize needed(int width) const
    {
        const QWidget* body = widget();
        const QSize minimum = body->minimumSizeHint().expandedTo(body->minimumSize());
        width = std::max(width, minimum.width());
        const int height = body->hasHeightForWidth() ? std::max(body->heightForWidth(width), minimum.height())
                                                     : std::max(body->sizeHint().height(), minimum.height());
        return QSize(width, height) + QSize(frameWidth() * 2, frameWidth() * 2);
    }
};

// What the window's scrolled bodies lack to be shown whole.
QSize bodiesShortfall(QWidget* window)
{
    QSize shortfall(0, 0);
    for (const ScrolledBody* body : window->findChildren<ScrolledBody*>()) {
        if (body->window() == window && body->isVisibleTo(window)) {
            const QSize lack = body->shortfall();
            shortfall = QSize(std::max(shortfall.width(), lack.width()), shortfall.height() + lack.height());
        }
    }
    return shortfall;
}

class Keeper final : public QObject {
public:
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
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // Sent before the window is mapped, after a sheet was placed over its parent.
            fit();
            break;
        case QEvent::Hide:
            m_framed = false;
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose:
        case QEvent::WindowActivate:
            // The window manager's frame is known once it has framed the window; it may be
            // larger than the one the window was fitted for.
            if (!m_framed && m_window->isVisible())
                refitToFrame();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void apply()
    {
        const QSize bounds = room(m_window);
        m_window->setMinimumSize(m_minimum.boundedTo(bounds));
        const bool fixedWidth = m_maximum.width() < unbounded;
        const bool fixedHeight = m_maximum.height() < unbounded;
        m_window->setMaximumSize(fixedWidth ? std::min(m_maximum.width(), bounds.width()) : unbounded,
                                 fixedHeight ? std::min(m_maximum.height(), bounds.height()) : unbounded);
    }

    QSize bounded(QSize size) const { return size.boundedTo(room(m_window)).expandedTo(m_window->minimumSize()); }

    void fit()
    {
        // Placed by its owner (or, shown before, where it was left).
        const bool placed = m_window->testAttribute(Qt::WA_Moved);
        // On the screen of the window it opens over, fitted to that screen.
        if (!placed)
            centreOverAnchor();
        apply();
        m_framed = hasFrame();
        const QSize before = m_window->size();
        // At least what the content needs (a window opens at most two thirds of a screen
        // high), at most what the screen holds.
        QSize size = before;
        QLayout* layout = m_window->layout();
        if (layout)
            size = size.expandedTo(layout->totalMinimumSize());
        size = bounded(size);
        if (size != before)
            m_window->resize(size);
        if (layout && !m_window->findChildren<ScrolledBody*>().isEmpty()) {
            // Laid out at that size, the scrolled bodies tell what they lack to be shown whole.
            layout->invalidate();
            layout->activate();
            const QSize grown = bounded(size + bodiesShortfall(m_window));
            if (grown != size) {
                size = grown;
                m_window->resize(size);
            }
        }
        // A window nobody placed opens over the window it belongs to (a parentless one over the
        // main window), as Qt places a dialog over its parent; a sheet that had to shrink stays
        // centred over its parent.
        const bool shrunkSheet = size != before && m_window->parentWidget() && qobject_cast<QDialog*>(m_window);
        if (!placed || shrunkSheet)
            centreOverAnchor();
        moveInside(m_window);
    }

    // The window this one opens over: its parent's window, else the main window.
    QWidget* anchor() const
    {
        if (QWidget* parent = m_window->parentWidget())
            return parent->window();
        QWidget* active = QApplication::activeWindow();
        if (active && active != m_window && active->isVisible())
            return active;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != m_window && top->isVisible() && qobject_cast<QMainWindow*>(top))
                return top;
        }
        return nullptr;
    }

    void centreOverAnchor()
    {
        const QWidget* over = anchor();
        if (!over || !over->isVisible())
            return;
        const QSize size = m_window->size();
        m_window->setGeometry(QRect(over->geometry().center() - QPoint(size.width() / 2, size.height() / 2), size));
    }

    bool hasFrame() const
    {
        const QWindow* handle = m_window->windowHandle();
        return handle && managerFrame(handle->frameMargins());
    }

    void refitToFrame()
    {
        if (!hasFrame())
            return;
        m_framed = true;
        apply();
        const QSize size = bounded(m_window->size());
        if (size != m_window->size())
            m_window->resize(size);
        moveInside(m_window);
    }

    QWidget* m_window;
    QSize m_minimum;
    QSize m_maximum;
    bool m_framed = false; // fitted for the frame the window manager gave it
};

} // namespace

void keep(QWidget* window, QSize minimum, QSize maximum)
{
    if (QObject* keeper = window->findChild<QObject*>(Keeper::name(), Qt::FindDirectChildrenOnly)) {
        static_cast<Keeper*>(keeper)->set(minimum, maximum);
        return;
    }
    new Keeper(window, minimum, maximum);
}

QScrollArea* scrolledBody(QWidget* body)
{
    return new ScrolledBody(body);
}

QScreen* screenOf(const QWidget* window)
{
    const QWidget* anchor = window->parentWidget() ? window->parentWidget()->window() : window;
    if (QScreen* screen = anchor->screen())
        return screen;
    return QGuiApplication::primaryScreen();
}

std::optional<QMargins> managerFrame(QMargins reported)
{
    if (reported.isNull() || reported.left() < 0 || reported.top() < 0 || reported.right() < 0 || reported.bottom() < 0)
        return std::nullopt;
    return reported;
}

QMargins frameOf(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return managerFrame(handle ? handle->frameMargins() : QMargins()).value_or(QMargins(4, 38, 4, 4));
}

QSize room(const QWidget* window)
{
    const QScreen* screen = screenOf(window);
    if (!screen)
        return QSize(unbounded, unbounded);
    const QMargins frame = frameOf(window);
    const QSize size = screen->availableGeometry().size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    return size.expandedTo(QSize(1, 1));
}

void moveInside(QWidget* window)
{
    const QScreen* screen = screenOf(window);
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = frameOf(window);
    QRect outer(window->geometry().topLeft() - QPoint(frame.left(), frame.top()), window->size().grownBy(frame));
    if (available.contains(outer))
        return;
    outer.moveLeft(std::clamp(outer.left(), available.left(), std::max(available.left(), available.right() - outer.width() + 1)));
    outer.moveTop(std::clamp(outer.top(), available.top(), std::max(available.top(), available.bottom() - outer.height() + 1)));
    window->setGeometry(outer.marginsRemoved(frame));
}

} // namespace ScreenFit

#include "ScreenFit.moc"
