#pragma once

#include <QPixmap>
#include <QWidget>

// The logo of the brand block and the title bar chip: the title logo for small sizes, else
// the large logo, else a gold square; scaled to fit, keeping its aspect ratio.
class BrandLogo : public QWidget {
    Q_OBJECT

public:
    explicit BrandLogo(int size, QWidget* parent = nullptr);

    // The bundled picture of that name (":/images/<name>.svg" or ".png"); empty when absent.
    static QString imagePath(const QString& name);
    // Which picture a logo of the given size shows: a picture path, or empty for the square.
    static QString chosenImagePath(int size);
    // The logo drawn for that size (cached).
    static QPixmap picture(int size);
    // A bundled picture drawn to fit a square of that size, keeping its aspect ratio (cached).
    static QPixmap render(const QString& path, int size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_size;
};
