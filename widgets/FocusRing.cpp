#include "widgets/FocusRing.h"

#include "app/AppTheme.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QPainter>
#include <QTextEdit>
#include <QWidget>

namespace {

// Drawn over the marked widget, which stays usable underneath: the mouse goes through.
class FocusRingOverlay : public QWidget {
public:
    explicit FocusRingOverlay(QWidget* marked)
        : QWidget(marked)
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
        const QRectF area = QRectF(rect()).adjusted(FocusRing::lineWidth / 2, FocusRing::lineWidth / 2,
                                                   -FocusRing::lineWidth / 2, -FocusRing::lineWidth / 2);
        FocusRing::paint(painter, area, std::min(6.0, std::min(area.width(), area.height()) / 2));
    }
};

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

void FocusRing::paint(QPainter& painter, const QRectF& rect, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color(), lineWidth));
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
    m_overlay = new FocusRingOverlay(marked);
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
