/*
 * Shortens titles for display. prefix() cuts at a length without splitting a surrogate pair, and
 * bounded() appends U+2026 (horizontal ellipsis) beyond shownLength. showInField() shows titles
 * longer than editableLength shortened and read-only, with an explaining tooltip.
 */
#include "app/ShownText.h"

#include "app/L10n.h"

#include <QLineEdit>

namespace ShownText {

QString prefix(const QString& text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    // If the cut would end on a lone high surrogate, one fewer unit is kept, so a character
    // outside the BMP that straddles the limit is dropped whole.
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

QString bounded(const QString& text)
{
    if (text.size() <= shownLength)
        return text;
    return prefix(text) + QChar(0x2026);
}

void showInField(QLineEdit* field, const QString& title)
{
    const bool editable = title.size() <= editableLength;
    const QString shown = editable ? title : bounded(title);
    // setText resets the cursor and undo history, so it is called only when the text differs.
    if (field->text() != shown)
        field->setText(shown);
    // Read-only state and tooltip switch together, and only when editability actually flips.
    if (field->isReadOnly() == editable) {
        field->setReadOnly(!editable);
        field->setToolTip(editable ? QString()
                                   : L10n::localized(QStringLiteral("Dieser Titel ist zu lang, um ihn hier zu bearbeiten.")));
    }
}

} // namespace ShownText
