/*
 * Builds the print preview dialog: a header with the title, a status line and three buttons, above
 * a scrolling view of the PDF's pages. PDFPreviewView loads the file, records each page's size in
 * points and sizes its canvas from those sizes. PDFPageCanvas asks it for each page's rectangle
 * and image while painting, and renderedPage renders pages on demand and caches them. The scale is
 * either a fixed zoom or, when m_zoom is 0, the one that fits the widest page into the viewport.
 * relayout must follow anything that changes the scale or the pages, and the cache is dropped
 * whenever the scale changes.
 */
#include "editor/PrintPreviewSheet.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "editor/EditorFonts.h"
#include "editor/PrintHelper.h"
#include "platform/ScreenFit.h"
#include "platform/SymbolIcons.h"
#include "platform/Workspace.h"
#include "widgets/WindowShortcuts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>

namespace {

// Margin and gap are canvas pixels; the zoom limits below are pixels per PDF point.
constexpr int pageMargin = 16;
constexpr int pageGap = 12;
constexpr double minimumZoom = 0.25;
constexpr double maximumZoom = 6;

} // namespace

// Paints the pages of its view; each page is rendered when it first comes into sight.
class PDFPageCanvas : public QWidget {
public:
    explicit PDFPageCanvas(PDFPreviewView* view)
        : QWidget(view)
        , m_view(view)
    {
        // The canvas fills only the area being repainted itself, in its palette's window colour.
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().window());
        // Pages outside the repainted area are skipped, so a page is rendered only once it is in
        // sight.
        for (int i = 0; i < m_view->pageCount(); ++i) {
            const QRect rect = m_view->pageRect(i);
            if (!rect.intersects(event->rect()))
                continue;
            // A translucent band two pixels lower serves as the page's shadow, and white shows
            // until the page has an image.
            painter.fillRect(rect.translated(0, 2), QColor(0, 0, 0, 40));
            painter.fillRect(rect, Qt::white);
            const QImage image = m_view->renderedPage(i);
            if (!image.isNull())
                painter.drawImage(rect, image);
        }
    }

private:
    PDFPreviewView* m_view;
};

PDFPreviewView::PDFPreviewView(QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("pdfPreview"));
    setFrameShape(QFrame::NoFrame);
    // The canvas keeps the size relayout gives it instead of following the viewport, so it can be
    // larger than the viewport and scroll.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    m_canvas = new PDFPageCanvas(this);
    QPalette p = m_canvas->palette();
    // The canvas takes the scroll area's window colour, so the gaps between pages match the
    // surrounding view.
    p.setColor(QPalette::Window, palette().color(QPalette::Window));
    m_canvas->setPalette(p);
    setWidget(m_canvas);
}

PDFPreviewView::~PDFPreviewView() = default;

void PDFPreviewView::setUrl(const QString& path)
{
    // The file is reloaded only for a new path or when no document is held, and the same path
    // keeps its cache. Either way, the zoom returns to fit-width.
    if (!m_document || m_url != path) {
        m_url = path;
        m_document = Poppler::Document::load(path);
        // A locked document is treated as none: it has no pages and nothing is rendered.
        if (m_document && m_document->isLocked())
            m_document.reset();
        m_pageSizes.clear();
        if (m_document) {
            m_document->setRenderHint(Poppler::Document::Antialiasing, true);
            m_document->setRenderHint(Poppler::Document::TextAntialiasing, true);
            for (int i = 0; i < m_document->numPages(); ++i) {
                std::unique_ptr<Poppler::Page> page(m_document->page(i));
                // A page that cannot be opened still takes a fixed size, so the pages after it
                // keep their places.
                m_pageSizes.push_back(page ? page->pageSizeF() : QSizeF(595, 842));
            }
        }
        // One empty cache slot per page, so renderedPage can index by page.
        m_cache.assign(m_pageSizes.size(), QImage());
    }
    m_zoom = 0;
    relayout();
}

int PDFPreviewView::pageCount() const
{
    return int(m_pageSizes.size());
}

