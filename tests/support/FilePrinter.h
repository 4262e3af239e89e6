#pragma once

// A printer that prints into a PDF file: its print dialog is answered at once.

#include "editor/PrintHelper.h"

#include <QPrinter>
#include <QString>

class FilePrinter : public PrintService {
public:
    QString outputFile;
    // The dialog's answer: print or cancel.
    bool accept = true;
    // How often the print dialog was asked for.
    int dialogs = 0;

    bool runPrintDialog(QWidget*, QPrinter& printer) override
    {
        ++dialogs;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(outputFile);
        return accept;
    }
};
