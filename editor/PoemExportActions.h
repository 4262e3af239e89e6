#pragma once

#include "backup_export/PDFExporter.h"
#include "platform/Error.h"

#include <QString>

#include <functional>
#include <memory>

class Poem;
class QTextDocument;
class QWidget;

// Exports the poem the pane shows as one file (plain text, DOCX or PDF) through a save panel
// that remembers its folder, and checks the written file. The export document and the
// file-name rule also serve printing and the print preview. Main thread only; the poem is
// read, never changed or saved.
class PoemExportActions {
public:
    enum class ExportFormat { txt, docx, pdf };

    // What the actions need of their pane.
    struct Hooks {
        QWidget* window = nullptr;                     // parent of the panel
        std::function<Poem*()> poem;                   // the shown poem, or null
        std::function<void(const QString&)> setStatus; // the pane's status line
    };

    // The written file is no regular file or is empty.
    class ExportValidationError : public quill::Error {
    public:
        static ExportValidationError emptyFile(const QString& fileName);
        const QString& fileName() const { return m_fileName; }

    private:
        ExportValidationError(const QString& fileName, const QString& description);
        QString m_fileName;
    };

    explicit PoemExportActions(Hooks hooks);

    // Shows the save panel; the chosen folder is remembered before the file is written.
    void openExportPanel(ExportFormat format);
    // Writes and checks the file and reports the outcome in the status line; never throws.
    void exportPoem(const QString& path, ExportFormat format);

    static QString fileExtension(ExportFormat format);
    static QString nameFilter(ExportFormat format);

    // The plain-text file: title, blank line, the four label/value lines, blank line, text,
    // blank line, joined with line feeds.
    static QString exportTextContent(const Poem& poem);
    static PDFExporter::Document exportPDFDocument(const Poem& poem);
    // The stored rich text, when it decodes and holds more than white space.
    static std::shared_ptr<const QTextDocument> exportRichBody(const Poem& poem);
    // A file-name stem from a title: the ten characters file systems or shells trip over
    // become hyphens, control characters and white space runs one blank, marks that reverse
    // the writing direction are left out, and so are leading dots (no hidden name, never "."
    // or ".."); the stem is cut to `maximumBytes` of UTF-8 at a character boundary.
    // "Gedicht" when nothing is left. The default leaves room for "." and an extension of up
    // to four letters within a file system's 255-byte names.
    static constexpr int maximumStemBytes = 250;
    static QString safeFileName(const QString& title, int maximumBytes = maximumStemBytes);
    // Throws ExportValidationError when the file is not a regular file of more than 0 bytes,
    // quill::Error when it cannot be looked at.
    static void validateWrittenFile(const QString& path);

private:
    Hooks m_hooks;
};
