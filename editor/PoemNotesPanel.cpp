/*
 * Shows the poem's writer notes in a plain-text editor on a rounded sheet under a heading, and
 * sends every change to the editor's text to the session. showNotes loads the poem's notes.
 * m_loading is set around that load so the contentsChange handler does not send the loaded text
 * back as an edit. retranslate sets the heading and the accessible names.
 */
#include "editor/PoemNotesPanel.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "app/Poem.h"
#include "editor/EditorFonts.h"
#include "editor/PoemEditSession.h"
#include "platform/SymbolIcons.h"
#include "widgets/StyledLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

PoemNotesPanel::PoemNotesPanel(PoemEditSession* session, QWidget* parent)
    : RoundedPanel(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("writerNotesPanel"));
    setLook({AppTheme::withAlpha(AppTheme::paper(), 0.94), AppTheme::withAlpha(Qt::black, 0.12), 1, 8,
             AppTheme::withAlpha(Qt::black, 0.12), 6});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 18);
    layout->setSpacing(10);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(SymbolIcons::pixmap(QStringLiteral("note.text"), 16, AppTheme::accent()));
    heading->addWidget(icon);
    m_heading =
        StyledLabel::make(QString(), EditorFonts::roboto(14, QFont::DemiBold), AppTheme::paperText(), this, Qt::PlainText);
    heading->addWidget(m_heading);
    heading->addStretch(1);
    layout->addLayout(heading);
    // The notes editor on its own rounded sheet (radius 6, outlined), which clips its corners.
    auto* frame = new RoundedPanel(this);
    frame->setObjectName(QStringLiteral("notesEditorFrame"));
    frame->setLook({AppTheme::withAlpha(AppTheme::paper(), 0.76), AppTheme::withAlpha(Qt::black, 0.1), 1, 6, {}, 0});
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    m_notes = new QPlainTextEdit(frame);
    m_notes->setObjectName(QStringLiteral("notesEditor"));
    m_notes->setFont(EditorFonts::roboto(13));
    m_notes->setFrameShape(QFrame::NoFrame);
    // With no viewport fill and a transparent Base colour, the sheet's own fill shows behind the
    // text.
    m_notes->viewport()->setAutoFillBackground(false);
    QPalette palette = m_notes->palette();
    palette.setColor(QPalette::Text, AppTheme::paperText());
    palette.setColor(QPalette::Base, Qt::transparent);
    m_notes->setPalette(palette);
    frameLayout->addWidget(m_notes);
    // A change that removes and adds nothing is skipped. Otherwise the whole text is sent, not
    // just the changed part.
    connect(m_notes->document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
        if ((removed || added) && !m_loading)
            m_session->setNotes(m_notes->toPlainText());
    });
    layout->addWidget(frame, 1);
    retranslate();
}

void PoemNotesPanel::showNotes()
{
    Poem* poem = m_session->poem();
    if (!poem)
        return;
    const QString notes = poem->writerNotes().value_or(QString());
    // Equal text is left as it is, so the cursor and the undo history survive. A missing note
    // compares as empty.
    if (m_notes->toPlainText() == notes)
        return;
    // Any contentsChange raised by setPlainText arrives while m_loading is true, so the session is
    // not written.
    m_loading = true;
    m_notes->setPlainText(notes);
    m_loading = false;
}

void PoemNotesPanel::retranslate()
{
    setAccessibleName(L10n::localized(QStringLiteral("Notizen zum Gedicht")));
    m_heading->setText(L10n::localized(QStringLiteral("Notizen")));
    // The editor copies the panel's accessible name, so it has to be set after the panel's.
    m_notes->setAccessibleName(accessibleName());
}
