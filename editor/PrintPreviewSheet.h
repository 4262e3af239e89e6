#pragma once

#include <QDialog>
#include <QScrollArea>
#include <QString>
#include <QUuid>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;

namespace Poppler {
class Document;
}

// The item of one print preview: a new id for every preview, the title shown under the
// heading and the temporary PDF it shows.
struct PrintPreview {
    QUuid id;
    QString title;
    QString url; // local path of the PDF
};

// Shows the pages of a PDF one below the other in a vertical scroll, rendered with poppler.
// The pages fit the width of the view unless a zoom is chosen (Ctrl with the wheel, Ctrl +,
// Ctrl -; Ctrl 0 fits the width again). A file that cannot be opened leaves the view empty.
class PDFPreviewView : public QScrollArea {
    Q_OBJECT

public:
    explicit PDFPreviewView(QWidget* parent = nullptr);
    ~PDFPreviewView() override;

    // Opens the file unless the view shows it already; automatic scaling comes on again.
    void setUrl(const QString& path);
    QString url() const { return m_url; }
    // The opened document, or null; the same object while the url stays.
    Poppler::Document* document() const { return m_document.get(); }
    int pageCount() const;

    // Pixels per point; 0 means the pages fit the view's width.
    double zoom() const { return m_zoom; }
    void setZoom(double pixelsPerPoint);
    double effectiveScale() const;
    void zoomIn();
    void zoomOut();

    // The page as currently shown (rendered on demand), for tests and the canvas.
    QImage renderedPage(int index);
    QRect pageRect(int index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class PDFPageCanvas;
    void relayout();

    QString m_url;
    std::unique_ptr<Poppler::Document> m_document;
    std::vector<QSizeF> m_pageSizes; // points
    std::vector<QImage> m_cache;
    double m_cacheScale = 0;
    double m_zoom = 0;
    QWidget* m_canvas = nullptr;
};

// The print preview sheet: heading, the poem's title, "Drucken", "In Vorschau öffnen" and
// "Schließen" above the PDF. Printing uses the preview's own PDF; a failure is shown in the
// header.
class PrintPreviewView : public QDialog {
    Q_OBJECT

public:
    explicit PrintPreviewView(const PrintPreview& preview, QWidget* parent = nullptr);

    const PrintPreview& preview() const { return m_preview; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* statusLabel() const { return m_status; }
    QPushButton* printButton() const { return m_print; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* closeButton() const { return m_close; }
    PDFPreviewView* pdfView() const { return m_pdf; }

    void print();
    void openExternally();

private:
    PrintPreview m_preview;
    QLabel* m_title = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_close = nullptr;
    PDFPreviewView* m_pdf = nullptr;
};
