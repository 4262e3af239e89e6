#include "library/BrandLogo.h"

#include "app/AppTheme.h"
#include "platform/SymbolIcons.h"

#include <QFile>
#include <QIcon>
#include <QPainter>

BrandLogo::BrandLogo(int size, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(size, size);
}

QString BrandLogo::imagePath(const QString& name)
{
    for (const char* suffix : {".svg", ".png"}) {
        const QString path = QStringLiteral(":/images/") + name + QLatin1String(suffix);
        if (QFile::exists(path))
            return path;
    }
    return QString();
}

QString BrandLogo::chosenImagePath(int size)
{
    if (size <= 72) {
        const QString title = imagePath(QStringLiteral("QuillTitleLogo"));
        if (!title.isEmpty())
            return title;
    }
    return imagePath(QStringLiteral("QuillLogo"));
}

void BrandLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QString path = chosenImagePath(m_size);
    if (!path.isEmpty()) {
        const QIcon icon(path);
        QSize size = icon.actualSize(QSize(4096, 4096));
        size.scale(this->size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        icon.paint(&painter, target);
        return;
    }
    const QPixmap square = SymbolIcons::pixmap(QStringLiteral("square.fill"), m_size, AppTheme::gold());
    painter.drawPixmap(rect(), square);
}
