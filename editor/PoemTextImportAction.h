#pragma once

#include <QString>

#include <functional>

class Poem;
class QWidget;

// Replaces the text of the poem the pane shows with the text of one DOCX or PDF file. The
// poem's previous text and rich text become the import-undo record before the poem changes;
// when the save then fails, the poem gets its previous values back and the earlier record
// returns, so nothing half-done stays behind. Main thread only.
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

    // The open panel for one PDF or DOCX file; its folder is remembered before anything else.
    void openSingleTextImportPanel();
    // Asks before a text that is more than white space is replaced.
    bool confirmReplacingExistingText();
    // Extracts, records the undo item, writes and saves, reports; never throws.
    void importText(const QString& path);

    // The panel's message for a title (empty: the generic one).
    static QString panelMessage(const QString& title);

private:
    Poem* poem() const;
    void setStatus(const QString& status);

    Hooks m_hooks;
};
