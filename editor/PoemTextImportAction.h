#pragma once

#include "import/ExtractionBackend.h"

#include <QString>

#include <functional>
#include <memory>

class Poem;
class QWidget;

// Replaces the text of the poem the pane shows with the text of one DOCX or PDF file. The file
// is read as the folder import reads its files: in a worker process, within the folder
// import's time-out, so that the window stays live and a file that hangs or crashes the
// readers ends in a failure text. The poem's previous text and rich text become the
// import-undo record before the poem changes; when the save then fails, the poem gets its
// previous values back and the earlier record returns, so nothing half-done stays behind.
// Main thread only.
class PoemTextImportAction {
public:
    // What the action needs of its pane, called in this order on success:
    // onTextImportUndoChanged, setStatus, onPoemChanged.
    struct Hooks {
        QWidget* window = nullptr;
        std::function<Poem*()> poem;
        std::function<void(const QString&)> setStatus;
        std::function<void()> endEditing;
        std::function<void()> onTextImportUndoChanged;
        std::function<void()> onPoemChanged;
    };

    explicit PoemTextImportAction(Hooks hooks);
    ~PoemTextImportAction();
    PoemTextImportAction(const PoemTextImportAction&) = delete;
    PoemTextImportAction& operator=(const PoemTextImportAction&) = delete;

    // How long a file may take once its worker has started: the folder import's default
    // time-outs (DOCX, and PDF).
    static constexpr int timeoutSecondsDOCX = 8;
    static constexpr int timeoutSecondsPDF = 15;

    // The open panel for one PDF or DOCX file; its folder is remembered before anything else.
    void openSingleTextImportPanel();
    // Asks before a text that is more than white space is replaced.
    bool confirmReplacingExistingText();
    // Has the file read, then records the undo item, writes and saves, and reports; never
    // throws. The text goes only into the poem the import was started for, and only while the
    // pane still shows it; a new import ends one whose file is still being read.
    void importText(const QString& path);
    // Whether a file is being read.
    bool isReading() const { return m_reading != nullptr; }

    // The panel's message for a title (empty: the generic one).
    static QString panelMessage(const QString& title);

private:
    struct Reading;
    Poem* poem() const;
    void setStatus(const QString& status);
    void failed(const QString& description);
    void endReading();
    void readingEnded(ExtractionBackend::Result result);
    void apply(Poem& shown, const QString& path, const QString& text, const std::optional<QByteArray>& richText);

    Hooks m_hooks;
    std::unique_ptr<Reading> m_reading;
};
