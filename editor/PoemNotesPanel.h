#pragma once

#include "widgets/RoundedPanel.h"

class PoemEditSession;
class QLabel;
class QPlainTextEdit;

// The writer's notes beside the text in writer mode: a sheet headed "Notizen" with a plain-text
// editor. Each edit of the person's goes straight to the session, which writes and saves it;
// the panel shows the notes of the session's poem when it is told to.
class PoemNotesPanel : public RoundedPanel {
    Q_OBJECT

public:
    PoemNotesPanel(PoemEditSession* session, QWidget* parent = nullptr);

    // The poem's notes; an equal text is left alone (with its caret and undo history).
    void showNotes();
    void retranslate();

    QPlainTextEdit* editor() const { return m_notes; }

private:
    PoemEditSession* m_session;
    QLabel* m_heading = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    // The editor is being filled from the poem (no edit of the person's).
    bool m_loading = false;
};
