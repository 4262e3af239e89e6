#include "widgets/FocusRing.h"

#include "app/AppTheme.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QPainter>
#include <QTextEdit>
#include <QWidget>

#include <cstdlib>
#include <optional>

namespace {

// Drawn over the marked widget, which stays usable underneath: the mouse goes through.
class FocusRingOverlay : public QWidget {
public:
    FocusRingOverlay(QWidget* marked, QColor color)
        : QWidget(marked)
        , m_color(color)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setGeometry(marked->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect()).adjusted(FocusRing::lineWidth / 2, FocusRing::lineWidth / 2, -FocusRing::lineWidth / 2,
                                                    -FocusRing::lineWidth / 2);
        FocusRing::paint(painter, area, std::min(6.0, std::min(area.width(), area.height()) / 2), m_color);
    }

private:
    QColor m_color;
};

// The colour of the face a widget shows just inside its edge, where the ring runs: the mean of
// a thin strip across its middle.
std::optional<QColor> faceColor(QWidget* widget)
{
    const int width = widget->width();
    const int height = widget->height();
    if (width < 12 || height < 8)
        return std::nullopt;
    const QImage strip = widget->grab(QRect(width / 4, 3, width / 2, 2)).toImage().convertToFormat(QImage::Format_ARGB32);
    double red = 0, green = 0, blue = 0, weight = 0;
    for (int y = 0; y < strip.height(); ++y) {
        for (int x = 0; x < strip.width(); ++x) {
            const QColor pixel = QColor::fromRgba(strip.pixel(x, y));
            red += pixel.redF() * pixel.alphaF();
            green += pixel.greenF() * pixel.alphaF();
            blue += pixel.blueF() * pixel.alphaF();
            weight += pixel.alphaF();
        }
    }
    if (weight < strip.width() * strip.height() / 2.0)
        return std::nullopt; // mostly see-through: the ring stands on what lies behind
    return QColor::fromRgbF(float(red / weight), float(green / weight), float(blue / weight));
}

// The ring in the accent colour, except on a face of about that colour (a button filled in the
// accent), where the accent would vanish: there it is dark.
QColor ringColorOn(QWidget* marked)
{
    const QColor accent = FocusRing::color();
    const std::optional<QColor> face = faceColor(marked);
    if (!face)
        return accent;
    const int distance =
        std::abs(face->red() - accent.red()) + std::abs(face->green() - accent.green()) + std::abs(face->blue() - accent.blue());
    return distance < 150 ? AppTheme::libraryBlack() : accent;
}

} // namespace

FocusRing::FocusRing()
    : QObject(qApp)
{
    setObjectName(QStringLiteral("focusRingFollower"));
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
}

void FocusRing::install()
{
    if (!qApp || qApp->findChild<FocusRing*>(QStringLiteral("focusRingFollower"), Qt::FindDirectChildrenOnly))
        return;
    auto* ring = new FocusRing;
    ring->follow(QApplication::focusWidget());
}

QWidget* FocusRing::markedWidget(QWidget* focus)
{
    if (!focus || focus->isWindow())
        return nullptr;
    const Qt::WindowType type = focus->window()->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip)
        return nullptr;
    // A text that is only read and selected with the mouse takes no keys: it carries no mark.
    if (const auto* text = qobject_cast<const QTextEdit*>(focus);
        text && !(text->textInteractionFlags() & (Qt::TextEditable | Qt::TextSelectableByKeyboard)))
        return nullptr;
    QWidget* marked = focus;
    while (QWidget* parent = marked->parentWidget()) {
        if (parent->isWindow() || parent->focusProxy() != marked)
            break;
        // A row of dialog buttons hands its focus to its first button only as the way in:
        // each button carries its own mark, never the row with its empty room.
        if (qobject_cast<QDialogButtonBox*>(parent))
            break;
        marked = parent;
    }
    return marked;
}

QColor FocusRing::color()
{
    return AppTheme::accent();
}

void FocusRing::paint(QPainter& painter, const QRectF& rect, qreal radius, const QColor& ringColor)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ringColor.isValid() ? ringColor : color(), lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
}

void FocusRing::follow(QWidget* focus)
{
    QWidget* marked = markedWidget(focus);
    if (marked == m_marked && m_overlay)
        return;
    if (m_marked)
        m_marked->removeEventFilter(this);
    delete m_overlay.data();
    m_marked = marked;
    if (!marked)
        return;
    marked->installEventFilter(this);
    m_overlay = new FocusRingOverlay(marked, ringColorOn(marked));
    m_overlay->show();
    m_overlay->raise();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_marked && m_overlay) {
        switch (event->type()) {
        case QEvent::Resize:
            m_overlay->setGeometry(m_marked->rect());
            break;
        case QEvent::ChildAdded:
            // Stays above the children the marked widget makes later.
            if (static_cast<QChildEvent*>(event)->child() != m_overlay)
                m_overlay->raise();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
