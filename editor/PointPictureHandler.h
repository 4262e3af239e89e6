#pragma once

#include <QObject>
#include <QTextObjectInterface>

// Lays out and draws the pictures of an editor's document, whose layout works in points (one
// point is one device-independent pixel): a picture takes the size RichTextFormat::pictureSize
// gives it. Qt's own image handler would rescale it by the
// layout's resolution. A picture whose bytes cannot be read keeps its place, drawn as a frame.
class PointPictureHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit PointPictureHandler(QObject* parent = nullptr);

    // Registers a new handler (owned by the document) for the document's picture objects.
    static void install(QTextDocument& document);

    QSizeF intrinsicSize(QTextDocument* document, int positionInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int positionInDocument,
                    const QTextFormat& format) override;
};
