#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class ManagedObjectContext;
class Poem;
class QTimer;

// What the store has not yet taken, for the one view context that owns it (main thread only).
// Every change the store refused, of any kind (a typed text written on the writer's thread, an
// edit, a new poem, a trash, a picture's stamp, a batch), is held here by its poem until a
// save writes it; the context is saved again every half second meanwhile, whoever asked for
// the first save, until nothing refused is left. A change taken back (by its change scope, a
// rollback or a refresh) is no longer the window's, and leaves too: the window shows the
// stored values then.
//
// Whether the window may call a poem saved is asked here, by the footer, the sidebar's
// messages, the quit and a pane opened anew; they follow writtenChanged() and keep no flag of
// their own.
class UnwrittenChanges : public QObject {
    Q_OBJECT

public:
    explicit UnwrittenChanges(ManagedObjectContext& context);
    ~UnwrittenChanges() override;

    // Whether the store holds everything of the poem the window shows: no change of it was
    // refused and is still waiting.
    bool isWritten(const Poem* poem) const;
    // Whether nothing refused waits, of any poem.
    bool isEmpty() const { return m_poems.isEmpty(); }
    // Why the store refused the poem's change, in the interface's language; nothing when it
    // waits for nothing.
    std::optional<QString> reason(const Poem* poem) const;
    // Whether the context is being saved again.
    bool isRetrying() const;

    // The editor could not make the poem's text into stored values: nothing of what it shows
    // reached the poem. The poem counts as not written until a text or a save of it is written.
    void textNotMade(Poem* poem, const QString& reason);

signals:
    // The poem's answer of isWritten() changed.
    void writtenChanged(Poem* poem);
    // Everything the store refused is written now (emitted once the last of it is).
    void allWritten();

private:
    friend class ManagedObjectContext;

    struct Entry {
        QString reason;
        // Left only by a write of the poem: its changes are not in the poem (an editor's text
        // that was never made) or not to be saved again (the record is gone from the store).
        bool untilWritten = false;
    };

    // The store refused these poems' changes, for `reason` (in the interface's language).
    void refused(const QList<Poem*>& poems, const QString& reason);
    void refusedUntilWritten(Poem* poem, const QString& reason);
    // These poems' changes are in the store now (a save of the context).
    void written(const QList<Poem*>& poems);
    // A typed text of the poem is in the store now; changes of it not in that text still wait.
    void textWritten(Poem* poem);
    // Poems whose changes went without being written (taken back, rolled back, a newer text
    // written) leave.
    void settle();
    void startRetrying();
    void retry();
    void finish(const QList<Poem*>& left);

    ManagedObjectContext& m_context;
    QHash<const Poem*, Entry> m_poems;
    QTimer* m_retry = nullptr;
};
