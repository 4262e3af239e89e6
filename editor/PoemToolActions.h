#pragma once

#include "app/RhymeProvider.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

class Poem;
class QWidget;
class RichPoemTextView;

// The pane's tools beyond formatting: the closing line, a picture put into the text, a rhyme
// search on the web, and full screen. Main thread only.
class PoemToolActions {
    Q_DISABLE_COPY_MOVE(PoemToolActions)

public:
    // What the tools need of their pane.
    struct Hooks {
        QWidget* window = nullptr;                            // parent of the panels; outlives the actions
        std::function<Poem*()> poem;                          // the shown poem, or null
        std::function<bool()> isEditing;                      // pictures go only into a text being edited
        std::function<RichPoemTextView*()> editor;            // the pane's own editor
        std::function<std::optional<QString>()> stampAndSave; // saves the poem; the store's message on failure
        std::function<void(const QString&)> setStatus;        // the pane's status line
    };

    explicit PoemToolActions(Hooks hooks);

    // The closing line: "© author", a blank line, "place, dd.MM.yyyy" (from the settings; the
    // author's lines without an author, the place and comma without a place).
    static QString standardPoemFooter();
    // Appends the closing line to the text being edited.
    void insertFooter();
    // Asks for a picture file and inserts it at the caret of the poem shown when it was asked.
    void openImageImportPanel();
    // Inserts the picture file into the pane's editor for `poem`, stamps and saves the poem
    // and reports in the status line; false when nothing was inserted.
    bool insertPictureFile(Poem* poem, const QString& path);
    // Looks up rhymes of the word at the caret (or one asked for) with the provider, or with
    // the one the settings name.
    void openRhymeSearch(std::optional<RhymeProvider> provider);
    static std::optional<QString> promptForRhymeWord(QWidget* parent);
    static std::optional<QString> normalizedRhymeWord(const QString& text);
    // Full screen of the active window, or back; nothing without one.
    static void toggleFullScreen();

private:
    Hooks m_hooks;
};
