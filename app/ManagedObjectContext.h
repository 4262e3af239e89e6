#pragma once

#include "app/FetchRequest.h"
#include "app/ObjectID.h"
#include "app/PoemTextWriter.h"
#include "app/PoemValues.h"
#include "app/RegisteredEditors.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class Poem;
class PoemStore;
class UnwrittenChanges;

// The one view context of the program (main thread only). It holds one Poem object per
// record (an identity map, filled from the store when it loads), and the pending changes:
// insertions, attribute changes and deletions, until save() writes them all in one
// transaction or rollback() discards them. Fetches and counts see the pending changes.
class ManagedObjectContext : public QObject {
    Q_OBJECT

public:
    class ChangeScope;

    explicit ManagedObjectContext(PoemStore& store, QObject* parent = nullptr);
    ~ManagedObjectContext() override;

    // Registers every stored record. Called once by the container when the store opens;
    // throws quill::Error when the store cannot be read.
    void load();

    // The poems the request matches, pending insertions and changes included and pending
    // deletions left out, in the request's order (ties keep the order of the rows, new poems
    // last in the order of insertion). Throws quill::Error for an unknown sort key.
    QList<Poem*> fetch(const FetchRequest& request) const;
    int count(const FetchRequest& request) const;

    // The poems of the archive ("deletedAt == nil") in the order of fetch() without sort
    // descriptors, and the number of poems in the trash, made in one pass and kept until
    // anything in the context changes: asking again without a change costs nothing.
    struct ArchiveView {
        QList<Poem*> archive;
        int trashCount = 0;
    };
    const ArchiveView& archiveView() const;

    // A new poem, inserted and pending: every attribute absent, the flags false, a temporary
    // object ID until the next save.
    Poem* insertNewPoem();
    // Marks the poem for deletion at the next save; a poem inserted since the last save is
    // simply dropped by that save.
    void deleteObject(Poem* poem);

    bool hasChanges() const;
    QList<Poem*> insertedObjects() const;
    QList<Poem*> updatedObjects() const;
    QList<Poem*> deletedObjects() const;

    // Writes every pending change in one transaction. On success new poems get permanent
    // object IDs, deleted ones leave the context, didSave() is emitted. On failure nothing is
    // written, every change stays pending, and quill::Error is thrown with a description that
    // includes the database's message.
    void save();
    // Discards every pending change: changed poems get their saved values back, inserted ones
    // leave the context, deleted ones come back. What an editor still holds of their texts goes
    // in first (commitTextEditing()), and is discarded with them (textTakenBack()).
    void rollback();
    // Discards the pending attribute changes of one poem (a pending insertion or deletion
    // stays), what an editor still holds of its text first. With mergeChanges the pending changes are kept: nobody else writes
    // the store, so the saved values in memory are current already.
    void refresh(Poem* poem, bool mergeChanges = false);
    // Takes back the pending deletion of one poem; its other pending changes stay.
    void undoDeletion(Poem* poem);

    // The registered poem with that ID (a temporary ID also finds the poem it belonged to
    // after its save). Throws quill::Error when no such poem exists (any more), a poem
    // pending deletion included.
    Poem* existingObject(const ObjectID& objectID) const;

    // Asks every registered editor to commit what it is editing; false as soon as one
    // refuses. Editors unregister by being destroyed.
    bool commitEditing();
    void registerEditor(QObject* editor, std::function<bool()> commit);
    // Asks every editor registered for it to let in what it holds of `poem`'s text and has not
    // handed over yet (a change that goes in parts, the keys held meanwhile), so that whoever
    // reads or changes that text next finds it as the poet made it. Poem::finishTextWrites()
    // asks first; a request made while one is answered is none.
    void commitTextEditing(const Poem* poem) { m_editors.commitText(poem); }
    void registerTextEditor(QObject* editor, std::function<void(const Poem* poem)> commit)
    {
        m_editors.addTextEditor(editor, std::move(commit));
    }

    // What the store refused and has not yet taken, poem by poem: every failed save and every
    // refused typed text is noted there, and the context is saved again every half second
    // until it is written. Whether the window may call a poem saved is asked there.
    UnwrittenChanges& unwrittenChanges() const { return *m_unwritten; }
    // Saves again every half second while changes are pending (every failed save does so by
    // itself), until a save goes through, this one's or anyone's, or nothing is left to save;
    // pendingChangesStored() tells when what the store refused is written.
    void saveUntilStored();
    bool isSavingUntilStored() const;

