#pragma once

#include "app/RhymeProvider.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

// The bar above the pane's content. Outside writer mode it comes in three widths (full,
// compact, minimal) that offer the same operations, more of them folded into menus the
// narrower it is; in writer mode it is the writer's bar (full or compact) with the brand, the
// title field, the notes and tools switches and "Fertig". Every row is built once; a change of
// kind only shows another row. No control takes the keyboard focus from the editor.
class DetailHeaderBar : public QWidget {
    Q_OBJECT

public:
    enum class Kind { full, compact, minimal, writer, writerCompact };

    struct Actions {
        std::function<void()> back;
        std::function<void()> toggleEditing;
        std::function<void()> toggleWriterMode;
        std::function<void()> duplicate;
        std::function<void()> trash;
        std::function<void()> done;
        std::function<void(const QString&)> titleEdited;
        std::function<void()> printPreview;
        std::function<void()> print;
        std::function<void()> exportTxt;
        std::function<void()> exportDocx;
        std::function<void()> exportPdf;
        std::function<void()> importText;
        std::function<void(std::optional<RhymeProvider>)> openRhymeSearch;
        std::function<void()> toggleFullScreen;
        std::function<void()> toggleNotes;
        std::function<void()> toggleTools;
    };

    DetailHeaderBar(Actions actions, QWidget* parent = nullptr);

    void setKind(Kind kind);
    Kind kind() const { return m_kind; }
    void setEditing(bool editing);
    // The writer's switches: their titles and symbols follow the state.
    void setWriterPanels(bool notesVisible, bool toolsHidden);
    // Shows the poem's title in the writer's title field, unless it holds it already.
    void setTitle(const QString& title);
    // Sets every text of the bar in the language chosen now (from the constructor and on a
    // language change); the shown row, its state and the title field (text, caret, focus) stay.
    void retranslate();

    // The controls of the row shown now (buttons folded into a menu there are the full row's).
    QToolButton* backButton() const;
    QToolButton* editButton() const;
    QToolButton* writerButton() const;
    QToolButton* duplicateButton() const { return m_duplicate; }
    QToolButton* trashButton() const { return m_trash; }
    QToolButton* doneButton() const;
    QLineEdit* writerTitleField() const { return m_title; }
    // The control of the row shown now whose accessible name is `label`.
    QToolButton* control(const QString& label) const;
    QWidget* currentRow() const;
    // The full row's export menu button and text import button.
    QToolButton* exportMenuButton() const { return m_export; }
    QToolButton* importTextButton() const { return m_import; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Row {
        QWidget* widget = nullptr;
        QToolButton* back = nullptr;
        QToolButton* edit = nullptr;
        QToolButton* writer = nullptr;
        QToolButton* done = nullptr;
        QToolButton* notes = nullptr;
        QToolButton* tools = nullptr;
        QList<QToolButton*> folding; // titles that may give way, in order
    };

    // The controls take their texts (German keys, looked up; no help: no tooltip) in retranslate().
    QToolButton* button(QWidget* row, const char* label, const QString& symbol, const char* help, bool titled,
                        std::function<void()> action);
    QToolButton* menuButton(QWidget* row, const char* label, const QString& symbol, const char* help, bool titled, QMenu* menu);
    QMenu* exportMenu(QWidget* parent, bool withSymbols);
    QAction* addItem(QMenu* menu, const char* title, const QString& symbol, std::function<void()> action);
    // Remembers how one text is set; retranslate() sets them all, in the order they came.
    void addText(std::function<void()> show);
    std::function<void(std::function<void()>)> textAdder();
    std::function<void()> call(const std::function<void()>& action) const;
    void buildFull();
    void buildNarrow(Kind kind);
    void buildWriter(bool compact);
    QWidget* brand(bool compact, QWidget* parent);
    void styleWriterControl(QToolButton* control, int padding);
    void sizeWriterControl(QToolButton* control, int padding);
    void foldWriterLabel(QToolButton* control, bool folded);
    int titleWidthNeeded() const;
    void fitWriterRow();
    void centreWriterBar();
    const Row& row(Kind kind) const;
    void applyKind();
    void applyEditSymbols();

    Actions m_actions;
    Kind m_kind = Kind::full;
    bool m_editing = false;
    std::vector<std::function<void()>> m_texts;
    bool m_notesVisible = true;
    bool m_toolsHidden = false;
    Row m_rows[5];
    QToolButton* m_duplicate = nullptr;
    QToolButton* m_trash = nullptr;
    QLineEdit* m_title = nullptr;
    QToolButton* m_export = nullptr;
    QToolButton* m_import = nullptr;
    QHBoxLayout* m_brandLayouts[2] = {nullptr, nullptr};
};