void PDFPreviewView::setZoom(double pixelsPerPoint)
{
    // 0 or less means fit-width; other values are clamped, so 8 becomes 6 and 0.1 becomes 0.25.
    m_zoom = pixelsPerPoint <= 0 ? 0 : std::clamp(pixelsPerPoint, minimumZoom, maximumZoom);
    relayout();
}

double PDFPreviewView::effectiveScale() const
{
    if (m_zoom > 0)
        return m_zoom;
    double widest = 0;
    for (const QSizeF& size : m_pageSizes)
        widest = std::max(widest, size.width());
    if (widest <= 0)
        return 1;
    const int available = viewport()->width() - 2 * pageMargin;
    // For fit-width, a 632-pixel viewport less 32 of margins leaves 600, and a widest page of 600
    // points gives 1.0. The result is never below the minimum but may exceed the maximum.
    return std::max(minimumZoom, available / widest);
}

void PDFPreviewView::zoomIn()
{
    // The step starts from the scale in effect, so it leaves fit-width: 0.8 becomes 1.0.
    setZoom(effectiveScale() * 1.25);
}

void PDFPreviewView::zoomOut()
{
    setZoom(effectiveScale() / 1.25);
}

QRect PDFPreviewView::pageRect(int index) const
{
    const double scale = effectiveScale();
    int y = pageMargin;
    // Pages stack from the top margin, each earlier page adding its rounded height and a gap, with
    // the same rounding relayout uses so positions and canvas height agree.
    for (int i = 0; i < index; ++i)
        y += int(std::lround(m_pageSizes[i].height() * scale)) + pageGap;
    const QSize size(int(std::lround(m_pageSizes[index].width() * scale)), int(std::lround(m_pageSizes[index].height() * scale)));
    // The page is centred horizontally, but never closer than the margin to the canvas's left
    // edge.
    const int x = std::max(pageMargin, (m_canvas->width() - size.width()) / 2);
    return QRect(QPoint(x, y), size);
}

QImage PDFPreviewView::renderedPage(int index)
{
    if (!m_document || index < 0 || index >= pageCount())
        return QImage();
    const double scale = effectiveScale();
    // The cache holds images of one scale only. In fit-width mode, any change of viewport width
    // changes the scale and discards every page.
    if (scale != m_cacheScale) {
        m_cache.assign(m_pageSizes.size(), QImage());
        m_cacheScale = scale;
    }
    if (m_cache[index].isNull()) {
        std::unique_ptr<Poppler::Page> page(m_document->page(index));
        if (page) {
            const qreal ratio = devicePixelRatioF();
            // At 72 points per inch, rendering at 72 × scale dpi gives scale pixels per point,
            // multiplied by the screen's pixel ratio. Setting that ratio on the image keeps its
            // drawn size in logical pixels.
            const double dpi = 72.0 * scale * ratio;
            QImage image = page->renderToImage(dpi, dpi);
            image.setDevicePixelRatio(ratio);
            m_cache[index] = image;
        }
    }
    // When the page cannot be opened, its slot stays null and is tried again on the next paint.
    return m_cache[index];
}

void PDFPreviewView::relayout()
{
    const double scale = effectiveScale();
    int height = pageMargin;
    int width = 0;
    for (const QSizeF& size : m_pageSizes) {
        height += int(std::lround(size.height() * scale)) + pageGap;
        width = std::max(width, int(std::lround(size.width() * scale)));
    }
    // This adds the bottom margin and takes back the gap counted after the last page: two
    // 100-pixel pages give 16 + 112 + 112 + 16 − 12 = 244.
    height += pageMargin - (m_pageSizes.empty() ? 0 : pageGap);
    // The canvas is at least the viewport's size, so its background fills the view, and it grows
    // wider only when a page plus margins needs it.
    m_canvas->resize(std::max(viewport()->width(), width + 2 * pageMargin), std::max(height, viewport()->height()));
    m_canvas->update();
}

void PDFPreviewView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // In fit-width mode, the scale depends on the viewport's width.
    relayout();
}

