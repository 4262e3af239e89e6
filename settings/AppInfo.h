#pragma once

#include <QVariant>
#include <QVariantMap>

// The application's version as the About window and the feedback mail show it.
namespace AppInfo {

// The build's information: "shortVersion" (the release, e.g. "1.2") and "build" (the build
// number), taken from the build configuration.
QVariantMap bundleInfo();

// The short version, " (", the build and ")". A value that is missing or not a text counts as
// missing: the short version is then "1.0", the build "1".
QString versionText();
QString versionText(const QVariantMap& info);

} // namespace AppInfo
