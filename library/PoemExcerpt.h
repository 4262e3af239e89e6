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

} // namespace PoemExcerpt
