#pragma once

#include <QList>
#include <QString>

// The three spacing presets the toolbars offer, in this order.
enum class ParagraphSpacingOption { compact, normal, airy };

namespace ParagraphSpacingOptions {

QList<ParagraphSpacingOption> allCases();
// "Eng", "Normal", "Luftig" in every language.
QString title(ParagraphSpacingOption option);
double line(ParagraphSpacingOption option);  // 1, 5, 9 points
double after(ParagraphSpacingOption option); // 0, 0, 4 points

} // namespace ParagraphSpacingOptions
