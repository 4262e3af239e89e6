/*
 * Draws the brand logo in a fixed square widget. A size first picks a bundled picture path: the
 * title logo for sizes up to 72, otherwise the large logo, and a gold square symbol when neither
 * is bundled. The chosen picture is rendered once per path and size into a static cache at the
 * application's pixel ratio, and paintEvent centres it inside the widget, scaled to fit.
 */
#include "library/BrandLogo.h"

#include "app/AppTheme.h"
#include "platform/SymbolIcons.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QPainter>

BrandLogo::BrandLogo(int size, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(size, size);
}

QString BrandLogo::imagePath(const QString& name)
{
    // SVG is tried before PNG, so a name bundled in both formats resolves to the SVG.
    for (const char* suffix : {".svg", ".png"}) {
        const QString path = QStringLiteral(":/images/") + name + QLatin1String(suffix);
        if (QFile::exists(path))
            return path;
    }
    return QString();
}

QString BrandLogo::chosenImagePath(int size)
{
    // The title logo is only preferred at 72 and below; if it is not bundled, small sizes fall
    // back to the large logo like any larger size.
    if (size <= 72) {
        const QString title = imagePath(QStringLiteral("QuillTitleLogo"));
        if (!title.isEmpty())
            return title;
    }
    return imagePath(QStringLiteral("QuillLogo"));
}

QPixmap BrandLogo::render(const QString& path, int size)
{
    // Drawn once per picture and size: the pictures are vector drawings.
    static QHash<QString, QPixmap> cache;
    // The key joins path and size, for example "<path>@48", so each size of one picture gets its
    // own cached pixmap.
    const QString key = path + QLatin1Char('@') + QString::number(size);
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    // The picture's own size gives the aspect ratio, with a square when it cannot be read; a
    // 200x100 picture asked for at 48 scales to 48x24.
    QSize fitted = QImageReader(path).size();
    if (!fitted.isValid())
        fitted = QSize(size, size);
    fitted.scale(QSize(size, size), Qt::KeepAspectRatio);
    // Without a QGuiApplication the pixmap is drawn at ratio 1.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const QPixmap picture = QIcon(path).pixmap(fitted, ratio);
    cache.insert(key, picture);
    return picture;
}

QPixmap BrandLogo::picture(int size)
{
    const QString path = chosenImagePath(size);
    if (path.isEmpty())
        return SymbolIcons::pixmap(QStringLiteral("square.fill"), size, AppTheme::gold());
    return render(path, size);
}

void BrandLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPixmap logo = picture(m_size);
    // Uses the device-independent size so a high-density pixmap is laid out at its logical size,
    // then scales it to the widget and centres it by halving the leftover space.
    const QSize shown = logo.deviceIndependentSize().toSize().scaled(size(), Qt::KeepAspectRatio);
    painter.drawPixmap(QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown), logo);
}
