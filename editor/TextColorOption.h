#pragma once

#include <QColor>
#include <QList>
#include <QString>

// The six text colours the toolbars offer, in this order.
enum class TextColorOption { standard, accent, secondary, red, blue, green };

namespace TextColorOptions {

QList<TextColorOption> allCases();
// "Standard", "Gold", "Grau", "Rot", "Blau" in every language; "Grün" is looked up.
QString title(TextColorOption option);
// The colour the text command applies. Standard is no colour at all (invalid): the text then
// follows the view, light on the dark card and dark on the paper.
QColor textColor(TextColorOption option);
// The colour of the option's swatch.
QColor swatchColor(TextColorOption option);
// The outline of the swatch: the darker one for standard and secondary, the light one else.
QColor swatchOutline(TextColorOption option);

} // namespace TextColorOptions
