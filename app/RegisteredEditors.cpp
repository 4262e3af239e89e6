/*
 * Keeps two lists of editor callbacks, each tied to a QPointer owner so that a destroyed editor
 * drops out on the next pass. commit() stops at the first refusal. commitText() reaches every live
 * text editor and ignores calls nested inside it.
 */
#include "app/RegisteredEditors.h"

#include <QScopedValueRollback>

void RegisteredEditors::add(QObject* editor, std::function<bool()> commit)
{
    // A null owner or an empty callback is dropped without notice.
    if (editor && commit)
        m_editors.append({editor, std::move(commit)});
}

void RegisteredEditors::addTextEditor(QObject* editor, std::function<void(const Poem* poem)> commit)
{
    if (editor && commit)
        m_textEditors.append({editor, std::move(commit)});
}

bool RegisteredEditors::commit()
{
    m_editors.removeIf([](const Editor& editor) { return editor.owner.isNull(); });
    // The loop runs over a copy, so a callback that registers another editor cannot disturb it; an
    // owner destroyed mid-loop is skipped by the check below.
    const QList<Editor> editors = m_editors;
    for (const Editor& editor : editors) {
        if (editor.owner && !editor.commit())
            return false;
    }
    return true;
}

void RegisteredEditors::commitText(const Poem* poem)
{
    if (!poem || m_textEditors.isEmpty() || m_committingText)
        return;
    // The flag is reset on every exit, and a nested call made from a callback returns at once.
    const QScopedValueRollback committing(m_committingText, true);
    m_textEditors.removeIf([](const TextEditor& editor) { return editor.owner.isNull(); });
    const QList<TextEditor> editors = m_textEditors;
    for (const TextEditor& editor : editors) {
        if (editor.owner)
            editor.commit(poem);
    }
}
