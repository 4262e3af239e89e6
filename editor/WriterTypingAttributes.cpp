/*
 * Merging `current` onto a copy of `defaults` lets properties set in `current` win.
 */
#include "editor/WriterTypingAttributes.h"

namespace WriterTypingAttributes {

QTextCharFormat preservingFormatting(const QTextCharFormat& current, const QTextCharFormat& defaults)
{
    QTextCharFormat result = defaults;
    result.merge(current);
    return result;
}

} // namespace WriterTypingAttributes