    // The text of a saved poem written into the store's file on a thread of its own
    // (PoemTextWriter): the plain and rich text `make` gives there, stamped `updatedAt`, in one
    // transaction. `done` gets each result on this thread, in order, while `receiver` lives,
    // with `apply`, which puts the result into the poem; done calls it where it needs that,
    // else it is put in after it, receiver or not. A written text goes in as saved values (no
    // change to save). A refused one goes in as a change to save that no open change scope
    // counts as its own, which is saved again until stored, unless a newer text of the poem is
    // handed over (it holds this one's text). A job that waits when a newer one for the same
    // poem comes is dropped. False, with nothing done, when the store has no file, the poem is
    // not a saved one of this context, or it has a pending change other than its text (a
    // refused text of its own is written with the new one).
    using TextWrite = PoemTextWriter::Result;
    using TextWriteDone = std::function<void(const TextWrite& result, const std::function<void()>& apply)>;
    bool writeTextInBackground(Poem* poem, const QDateTime& updatedAt, std::function<PoemTextWriter::Text()> make,
                               QObject* receiver, TextWriteDone done);
    // Waits until the texts given to be written are written and hands their results over now.
    // Every save does so first, so that it writes after them and from their values.
    void finishBackgroundWrites();
    // Whether a text of `poem` is handed over and its result not yet in.
    bool isWritingText(const Poem* poem) const;

    // Emits objectsDidChange() now when changes happened since it was last emitted. It is
    // otherwise emitted once per turn of the event loop in which something changed.
    void processPendingChanges();

    PoemStore& store() const { return m_store; }

signals:
    // Poems were inserted, changed, deleted, saved or rolled back (coalesced).
    void objectsDidChange();
    // A save with changes is about to write them (whoever asked for it); then it succeeded.
    void willSave();
    void didSave();
    // Everything the store had refused is stored now.
    void pendingChangesStored();
    // One poem is about to change or has changed: its values, whether it is pending
    // deletion, or whether it is in the context. Emitted at once, for every poem.
    void objectChanged(Poem* poem);
    // Changes of the poem's text were taken back (rollback(), refresh(), a change scope taking
    // back its changes): its text is the one before them now. Emitted before objectChanged().
    void textTakenBack(Poem* poem);

private:
    friend class Poem;
    friend class UnwrittenChanges;
    // The poems whose changes a save would write.
    QList<Poem*> pendingPoems() const;
    // Whether the poem's only pending change is a text of its own (text, rich text, change time).
    static bool onlyTextPending(const Poem* poem);
    // A refused text goes into its poem as a change that no open scope takes back; a written
    // one is what the open scopes go back to.
    void takeRefusedText(Poem* poem, const TextWrite& result);
    void takeWrittenText(Poem* poem, const TextWrite& result);
    // The poem's record is gone from the store: its changes are not saved again.
    void setAsideGone(qint64 row, const QString& reason);
    // What a poem was before an open change scope first touched it.
    struct PoemState;
    PoemState stateOf(const Poem* poem) const;
    void restoreState(Poem* poem, const PoemState& state);
    // What the editors hold of the poems' texts (a change going in parts, the keys held
    // meanwhile) goes in and is written, or refused, before their changes are taken back:
    // the poet's text is taken back only where the poem's own change is.
    void finishTextEditing(const QList<Poem*>& poems);
    // Whether putting `state` back (none: the saved values) changes the poem's text.
    static bool textGoesBack(const Poem* poem, const PoemState* state);
    // Tells the open change scopes that the poem is about to change (or was inserted).
    void recordBeforeChange(Poem* poem);
    void recordInsertion(Poem* poem);
    // Open scopes forget what they recorded: it was saved or rolled back.
    void resetScopes();
    void takeBack(ChangeScope& scope);

    void objectWillChange(Poem* poem);
    void objectDidChange();
    void leave(Poem* poem);
    void removeFromObjects(const QList<Poem*>& leaving);
    static QList<Poem*> withoutFlag(const QList<Poem*>& poems, bool Poem::*flag);

    void deliverBackgroundWrites();

