#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

class FindReplaceBar;
class QWidget;

// Find and replace in the pane's editor: the texts to find and to put in their place, the
// status the bar shows ("Nicht gefunden", "3 Treffer ersetzt", …) and the two forms of the bar,
// full and compact, which stand in a slot of the pane and show the same texts and status.
// The search acts on the editor being edited. Main thread only.
class PoemFindReplace {
    Q_DISABLE_COPY_MOVE(PoemFindReplace)

public:
    // What the search needs of its pane.
    struct Hooks {
        std::function<bool()> isEditing;    // the bar shows only while the text is edited
        std::function<bool()> isNarrow;     // the compact bar, for a narrow pane
        std::function<void()> shownChanged; // the bar was opened or closed
    };

    // Builds both bars into `slot` (which has a layout).
    PoemFindReplace(QWidget* slot, Hooks hooks);

    // Whether the bar is open; it shows while the text is edited.
    bool isShown() const { return m_shown; }
    void setShown(bool shown);
    // The toolbar's find action: opens the bar with no status and the keyboard in its field,
    // or closes it.
    void toggle();
    // The bar on screen now, or null.
    FindReplaceBar* bar() const;
    // Shows the bar of a narrow or of a wide pane.
    void setNarrow(bool narrow);
    void setWriterMode(bool writer);
    void retranslate();

    QString findText() const { return m_findText; }
    QString replaceText() const { return m_replaceText; }
    std::optional<QString> status() const { return m_status; }
    void findNext() { find(false); }
    void findPrevious() { find(true); }
    void replaceCurrent();
    void replaceAll();

private:
    void find(bool backwards);
    // Both bars show the texts and the status.
    void refreshBars();
    // A search without a text to find says so and does nothing.
    bool hasFindText();

    Hooks m_hooks;
    bool m_shown = false;
    QString m_findText;
    QString m_replaceText;
    std::optional<QString> m_status;
    FindReplaceBar* m_fullBar = nullptr;
    FindReplaceBar* m_compactBar = nullptr;
};
