#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class Poem;

// The pane the library window's detail column shows for the selected poem. The window builds
// it through a factory with the inputs below and keeps it while the selection moves from
// poem to poem (the pane keeps its own state, writer mode included); it removes the pane when
// nothing is selected or the poem cannot be loaded.
//
// The pane calls its callbacks: onBackToList for its "Liste" action, onDeletePoem and
// onDuplicatePoem for "In Papierkorb" and "Duplizieren" (the window does the work),
// onPoemChanged after a save of something the list shows, onTextImportUndoChanged after it
// wrote a new import-undo record, and onWriterModeChanged when its writer mode turns on or off
// (true when it comes on screen with startInWriterMode, false when it leaves the screen), and
// onStatus for a message the window's status line shows.
class PoemDetailPane : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        Poem* poem = nullptr;
        bool startInWriterMode = false;
        QString textHighlight; // marked in the poem text; empty marks nothing
        std::function<void()> onBackToList;
        std::function<void()> onDeletePoem;
        std::function<void()> onDuplicatePoem;
        std::function<void()> onPoemChanged;
        std::function<void()> onTextImportUndoChanged;
        std::function<void(bool)> onWriterModeChanged;
        // A message for the window's status line, for what the pane can no longer show itself.
        std::function<void(const QString&)> onStatus;
        // A text import of the poem has ended (imported, failed or cancelled): the status it
        // showed.
        std::function<void(const QString&)> onTextImportEnded;
    };

    using Factory = std::function<PoemDetailPane*(const Inputs& inputs, QWidget* parent)>;
    // Makes the program's pane, a PoemDetailView (defined beside it).
    static Factory factory();

    using QWidget::QWidget;

    virtual Poem* poem() const = 0;
    // The name of the file a text import is reading for the poem; empty when none is read.
    virtual QString textImportReading() const { return QString(); }
    // Shows another poem in the same pane. With startInWriterMode (a poem just made with
    // "Neues Gedicht") the pane opens it as a new pane would: writer mode and editing on, the
    // keyboard in the title.
    virtual void showPoem(Poem* poem, bool startInWriterMode) = 0;
    virtual void setTextHighlight(const QString& text) = 0;
    // The list's command to edit the selected poem: the pane turns to editing with the
    // keyboard in the text. A pane without an editor takes the keyboard itself.
    virtual void editText() { setFocus(Qt::OtherFocusReason); }
    // The keyboard comes to the pane from a column that went away: it goes to the pane's first
    // stop (or to the text while editing).
    virtual void takeKeyboard() { setFocus(Qt::OtherFocusReason); }
};