void PDFPreviewView::wheelEvent(QWheelEvent* event)
{
    // Each Ctrl+wheel event zooms one step; a movement with no vertical part zooms nothing but is
    // still consumed.
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->angleDelta().y() > 0)
            zoomIn();
        else if (event->angleDelta().y() < 0)
            zoomOut();
        event->accept();
        return;
    }
    QScrollArea::wheelEvent(event);
}

void PDFPreviewView::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            zoomIn();
            return;
        case Qt::Key_Minus:
            zoomOut();
            return;
        case Qt::Key_0:
            // Ctrl+0 returns to fit-width.
            setZoom(0);
            return;
        default:
            break;
        }
    }
    QScrollArea::keyPressEvent(event);
}

// ---- the sheet -------------------------------------------------------------------------------

PrintPreviewView::PrintPreviewView(const PrintPreview& preview, QWidget* parent)
    : QDialog(parent)
    , m_preview(preview)
{
    setObjectName(QStringLiteral("printPreviewSheet"));
    // Blocks only the parent window, not the whole application.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::localized(QStringLiteral("Druckvorschau")));
    WindowShortcuts::closeOnKeys(this);
    ScreenFit::keep(this, QSize(760, 820), QSize(760, 820));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("printPreviewHeader"));
    header->setAutoFillBackground(true);
    QPalette hp = header->palette();
    hp.setColor(QPalette::Window, AppTheme::libraryCard());
    hp.setColor(QPalette::WindowText, AppTheme::libraryText());
    header->setPalette(hp);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(10);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* heading = new QLabel(L10n::localized(QStringLiteral("Druckvorschau")), header);
    heading->setFont(EditorFonts::roboto(18, QFont::DemiBold));
    texts->addWidget(heading);
    m_title = new QLabel(preview.title, header);
    m_title->setObjectName(QStringLiteral("printPreviewTitle"));
    m_title->setFont(EditorFonts::roboto(12));
    // Plain text, so a title with markup characters shows as written.
    m_title->setTextFormat(Qt::PlainText);
    QPalette tp = m_title->palette();
    tp.setColor(QPalette::WindowText, AppTheme::libraryMutedText());
    m_title->setPalette(tp);
    m_title->setMaximumWidth(420);
    texts->addWidget(m_title);
    m_status = new QLabel(header);
    m_status->setObjectName(QStringLiteral("printPreviewStatus"));
    m_status->setFont(EditorFonts::roboto(12));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setMaximumWidth(420);
    m_status->hide();
    texts->addWidget(m_status);
    row->addLayout(texts);
    row->addStretch(1);

    auto makeButton = [&](const QString& key, const QString& symbol) {
        auto* button = new QPushButton(L10n::localized(key), header);
        if (!symbol.isEmpty())
            button->setIcon(SymbolIcons::icon(symbol));
        // Without auto-default, Return does not press whichever button has focus.
        button->setAutoDefault(false);
        row->addWidget(button);
        return button;
    };
    m_print = makeButton(QStringLiteral("Drucken"), QStringLiteral("printer"));
    m_open = makeButton(QStringLiteral("In Vorschau öffnen"), QStringLiteral("doc.richtext"));
    m_close = makeButton(QStringLiteral("Schließen"), QString());
    connect(m_print, &QPushButton::clicked, this, &PrintPreviewView::print);
    connect(m_open, &QPushButton::clicked, this, &PrintPreviewView::openExternally);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    column->addWidget(divider);

    m_pdf = new PDFPreviewView(this);
    column->addWidget(m_pdf, 1);
    m_pdf->setUrl(preview.url);
}

void PrintPreviewView::print()
{
    // A message from an earlier attempt is hidden first. A cancelled dialog throws nothing, so it
    // leaves the status empty.
    m_status->hide();
    try {
        PrintHelper::printPDF(m_preview.url, this);
    } catch (const quill::Error& error) {
        m_status->setText(
            L10n::localized(QStringLiteral("Drucken fehlgeschlagen: %@")).replace(QStringLiteral("%@"), error.description()));
        m_status->show();
    }
}

void PrintPreviewView::openExternally()
{
    // The PDF is handed over as a local file URL for the system to open.
    Workspace::shared().openUrl(QUrl::fromLocalFile(m_preview.url));
}
