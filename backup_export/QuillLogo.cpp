/*
 * Reads the logo SVG from a path guarded by a mutex and renders it on demand. size and draw parse
 * the file anew on every call, while pngData caches the rendered bitmaps. load accepts a file only
 * when it parses and its view box has a positive width and height, so every caller can divide by
 * that box.
 */
#include "backup_export/QuillLogo.h"

#include "backup_export/ExportStyle.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>

namespace QuillLogo {

namespace {

QMutex pathMutex;
// A function-local static, so the default path exists before its first use; reads and writes of it
// go through pathMutex.
QString& overridePath()
{
    static QString path = QStringLiteral(":/images/QuillLogo.svg");
    return path;
}

// The SVG bytes, or nothing when the logo is missing.
std::optional<QByteArray> svgBytes()
{
    const QString path = resourcePath();
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool load(QSvgRenderer& renderer)
{
    const std::optional<QByteArray> bytes = svgBytes();
    if (!bytes || !renderer.load(*bytes) || !renderer.isValid())
        return false;
    const QSizeF s = renderer.viewBoxF().size();
    return s.width() > 0 && s.height() > 0;
}

} // namespace

QString resourcePath()
{
    QMutexLocker lock(&pathMutex);
    return overridePath();
}

void setResourcePath(const QString& path)
{
    QMutexLocker lock(&pathMutex);
    overridePath() = path;
}

std::optional<QSizeF> size()
{
    QSvgRenderer renderer;
    if (!load(renderer))
        return std::nullopt;
    const QSize declared = renderer.defaultSize();
    // The declared size is preferred; without a positive one, the view box size is used.
    if (declared.width() > 0 && declared.height() > 0)
        return QSizeF(declared);
    return renderer.viewBoxF().size();
}

bool draw(QPainter& painter, const QRectF& target)
{
    QSvgRenderer renderer;
    if (!load(renderer))
        return false;
    renderer.render(&painter, target);
    return true;
}

namespace {

std::optional<QByteArray> renderPNG(int sidePixels)
{
    QSvgRenderer renderer;
    if (!load(renderer) || sidePixels <= 0)
        return std::nullopt;
    const QSizeF s = renderer.viewBoxF().size();
    // The longer side becomes sidePixels and the other side keeps the proportions: a 100 x 50 view
    // box at 256 gives a scale of 2.56 and a 256 x 128 image.
    const double scale = sidePixels / std::max(s.width(), s.height());
    QImage image(QSize(qRound(s.width() * scale), qRound(s.height() * scale)), QImage::Format_ARGB32_Premultiplied);
    // The image is filled transparent first, because the pixels of a new QImage are uninitialised.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), image.size()));
    }
    return ExportStyle::pngBytes(image);
}

} // namespace

std::optional<QByteArray> pngData(int sidePixels)
{
    // The logo does not change while the program runs: render it once per source and size.
    static QMutex cacheMutex;
    static QHash<std::pair<QString, int>, std::optional<QByteArray>> cache;
    // The path is read before cacheMutex is taken, so the two mutexes are never held at once.
    const auto key = std::make_pair(resourcePath(), sidePixels);
    QMutexLocker lock(&cacheMutex);
    auto it = cache.find(key);
    // Failures are cached too, as nullopt. Because the key includes the path, a source set through
    // setResourcePath is rendered afresh.
    if (it == cache.end())
        it = cache.insert(key, renderPNG(sidePixels));
    return *it;
}

} // namespace QuillLogo