    PoemStore& m_store;
    std::unique_ptr<PoemTextWriter> m_textWriter;
    struct PendingTextWrite {
        QPointer<Poem> poem;
        QPointer<QObject> receiver;
        TextWriteDone done;
    };
    QHash<quint64, PendingTextWrite> m_textWrites;
    UnwrittenChanges* m_unwritten = nullptr;
    QList<Poem*> m_objects; // registered poems: stored ones by row, then new ones
    QHash<qint64, Poem*> m_byRow;
    QHash<QUuid, Poem*> m_byTemporaryIdentifier;
    QList<Poem*> m_inserted;
    QList<Poem*> m_updated;
    QList<Poem*> m_deleted;
    bool m_notificationPending = false;
    RegisteredEditors m_editors;
    QList<ChangeScope*> m_scopes;
    // archiveView() is brought up to date when the change count differs from the view's: from
    // the poems whose place may have changed since, or in a whole pass when the view is stale
    // (the registered poems changed, or too many poems to go one by one).
    enum class Place : quint8 { archive, trash, hidden };
    Place placeOf(const Poem* poem) const;
    void notePlaceMayChange(Poem* poem);
    quint64 m_changeCount = 1;
    mutable ArchiveView m_archiveView;
    mutable quint64 m_archiveViewChangeCount = 0;
    mutable bool m_archiveViewStale = true;
    mutable QList<Poem*> m_placeMayChange;
    mutable QHash<const Poem*, Place> m_notInArchive; // the view's poems in the trash or hidden
};

struct ManagedObjectContext::PoemState {
    PoemValues values;
    std::optional<PoemValues> savedValues;
    bool richTextChanged = false;
    std::optional<QByteArray> pendingRichText;
    bool deleted = false;
    bool registeredAsUpdated = false;
};

// The changes of one batch operation (a CSV import, a restore, an import run, a category
// rename, the undo of an import), so that the operation can take back exactly its own changes
// when it cannot save them, and leave every other pending change of the context alone.
//
// From construction on, the scope records every poem the context inserts and, for every poem
// that changes, is deleted, refreshed or undeleted, its state before the first such change in
// the scope (values, pending rich text, pending deletion). takeBack() puts exactly that back:
// the poems inserted in the scope leave the context, the others get the values and pending
// state they had when the scope first saw them, changes that were pending before the scope
// included. What an editor still holds of their texts goes in first: a text the poet typed
// meanwhile and the store refused or took stays (see writeTextInBackground()); one put in as an
// edit of the poem goes back with it (textTakenBack()). Everything the context does while the
// scope is open counts as the operation's, so open a scope right before the operation and close
// it right after (the context is main-thread only, and an operation runs to completion without
// returning to the event loop).
//
// A successful save of the context (by the scope or by anyone) or a rollback ends what there
// is to take back: the scope then starts afresh. Scopes may nest; each takes back its own.
//
//     ManagedObjectContext::ChangeScope batch(context);
//     ... insert and change poems ...
//     batch.save(); // on failure: its changes are taken back, then the error is rethrown
//
// The destructor takes back whatever is still recorded unless save() succeeded or keep() was
// called, so that an operation that fails halfway (an exception) leaves nothing pending.
class ManagedObjectContext::ChangeScope {
public:
    explicit ChangeScope(ManagedObjectContext& context);
    ~ChangeScope();
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;

    // Saves the context (every pending change, as ManagedObjectContext::save()). On failure
    // takes back this scope's changes, then rethrows the save's quill::Error; the changes
    // that were pending before the scope stay pending. Closes the scope either way.
    void save();
    // Takes back this scope's changes now and closes the scope.
    void takeBack();
    // Closes the scope and leaves its changes pending in the context.
    void keep();

    // Open: recording, and not yet saved, taken back or kept.
    bool isOpen() const { return m_context != nullptr; }
    // Whether the scope has recorded anything that takeBack() would undo.
    bool hasChanges() const { return !m_inserted.isEmpty() || !m_changed.isEmpty(); }

private:
    friend class ManagedObjectContext;
    void close();
    void reset();

    QPointer<ManagedObjectContext> m_context;
    QList<Poem*> m_inserted;
    // The poems changed in the scope, and the state before it of those that had pending
    // changes then (for the others, taking back is going back to the saved values).
    QList<Poem*> m_changed;
    QHash<Poem*, PoemState> m_before;
    QSet<Poem*> m_seen; // inserted or recorded
};
