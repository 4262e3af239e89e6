/*
 * Gives each spacing preset its label and the two spacings it sets, line and after.
 */
#include "editor/ParagraphSpacingOption.h"

namespace ParagraphSpacingOptions {

QList<ParagraphSpacingOption> allCases()
{
    return {ParagraphSpacingOption::compact, ParagraphSpacingOption::normal, ParagraphSpacingOption::airy};
}

QString title(ParagraphSpacingOption option)
{
    switch (option) {
    case ParagraphSpacingOption::compact:
        return QStringLiteral("Eng");
    case ParagraphSpacingOption::normal:
        return QStringLiteral("Normal");
    case ParagraphSpacingOption::airy:
        return QStringLiteral("Luftig");
    }
    // Reached only for a value outside the three cases, which gets an empty title.
    return {};
}

double line(ParagraphSpacingOption option)
{
    // Any option that is neither compact nor normal gets 9.
    return option == ParagraphSpacingOption::compact ? 1 : option == ParagraphSpacingOption::normal ? 5 : 9;
}

double after(ParagraphSpacingOption option)
{
    return option == ParagraphSpacingOption::airy ? 4 : 0;
}

} // namespace ParagraphSpacingOptions
