#pragma once

#include <QString>

// Paths with their symbolic links resolved as far as the path exists, as the platform resolves
// a file URL's links: a file that has gone keeps its name below its resolved folder, so it is
// still known to lie in that folder, and a link that leads nowhere is followed to where it
// points.
namespace ResolvedPath {

// The absolute, clean path with the links of its existing part resolved and the missing rest
// appended as it is. A path of which nothing exists comes back clean and absolute.
QString resolve(const QString& path);

// Whether the resolved path lies below the resolved folder (the folder itself is not below it).
// False when the folder does not exist.
bool isInside(const QString& path, const QString& folder);

} // namespace ResolvedPath
