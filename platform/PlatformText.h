#pragma once

#include <QString>

// The texts that the platform layer words itself (the reasons of file errors, the JSON
// readers' reasons) are German keys like every window text. The application installs the
// lookup of its window texts here, so that these reasons appear in the interface's language;
// without one they stay German.
namespace PlatformText {

using Lookup = QString (*)(const QString& germanKey);

void setLookup(Lookup lookup);

// The text to show for a German key (any thread).
QString localized(const QString& germanKey);

} // namespace PlatformText
