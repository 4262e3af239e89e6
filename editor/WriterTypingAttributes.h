#pragma once

#include <QTextCharFormat>

namespace WriterTypingAttributes {

// `current` with every property of `defaults` that `current` lacks; a property set in both
// keeps the value of `current`.
QTextCharFormat preservingFormatting(const QTextCharFormat& current, const QTextCharFormat& defaults);

} // namespace WriterTypingAttributes
