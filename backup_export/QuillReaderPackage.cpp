/*
 * Maps each text alignment to and from the string form used in the reader package JSON.
 */
#include "backup_export/QuillReaderPackage.h"

QList<QuillReaderPackage::TextAlignment> QuillReaderPackage::allAlignments()
{
    return {TextAlignment::natural, TextAlignment::left, TextAlignment::center, TextAlignment::right, TextAlignment::justified};
}

QString QuillReaderPackage::rawValue(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::natural:
        return QStringLiteral("natural");
    case TextAlignment::left:
        return QStringLiteral("left");
    case TextAlignment::center:
        return QStringLiteral("center");
    case TextAlignment::right:
        return QStringLiteral("right");
    case TextAlignment::justified:
        return QStringLiteral("justified");
    }
    // Reached only for a value outside the enum; the empty string matches no alignment when read
    // back.
    return {};
}

std::optional<QuillReaderPackage::TextAlignment> QuillReaderPackage::alignmentFromRawValue(const QString& raw)
{
    // A linear, case-sensitive match against each alignment's string; any other string gives
    // nothing.
    for (const TextAlignment alignment : allAlignments()) {
        if (rawValue(alignment) == raw)
            return alignment;
    }
    return std::nullopt;
}
