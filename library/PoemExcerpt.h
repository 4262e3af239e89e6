#pragma once

#include <QString>

// The one-line excerpt of a poem text on its list card: white space runs (line breaks
// included) become one blank, the ends are trimmed, and a text of more than 120
// user-perceived characters is cut to its first 117, trimmed again, followed by "...".
// An empty result means the poem has no text to show.
namespace PoemExcerpt {

constexpr int maximumLength = 120;
constexpr int cutLength = 117;

QString make(const QString& text);

// At most the first `length` code units of a text for measuring and drawing (never half a
// surrogate pair); shares the text when it is short enough. A card or pane that shows a
// bounded part of a title never lays out more than this, whatever the stored length.
constexpr qsizetype shownLength = 1024;
QString shownPrefix(const QString& text, qsizetype length = shownLength);

} // namespace PoemExcerpt
