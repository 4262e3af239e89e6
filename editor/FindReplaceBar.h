#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;

// The find-and-replace bar above the poem editor: one row (full) or two rows with the status
// below (compact). It holds no state of its own: the pane owns the texts and the status.
class FindReplaceBar : public QWidget {
    Q_OBJECT

public:
    enum class Kind { full, compact };

    struct Actions {
        std::function<void()> findNext;
        std::function<void()> findPrevious;
        std::function<void()> replaceCurrent;
        std::function<void()> replaceAll;
        std::function<void()> close;
        std::function<void(const QString&)> findTextEdited;
        std::function<void(const QString&)> replaceTextEdited;
    };

    FindReplaceBar(Kind kind, Actions actions, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    void setTexts(const QString& find, const QString& replace);
    void setStatus(const std::optional<QString>& status);
    void setWriterMode(bool writer);
    // Sets every text of the bar in the language chosen now (from the constructor and on a
    // language change); the search and its status stay.
    void retranslate();

    QLineEdit* findField() const { return m_find; }
    QLineEdit* replaceField() const { return m_replace; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QToolButton* replaceButton() const { return m_replaceOne; }
    QToolButton* replaceAllButton() const { return m_replaceAll; }
    QToolButton* closeButton() const { return m_close; }
    QLabel* statusLabel() const { return m_status; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The bar's fill as painted (translucent, over the pane).
    QColor fillColour() const;
    void applyStatusColour();
    QToolButton* makeButton(const QString& symbol, const std::function<void()>& action);

    Kind m_kind;
    Actions m_actions;
    bool m_writer = false;
    QLineEdit* m_find = nullptr;
    QLineEdit* m_replace = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_replaceOne = nullptr;
    QToolButton* m_replaceAll = nullptr;
    QToolButton* m_close = nullptr;
    QLabel* m_status = nullptr;
};
