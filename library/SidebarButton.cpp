#include "library/SidebarButton.h"

#include "app/AppTheme.h"
#include "app/L10n.h"

SidebarButton::SidebarButton(const QString& symbolName, const QString& title, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbolName(symbolName)
{
    setText(title);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCount(0);
}

void SidebarButton::setCount(int count)
{
    m_count = count;
    setAccessibleDescription(L10n::localizedCountFormat(QStringLiteral("%d Gedichte"), count));
    update();
}

void SidebarButton::setSelected(bool selected)
{
    setChecked(selected);
    update();
}

QSize SidebarButton::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

QColor SidebarButton::tint() const
{
    return isChecked() ? AppTheme::gold() : AppTheme::libraryMutedText();
}
