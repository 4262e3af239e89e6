#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

// The bar above the pane's content: back to the list, the edit and writer switches, duplicate
// and trash, in three widths; in writer mode the writer's bar with the title field and
// "Fertig". Every control is built once; a change of kind only shows and hides them.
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
        // The export menu and the text import.
        std::function<void()> printPreview;
        std::function<void()> print;
        std::function<void(int format)> exportAs; // PoemExportActions::ExportFormat
        std::function<void()> importText;
    };

    DetailHeaderBar(Actions actions, QWidget* parent = nullptr);

    void setKind(Kind kind);
    Kind kind() const { return m_kind; }
    void setEditing(bool editing);
    // Shows the poem's title in the writer's title field, unless it holds it already.
    void setTitle(const QString& title);

    QToolButton* backButton() const { return m_back; }
    QToolButton* editButton() const { return m_edit; }
    QToolButton* writerButton() const { return m_writer; }
    QToolButton* duplicateButton() const { return m_duplicate; }
    QToolButton* trashButton() const { return m_trash; }
    QToolButton* doneButton() const { return m_done; }
    QLineEdit* writerTitleField() const { return m_title; }
    QToolButton* exportMenuButton() const { return m_export; }
    QToolButton* importTextButton() const { return m_import; }

private:
    QToolButton* makeButton(const QString& text, const QString& symbol, const QString& help,
                            const std::function<void()>& action);
    void applyKind();

    Actions m_actions;
    Kind m_kind = Kind::full;
    QToolButton* m_back = nullptr;
    QToolButton* m_edit = nullptr;
    QToolButton* m_writer = nullptr;
    QToolButton* m_duplicate = nullptr;
    QToolButton* m_trash = nullptr;
    QToolButton* m_done = nullptr;
    QLineEdit* m_title = nullptr;
    QToolButton* m_export = nullptr;
    QToolButton* m_import = nullptr;
};
