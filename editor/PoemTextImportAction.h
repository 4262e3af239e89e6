#pragma once

#include "import/ExtractionBackend.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Poem;
class QWidget;

// Replaces the text of the poem the pane shows with the text of one DOCX or PDF file. The file
// is read as the folder import reads its files: in a worker process, within the folder
// import's time-out, so that the window stays live and a file that hangs or crashes the
// readers ends in a failure text. The poem's previous text and rich text become the
// import-undo record before the poem changes; the text is then written and saved through the
// pane's edit session. When the save fails, the poem gets its previous values back and the
// earlier record returns (a spent one still spent), so nothing half-done stays behind.
// Main thread only.
class PoemTextImportAction {
public:
    // What the action needs of its pane, called in this order on success:
    // onTextImportUndoChanged, setStatus, onPoemChanged.
    struct Hooks {
        QWidget* window = nullptr;
        std::function<Poem*()> poem;
        std::function<void(const QString&)> setStatus;
        // The pane's editing switch; writing goes on out of editing.
        std::function<void(bool)> setEditing;
        std::function<void()> onTextImportUndoChanged;
        std::function<void()> onPoemChanged;
        // A read began or ended (isReading() changed).
        std::function<void()> readingChanged;
        std::function<bool()> isEditing;
        // Required: writes the imported text and rich text into the shown poem and saves them,
        // as PoemEditSession::replaceText does (the pane's own session); a failure's text.
        std::function<std::optional<QString>(const QString& text, const std::optional<QByteArray>& richText)> writeText;
    };

    explicit PoemTextImportAction(Hooks hooks);
    ~PoemTextImportAction();
    PoemTextImportAction(const PoemTextImportAction&) = delete;
    PoemTextImportAction& operator=(const PoemTextImportAction&) = delete;

    // How long the worker may go without a sign of work on the file (started, a PDF page
    // read): the folder import's default time-outs (DOCX, and PDF).
    static constexpr int timeoutSecondsDOCX = 8;
    static constexpr int timeoutSecondsPDF = 15;
    static int timeoutSeconds(const QString& path);

    // The open panel for one PDF or DOCX file; its folder is remembered before anything else.
    void openSingleTextImportPanel();
    // Asks before a text that is more than white space is replaced.
    bool confirmReplacingExistingText();
    // Has the file read, then records the undo item, writes and saves, and reports; never
    // throws. The text goes only into the poem the import was started for, and only while the
    // pane still shows it; a new import ends one whose file is still being read.
    void importText(const QString& path);
    // Whether a file is being read; while it is, the pane keeps the poem's text from being
    // edited. The text is only replaced when it is still what it was when the import began,
    // or when the poet says yes again to replacing what it has become.
    bool isReading() const { return m_reading != nullptr; }
    // The name of the file being read (empty when none is).
    QString readingFileName() const;
    // Ends a read under way (its worker too) and shows `status`; nothing when no file is read.
    void cancelReading(const QString& status);
    // The poem a file is being read for (none when no file is read, or the poem is gone).
    Poem* readingPoem() const;

    // The panel's message for a title (empty: the generic one).
    static QString panelMessage(const QString& title);

private:
    struct Reading;
    Poem* poem() const;
    void setStatus(const QString& status);
    void failed(const QString& description);
    void endReading();
    void readingChangedHook();
    void readingEnded(ExtractionBackend::Result result);
    void apply(Poem& shown, const QString& path, const QString& text, const std::optional<QByteArray>& richText);

    Hooks m_hooks;
    std::unique_ptr<Reading> m_reading;
    // Gone with the action: a question answered after it was taken down finds it expired.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
