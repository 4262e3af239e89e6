/*
 * Prints PDF files by rendering each page into an image and drawing it on a QPrinter, and keeps
 * the replaceable PrintService that shows the print dialog. printPDF loads and checks the
 * document, sets the printer's name and range, and asks the shared service. Only when the dialog
 * is accepted does it call printDocument, which walks the chosen page range, renders each page at
 * no more than maximumRenderDpi, then scales and centres it on the paper. Failures are thrown as
 * PrintError, whose message errorText builds from the code and an optional detail.
 */
#include "editor/PrintHelper.h"

#include "app/L10n.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <poppler-qt6.h>

#include <algorithm>

namespace {

std::unique_ptr<PrintService>& sharedService()
{
    // The object is created on first use; setShared replaces what this same pointer holds, so
    // shared() keeps finding a service.
    static std::unique_ptr<PrintService> service = std::make_unique<PrintService>();
    return service;
}

QString errorText(PrintHelper::PrintError::Code code, const QString& detail)
{
    switch (code) {
    case PrintHelper::PrintError::Code::couldNotCreatePrintOperation:
        return L10n::localized(QStringLiteral("Druckdialog konnte nicht geöffnet werden."));
    case PrintHelper::PrintError::Code::printerFailed:
        // A detail from the caller takes the place of the generic printer message.
        return detail.isEmpty() ? L10n::localized(QStringLiteral("Der Drucker hat den Auftrag nicht angenommen.")) : detail;
    }
    return QString();
}

// Rendering above this resolution only makes the print job larger.
constexpr double maximumRenderDpi = 300;

} // namespace

bool PrintService::runPrintDialog(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    // The dialog offers a file as an output as well as printers.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    return dialog.exec() == QDialog::Accepted;
}

PrintService& PrintService::shared()
{
    return *sharedService();
}

void PrintService::setShared(std::unique_ptr<PrintService> service)
{
    // A null argument puts back a default service, so the pointer never becomes empty.
    sharedService() = service ? std::move(service) : std::make_unique<PrintService>();
}

namespace PrintHelper {

PrintError::PrintError(Code code, const QString& detail)
    : quill::Error(errorText(code, detail))
    , m_code(code)
{
}

void printPDF(const QString& path, QWidget* parent)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    // A password-locked document, or one without pages, is reported as
    // couldNotCreatePrintOperation.
    if (!document || document->isLocked() || document->numPages() < 1)
        throw PrintError(PrintError::Code::couldNotCreatePrintOperation);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QFileInfo(path).completeBaseName());
    // 0, 0 sets no range, so the dialog starts with all pages.
    printer.setFromTo(0, 0);
    if (!PrintService::shared().runPrintDialog(parent, printer))
        return;
    printDocument(*document, printer);
}

void printDocument(Poppler::Document& document, QPrinter& printer)
{
    document.setRenderHint(Poppler::Document::Antialiasing, true);
    document.setRenderHint(Poppler::Document::TextAntialiasing, true);
    int first = 0;
    int last = document.numPages() - 1;
    // The printer counts pages from 1 and poppler counts from 0: from 3 to 5 prints indices 2 to
    // 4. A "to" below "from" gives one page, and last never passes the final page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(0, printer.fromPage() - 1);
        last = std::min(last, std::max(first, printer.toPage() - 1));
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw PrintError(PrintError::Code::printerFailed);
    // A 1200 dpi printer renders at 300 dpi and gets a deviceScale of 4, which brings the image
    // back to device pixels so the page keeps its physical size.
    const double dpi = std::min<double>(printer.resolution(), maximumRenderDpi);
    const double deviceScale = printer.resolution() / dpi;
    for (int index = first; index <= last; ++index) {
        // If newPage fails, printing stops rather than drawing over the previous page.
        if (index > first && !printer.newPage())
            break;
        std::unique_ptr<Poppler::Page> page(document.page(index));
        if (!page)
            continue;
        // The paintable area in device pixels at the printer's resolution, the same unit as size
        // below.
        const QRectF paper = printer.pageLayout().paintRectPixels(printer.resolution());
        const QSizeF pagePoints = page->pageSizeF();
        // Turn the page when its orientation differs from the paper's.
        const bool turn = (pagePoints.width() > pagePoints.height()) != (paper.width() > paper.height());
        const Poppler::Page::Rotation rotation = turn ? Poppler::Page::Rotate90 : Poppler::Page::Rotate0;
        const QImage image = page->renderToImage(dpi, dpi, -1, -1, -1, -1, rotation);
        if (image.isNull())
            throw PrintError(PrintError::Code::printerFailed);
        QSizeF size = QSizeF(image.size()) * deviceScale;
        // Scale down to fit, never up.
        const double fit = std::min({1.0, paper.width() / size.width(), paper.height() / size.height()});
        size *= fit;
        // Half of the spare width and height goes on each side: an 800x1120 image on 800x1200
        // paper starts at (0, 40).
        const QRectF target(QPointF((paper.width() - size.width()) / 2, (paper.height() - size.height()) / 2), size);
        painter.drawImage(target, image);
    }
    // The job is judged only at the end, by end() and by the printer's state.
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw PrintError(PrintError::Code::printerFailed);
}

} // namespace PrintHelper
