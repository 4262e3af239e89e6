/*
 * Keeps the find text, the replace text and a status, mirrors all three into two bars (full and
 * compact) set side by side in the slot, and hands each search to RichPoemTextView's static find
 * and replace calls. Both bars share one set of action callbacks. After each action or text edit,
 * refreshBars writes the shared state into both bars, so switching between the full and compact
 * bar shows the same texts and message. hasFindText guards every search: a blank find text only
 * sets a status.
 */
#include "editor/PoemFindReplace.h"

#include "app/L10n.h"
#include "editor/FindReplaceBar.h"
#include "editor/RichPoemTextView.h"

#include <QLayout>
#include <QLineEdit>

PoemFindReplace::PoemFindReplace(QWidget* slot, Hooks hooks)
    : m_hooks(std::move(hooks))
{
    // One set of callbacks serves both bars, so typing in either bar updates the shared texts, and
    // both bars then show them.
    const FindReplaceBar::Actions actions{
        .findNext = [this] { findNext(); },
        .findPrevious = [this] { findPrevious(); },
        .replaceCurrent = [this] { replaceCurrent(); },
        .replaceAll = [this] { replaceAll(); },
        .close =
            [this] {
                // Closing clears the status, so a reopened bar does not show an old message.
                m_status.reset();
                setShown(false);
            },
        .findTextEdited =
            [this](const QString& text) {
                m_findText = text;
                refreshBars();
            },
        .replaceTextEdited =
            [this](const QString& text) {
                m_replaceText = text;
                refreshBars();
            },
    };
    m_fullBar = new FindReplaceBar(FindReplaceBar::Kind::full, actions, slot);
    m_compactBar = new FindReplaceBar(FindReplaceBar::Kind::compact, actions, slot);
    slot->layout()->addWidget(m_fullBar);
    slot->layout()->addWidget(m_compactBar);
    // The compact bar starts hidden. setNarrow later swaps which of the two is visible.
    m_compactBar->hide();
}

void PoemFindReplace::setShown(bool shown)
{
    m_shown = shown;
    refreshBars();
    // shownChanged is optional and is checked before the call. isEditing and isNarrow are called
    // without a check in bar(), so those two must be set.
    if (m_hooks.shownChanged)
        m_hooks.shownChanged();
}

void PoemFindReplace::toggle()
{
    // Opening clears the status left from an earlier search. Closing keeps it.
    const bool show = !m_shown;
    if (show)
        m_status.reset();
    setShown(show);
    // bar() gives null while the text is not being edited, so focus and selection go only to a bar
    // that is really on screen.
    if (FindReplaceBar* shown = show ? bar() : nullptr) {
        shown->findField()->selectAll();
        shown->findField()->setFocus(Qt::ShortcutFocusReason);
    }
}

FindReplaceBar* PoemFindReplace::bar() const
{
    if (!m_shown || !m_hooks.isEditing())
        return nullptr;
    return m_hooks.isNarrow() ? m_compactBar : m_fullBar;
}

void PoemFindReplace::setNarrow(bool narrow)
{
    // Only visibility changes here. bar() picks its bar from the isNarrow hook, so the hook and
    // this call must agree.
    m_fullBar->setVisible(!narrow);
    m_compactBar->setVisible(narrow);
}

void PoemFindReplace::setWriterMode(bool writer)
{
    m_fullBar->setWriterMode(writer);
    m_compactBar->setWriterMode(writer);
}

void PoemFindReplace::retranslate()
{
    m_fullBar->retranslate();
    m_compactBar->retranslate();
}

void PoemFindReplace::refreshBars()
{
    for (FindReplaceBar* bar : {m_fullBar, m_compactBar}) {
        bar->setTexts(m_findText, m_replaceText);
        bar->setStatus(m_status);
    }
}

bool PoemFindReplace::hasFindText()
{
    // A find text of white space only, such as "   ", counts as none.
    if (!m_findText.trimmed().isEmpty())
        return true;
    m_status = L10n::localized(QStringLiteral("Kein Suchbegriff"));
    return false;
}

void PoemFindReplace::find(bool backwards)
{
    if (hasFindText()) {
        if (RichPoemTextView::find(m_findText, backwards))
            m_status.reset();
        else
            m_status = L10n::localized(QStringLiteral("Nicht gefunden"));
    }
    // This also runs after a blank search, so the "Kein Suchbegriff" status reaches both bars.
    refreshBars();
}

void PoemFindReplace::replaceCurrent()
{
    if (hasFindText()) {
        if (RichPoemTextView::replaceCurrent(m_findText, m_replaceText))
            m_status = L10n::localized(QStringLiteral("Ersetzt"));
        else
            m_status = L10n::localized(QStringLiteral("Nicht gefunden"));
    }
    refreshBars();
}

void PoemFindReplace::replaceAll()
{
    if (hasFindText()) {
        const int count = RichPoemTextView::replaceAll(m_findText, m_replaceText);
        // One replacement uses the singular text. Any other count, 0 included, fills "%d" in the
        // localized text: a count of 3 gives "3 Treffer ersetzt" in German.
        m_status = count == 1
            ? L10n::localized(QStringLiteral("1 Treffer ersetzt"))
            : L10n::localized(QStringLiteral("%d Treffer ersetzt")).replace(QLatin1String("%d"), QString::number(count));
    }
    refreshBars();
}
