#pragma once

#include "editor/PoemDetailPane.h"

#include <QWidget>

class LibraryController;
class EmptyDetailBrandView;
class QLabel;
class QStackedLayout;

// The right-hand column of the library window: the selected poem's pane, the failure text
// when the selected poem cannot be loaded, or the placeholder when nothing is selected. It
// keeps no state of its own: refresh() looks the selection up again in the view context.
class DetailColumn : public QWidget {
    Q_OBJECT

public:
    enum class Content { placeholder, pane, failure };

    DetailColumn(LibraryController& controller, QWidget* parent = nullptr);

    void setPaneFactory(PoemDetailPane::Factory factory);
    void refresh();
    // Sets the column's own texts in the language chosen now (from the constructor, and from
    // the window on a language change); the pane takes its new texts itself and is kept with
    // the poem, its modes and its place in the text.
    void retranslate();

    Content content() const;
    PoemDetailPane* pane() const { return m_pane; }
    EmptyDetailBrandView* placeholder() const { return m_placeholder; }
    QLabel* failureLabel() const { return m_failure; }

private:
    PoemDetailPane::Inputs makeInputs(Poem* poem) const;
    void removePane();
    void showSelection();

    LibraryController& m_controller;
    PoemDetailPane::Factory m_factory;
    QStackedLayout* m_stack = nullptr;
    EmptyDetailBrandView* m_placeholder = nullptr;
    QLabel* m_failure = nullptr;
    QWidget* m_paneHolder = nullptr;
    PoemDetailPane* m_pane = nullptr;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
};
