#pragma once

#include "platform/Error.h"

#include <QString>

#include <memory>

class QPrinter;
class QWidget;

namespace Poppler {
class Document;
}

// Asks the user for a printer and its settings. Replaceable, so that tests can print into a
// PDF file without a dialog.
class PrintService {
public:
    virtual ~PrintService() = default;

    // Shows the print dialog for `printer`; false when the user cancelled.
    virtual bool runPrintDialog(QWidget* parent, QPrinter& printer);

    static PrintService& shared();
    static void setShared(std::unique_ptr<PrintService> service);
};

// Prints our own PDF files: the pages are rendered with poppler, scaled down to fit the
// paper (never up), turned when their orientation differs from the paper's, and centred.
namespace PrintHelper {

class PrintError : public quill::Error {
public:
    enum class Code { couldNotCreatePrintOperation, printerFailed };
    explicit PrintError(Code code, const QString& detail = QString());
    Code code() const { return m_code; }

private:
    Code m_code;
};

// Opens the PDF, asks for the printer and prints it; returns when printing has ended or the
// dialog was cancelled (which is no error). Throws PrintError when the file cannot be opened
// (couldNotCreatePrintOperation) or the printer fails to start or ends in an error state
// (printerFailed).
void printPDF(const QString& path, QWidget* parent = nullptr);

// Prints every page of an opened document on a printer that is set up already.
void printDocument(Poppler::Document& document, QPrinter& printer);

} // namespace PrintHelper
