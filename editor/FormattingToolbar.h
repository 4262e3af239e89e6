#pragma once

#include "app/RhymeProvider.h"
#include "editor/RichTextCommand.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QFrame;
class QHBoxLayout;
class QMenu;
class QToolButton;

// The formatting toolbar above the poem editor in its three widths. It keeps no state: each
// button sends an editor command or runs one of the pane's tool actions. No button takes the
// keyboard focus, so typing goes on in the text.
class FormattingToolbar : public QWidget {
    Q_OBJECT

public:
    enum class Variant { full, compact, minimal };

    struct Actions {
        std::function<void(const RichTextCommand&)> send;
        std::function<void()> toggleFindReplace;
        std::function<void()> insertFooter;
        std::function<void()> openImagePanel;
        // nullopt: the default service, read at the moment of the choice.
        std::function<void(std::optional<RhymeProvider>)> openRhymeSearch;
    };

    FormattingToolbar(Variant variant, Actions actions, QWidget* parent = nullptr);

    Variant variant() const { return m_variant; }
    // Sets every text of the bar in the language chosen now (from the constructor and on a
    // language change).
    void retranslate();
    // The icon button or menu button with this label (its accessible name), if the row has one.
    QToolButton* button(const QString& label) const;

    // The thin vertical line between groups of buttons (also in the find bar).
    static QFrame* makeDivider(QWidget* parent);
    // The rhyme menu button (the full toolbar's, the header bars' and the writer header's):
    // a plain click searches with the default service, its menu offers every service. How its
    // texts are set goes to `addText`, for the owner's retranslate().
    static QToolButton* makeRhymeMenuButton(bool withTitle, std::function<void(std::optional<RhymeProvider>)> open,
                                            QWidget* parent, const std::function<void(std::function<void()>)>& addText);
    // Fills a menu with the rhyme entries: "Mit %@ suchen", a divider, one entry per service.
    static void fillRhymeMenu(QMenu* menu, const std::function<void(std::optional<RhymeProvider>)>& open);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The rows of the three widths, after the undo and redo buttons they share.
    void buildFull(QHBoxLayout* row);
    void buildCompact(QHBoxLayout* row);
    void buildMinimal(QHBoxLayout* row);
    void addStyleButtons(QHBoxLayout* row);
    void addSizeButtons(QHBoxLayout* row);
    void addParagraphButtons(QHBoxLayout* row);
    void addTextTools(QMenu* tools);
    void addPictureTools(QMenu* tools);
    void addButton(QHBoxLayout* row, const char* label, const char* symbol, const char* help, std::function<void()> action);
    std::function<void()> command(RichTextCommand::Kind kind);
    void toggleFindReplace();
    void insertFooter();
    void openImagePanel();
    // The controls take their texts (German keys, looked up) in retranslate().
    QToolButton* iconButton(const char* label, const QString& symbol, const char* help, std::function<void()> action);
    QToolButton* menuButton(const char* label, const QString& symbol, QMenu* menu, const char* help = nullptr);
    void addAction(QMenu* menu, std::function<QString()> label, std::function<void()> action);
    void sendKind(RichTextCommand::Kind kind);
    QMenu* titledMenu(QWidget* parent, const char* title);
    QMenu* spacingMenu(QWidget* parent, const char* title = nullptr);
    QMenu* colourMenu(QWidget* parent, const char* title = nullptr);
    QMenu* imageSizeMenu(QWidget* parent, const char* title = nullptr);
    QWidget* colourGroup();
    // Remembers how one text is set; retranslate() sets them all, in the order they came.
    void addText(std::function<void()> show);

    Variant m_variant;
    Actions m_actions;
    std::vector<std::function<void()>> m_texts;
};
