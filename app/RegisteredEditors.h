#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class Poem;

// The editors registered with a context (ManagedObjectContext::registerEditor()): each is asked
// to commit what it is editing before the context closes or quits, and to let in what it holds
// of a poem's text before anyone else reads or changes that text. An editor unregisters by being
// destroyed. Main thread only.
class RegisteredEditors {
public:
    void add(QObject* editor, std::function<bool()> commit);
    void addTextEditor(QObject* editor, std::function<void(const Poem* poem)> commit);
    // Asks every editor to commit; false as soon as one refuses.
    bool commit();
    // Asks every text editor to let in what it holds of `poem`'s text; a request made while one
    // is answered is none.
    void commitText(const Poem* poem);

private:
    struct Editor {
        QPointer<QObject> owner;
        std::function<bool()> commit;
    };
    struct TextEditor {
        QPointer<QObject> owner;
        std::function<void(const Poem*)> commit;
    };
    QList<Editor> m_editors;
    QList<TextEditor> m_textEditors;
    bool m_committingText = false;
};
