#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QTextObjectInterface>

// Lays out and draws the pictures of a document whose layout works in points (a 72-dpi
// paint device): a picture takes exactly its width and height in points, or its own size
// when it has none. Qt's own image handler would rescale by the screen resolution.
class PictureObjectHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit PictureObjectHandler(QObject* parent = nullptr);

    // Registers a new handler (owned by the document) for the document's picture objects.
    static void install(QTextDocument& document);

    QSizeF intrinsicSize(QTextDocument* document, int positionInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int positionInDocument,
                    const QTextFormat& format) override;

private:
    const QImage& image(const QTextDocument& document, const QTextFormat& format);

    QHash<QString, QImage> m_images;
};
