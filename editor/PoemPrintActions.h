#pragma once

#include "editor/PoemExportActions.h"
#include "editor/PrintPreviewSheet.h"

#include <QPointer>

#include <optional>

// Prints the poem the pane shows, or shows it in the print preview sheet, through a temporary
// PDF of the export document, so that what is printed is exactly what the PDF export writes.
// The temporary PDFs live in a folder private to the user and this run of the program: they
// stay while the program runs (an outside viewer may still show one) and go when it quits,
// or at the next start when it did not quit cleanly.
class PoemPrintActions {
public:
    using Hooks = PoemExportActions::Hooks;

    explicit PoemPrintActions(Hooks hooks);
    ~PoemPrintActions();

    // Writes a new temporary PDF of the poem and returns its path: "quillStead-<prefix>-<UUID>-
    // <stem>.pdf" with the stem shortened so that the name fits any file system. Throws what
    // the writer or the check throws.
    QString makeTemporaryPDF(const QString& prefix);
    void openPrintPreview();
    void printPoem();

    // The preview shown while present; closing the sheet clears it.
    const std::optional<PrintPreview>& printPreview() const { return m_printPreview; }
    PrintPreviewView* previewSheet() const { return m_sheet; }

    // The folder the temporary PDFs go to (created with mode 0700 on first use).
    static QString temporaryFolder();
    // The longest name, in UTF-8 bytes, that a temporary file gets.
    static constexpr int maximumFileNameBytes = 255;
    static QString temporaryFileName(const QString& prefix, const QUuid& id, const QString& stem);

private:
    Poem* poem() const;
    void setStatus(const QString& status);

    Hooks m_hooks;
    std::optional<PrintPreview> m_printPreview;
    QPointer<PrintPreviewView> m_sheet;
};
