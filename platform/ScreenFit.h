#pragma once

#include <QMargins>
#include <QSize>

#include <optional>

class QScrollArea;
class QScreen;
class QWidget;

// Every window within the free area of its screen (without panels and docks), frame included,
// at any scale: the minimum, fixed and opening sizes a window asks for are bounded by that
// area. Where a window's minimum is larger than the screen, the screen wins and the window's
// lists and scrolled columns take what is left. The frame counted is the one the window
// manager gives the window once it has framed it.
namespace ScreenFit {

constexpr int unbounded = (1 << 24) - 1; // QWIDGETSIZE_MAX

// From its next showing on, `window` asks for `minimum` (and, for a fixed size, `maximum`)
// bounded by its screen's free area, opens no larger than that area and lies inside it; a
// sheet that had to shrink stays centred over its parent.
void keep(QWidget* window, QSize minimum, QSize maximum = QSize(unbounded, unbounded));

// A window's body (everything but the buttons that stay in view) in an area that scrolls it
// once the window is lower or narrower than the body needs, so that nothing in it is squeezed
// or cut; it asks little of the window's layout. A kept window (keep()) opens as large as its
// bodies need, where its screen has the room.
QScrollArea* scrolledBody(QWidget* body);

// The screen a window opens on: a sheet's is its parent's.
QScreen* screenOf(const QWidget* window);

// The frame a window manager gave a window, from the margins the platform reports for it:
// nothing while it reports none, or a negative margin, which no manager draws. On X11, until the
// manager has published a frame's extents, Qt works them out from the window tree; while the
// manager is still framing the window, its new frame is a pixel wide and high, and the margins
// come out short by the window's whole size (taken as they are, the window would fit a screen
// that much larger and lie with its title bar above the screen).
std::optional<QMargins> managerFrame(QMargins reported);

// The window's frame, or until the window manager has framed it, room for a title bar and
// thin borders.
QMargins frameOf(const QWidget* window);

// The largest content size for which the window and its frame fit the free area of its screen.
QSize room(const QWidget* window);

// Moves the window so that it and its frame lie inside the free area of its screen, as far as
// its size allows.
void moveInside(QWidget* window);

} // namespace ScreenFit
