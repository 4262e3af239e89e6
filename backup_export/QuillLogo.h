#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

class QPainter;

// The application's logo "QuillLogo", the footer of the exported documents. It is a vector
// picture in the bundled resources; without it the exports simply have no footer.
namespace QuillLogo {

// Where the logo is read from: ":/images/QuillLogo.svg" unless a test points elsewhere
// (an empty or missing path means: no logo).
QString resourcePath();
void setResourcePath(const QString& path);

// The logo's own size in points, when the logo exists and is not empty.
std::optional<QSizeF> size();

// Draws the logo into the rectangle (vector, not tiled). Returns false when there is none.
bool draw(QPainter& painter, const QRectF& target);

// The logo as PNG bytes (square bitmap of the given side in pixels), when it exists.
std::optional<QByteArray> pngData(int sidePixels = 256);

} // namespace QuillLogo
