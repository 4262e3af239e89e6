/*
 * Styles a sidebar heading: Roboto 10.5 demibold with 1.2 extra pixels between letters, the muted
 * heading colour and 10-pixel side margins.
 */
#include "library/NavSectionLabel.h"

#include "app/RobotoFont.h"
#include "library/LibraryStyle.h"

NavSectionLabel::NavSectionLabel(const QString& title, QWidget* parent)
    : QLabel(parent)
{
    setTitle(title);
    QFont f = RobotoFont::font(10.5, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    setFont(f);
    LibraryStyle::setTextColor(this, headingColor());
    setContentsMargins(10, 0, 10, 0);
}

void NavSectionLabel::setTitle(const QString& title)
{
    setText(title.toUpper());
}
