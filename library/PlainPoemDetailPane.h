#pragma once

#include "editor/PoemDetailPane.h"

#include <QPointer>

class QLabel;
class QPushButton;
class QTextBrowser;

// A read-only detail pane: the poem's title and text, with the actions "Liste",
// "Duplizieren" and "In Papierkorb". It has no writer mode.
class PlainPoemDetailPane : public PoemDetailPane {
    Q_OBJECT

public:
    PlainPoemDetailPane(const Inputs& inputs, QWidget* parent = nullptr);

    static Factory factory();

    Poem* poem() const override;
    void showPoem(Poem* poem) override;
    void setTextHighlight(const QString& text) override;

    QLabel* titleLabel() const { return m_title; }
    QTextBrowser* textView() const { return m_text; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* duplicateButton() const { return m_duplicate; }
    QPushButton* trashButton() const { return m_trash; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showContent();

    Inputs m_inputs;
    QPointer<Poem> m_poem;
    QMetaObject::Connection m_changed;
    QLabel* m_title = nullptr;
    QTextBrowser* m_text = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_duplicate = nullptr;
    QPushButton* m_trash = nullptr;
};
