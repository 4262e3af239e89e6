/*
 * Maps each text colour option to its toolbar title, the colour the text command applies, and the
 * colour and outline of its swatch, while allCases() gives the order in which the options are
 * offered. swatchColor() falls back to textColor() for every option but standard, so changing a
 * textColor() value also changes that option's swatch.
 */
#include "editor/TextColorOption.h"

#include "app/AppTheme.h"
#include "app/L10n.h"

namespace TextColorOptions {

QList<TextColorOption> allCases()
{
    return {TextColorOption::standard, TextColorOption::accent, TextColorOption::secondary,
            TextColorOption::red,      TextColorOption::blue,   TextColorOption::green};
}

QString title(TextColorOption option)
{
    switch (option) {
    case TextColorOption::standard:
        return QStringLiteral("Standard");
    case TextColorOption::accent:
        return QStringLiteral("Gold");
    case TextColorOption::secondary:
        return QStringLiteral("Grau");
    case TextColorOption::red:
        return QStringLiteral("Rot");
    case TextColorOption::blue:
        return QStringLiteral("Blau");
    case TextColorOption::green:
        // Only green goes through L10n::localized; every other case returns its literal as it
        // stands.
        return L10n::localized(QStringLiteral("Grün"));
    }
    // Reached only for a value outside the enumerators, and gives an empty title.
    return {};
}

QColor textColor(TextColorOption option)
{
    switch (option) {
    case TextColorOption::standard:
        // A default-constructed QColor is invalid, which callers take as applying no colour.
        return {};
    case TextColorOption::accent:
        return AppTheme::accentNSColor();
    case TextColorOption::secondary:
        return QColor(142, 142, 147); // reads on the dark card and on the paper
    case TextColorOption::red:
        return QColor(255, 59, 48);
    case TextColorOption::blue:
        return QColor(0, 122, 255);
    case TextColorOption::green:
        return QColor(52, 199, 89);
    }
    return {};
}

QColor swatchColor(TextColorOption option)
{
    // Standard has only the invalid text colour, so its swatch gets a fixed colour to show
    // instead.
    if (option == TextColorOption::standard)
        return QColor(221, 211, 196); // the text colour of the card
    return textColor(option);
}

QColor swatchOutline(TextColorOption option)
{
    // These two options get a grey outline at 75% opacity, and every other option a white one at
    // 35%.
    if (option == TextColorOption::standard || option == TextColorOption::secondary) {
        QColor grey(142, 142, 147);
        grey.setAlphaF(0.75f);
        return grey;
    }
    QColor white(Qt::white);
    white.setAlphaF(0.35f);
    return white;
}

} // namespace TextColorOptions
