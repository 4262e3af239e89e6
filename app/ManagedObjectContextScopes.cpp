// The change scopes of the view context: what a batch operation changed, recorded as it goes,
// and taken back exactly when the operation cannot save it.
#include "app/ManagedObjectContext.h"

#include "app/Poem.h"
#include "app/UnwrittenChanges.h"

#include <QSet>

// Captures what takeBack needs to restore a poem that already had unsaved changes when a scope
// first saw it: current and saved values, the pending rich text and its flag, and the deleted and
// registered-as-updated marks.
ManagedObjectContext::PoemState ManagedObjectContext::stateOf(const Poem* poem) const
{
    return {poem->m_values,          poem->m_savedValues, poem->m_richTextChanged,
            poem->m_pendingRichText, poem->m_deleted,     poem->m_registeredAsUpdated};
}

// Writes a captured state back field by field; the context's pending lists are left alone here and
// set right afterwards by takeBack from the restored flags.
void ManagedObjectContext::restoreState(Poem* poem, const PoemState& state)
{
    poem->m_values = state.values;
    poem->m_savedValues = state.savedValues;
    poem->m_richTextChanged = state.richTextChanged;
    poem->m_pendingRichText = state.pendingRichText;
    poem->m_deleted = state.deleted;
    poem->m_registeredAsUpdated = state.registeredAsUpdated;
}

// Runs before a poem changes. Each open scope records a poem only the first time it sees it, so
// its snapshot is the state before that scope's earliest change, and nested scopes each keep their
// own.
void ManagedObjectContext::recordBeforeChange(Poem* poem)
{
    ++m_changeCount;
    notePlaceMayChange(poem);
    emit objectChanged(poem);
    for (ChangeScope* scope : std::as_const(m_scopes)) {
        if (scope->m_seen.contains(poem))
            continue;
        scope->m_seen.insert(poem);
        scope->m_changed.append(poem);
        // A poem without changes gets no snapshot; takeBack then reverts it to its saved values
        // instead.
        if (poem->hasChanges())
            scope->m_before.insert(poem, stateOf(poem));
    }
}

// A new poem is marked as seen and inserted in every open scope, so later recordBeforeChange calls
// in those scopes skip it and takeBack removes it instead of reverting it.
void ManagedObjectContext::recordInsertion(Poem* poem)
{
    ++m_changeCount;
    if (!m_archiveViewStale)
        m_notInArchive.insert(poem, Place::hidden); // not yet in the view
    notePlaceMayChange(poem);
    emit objectChanged(poem);
    for (ChangeScope* scope : std::as_const(m_scopes)) {
        scope->m_seen.insert(poem);
        scope->m_inserted.append(poem);
    }
}

void ManagedObjectContext::resetScopes()
{
    for (ChangeScope* scope : std::as_const(m_scopes))
        scope->reset();
}

// Inserted poems still in this context leave it, changed poems return to their snapshot or saved
// values, and the context's inserted, updated and deleted lists are then rebuilt to match.
void ManagedObjectContext::takeBack(ChangeScope& scope)
{
    if (!scope.hasChanges())
        return;
    // Open text editing of the affected poems is finished first; that can leave the scope with
    // nothing to take back, hence the second check.
    finishTextEditing(scope.m_changed + scope.m_inserted);
    if (!scope.hasChanges())
        return;
    ++m_changeCount;
    // Membership of the pending lists is set right in one pass each at the end, so that
    // taking back a large batch stays linear.
    QSet<Poem*> leaving;
    for (Poem* poem : std::as_const(scope.m_inserted)) {
        if (poem->m_context == this)
            leaving.insert(poem);
    }
    QList<Poem*> restored;
    restored.reserve(scope.m_changed.size());
    QSet<Poem*> textBack;
    for (Poem* poem : std::as_const(scope.m_changed)) {
        // Poems that already left the context, or that this scope inserted and that are leaving
        // anyway, are not restored.
        if (poem->m_context != this || leaving.contains(poem))
            continue;
        if (const auto state = scope.m_before.constFind(poem); state != scope.m_before.cend()) {
            // textGoesBack is asked before restoreState, while the poem still holds the text being
            // undone.
            if (textGoesBack(poem, &*state))
                textBack.insert(poem);
            restoreState(poem, *state);
        } else {
            if (textGoesBack(poem, nullptr))
                textBack.insert(poem);
            // No snapshot means the poem had no changes when first seen, so reverting to saved
            // values and clearing the deleted mark returns it to that state.
            poem->revertChanges();
            poem->m_deleted = false;
        }
        notePlaceMayChange(poem);
        restored.append(poem);
    }

    // The list contents are taken before filtering, so the appends below add only poems not listed
    // before and no poem is listed twice.
    QSet<Poem*> listedAsUpdated(m_updated.cbegin(), m_updated.cend());
    QSet<Poem*> listedAsDeleted(m_deleted.cbegin(), m_deleted.cend());
    m_inserted.removeIf([&leaving](Poem* poem) { return leaving.contains(poem); });
    // These filters run over every listed poem, dropping those whose flags no longer mark them as
    // updated or deleted.
    m_updated.removeIf([&leaving](Poem* poem) { return leaving.contains(poem) || !poem->m_registeredAsUpdated; });
    m_deleted.removeIf([&leaving](Poem* poem) { return leaving.contains(poem) || !poem->m_deleted; });
    for (Poem* poem : std::as_const(restored)) {
        if (poem->m_registeredAsUpdated && !listedAsUpdated.contains(poem))
            m_updated.append(poem);
        if (poem->m_deleted && !listedAsDeleted.contains(poem))
            m_deleted.append(poem);
    }
    for (Poem* poem : std::as_const(leaving))
        leave(poem);
    removeFromObjects(QList<Poem*>(leaving.cbegin(), leaving.cend()));

    // What one scope took back, an enclosing one need not take back again; what it recorded
    // before still stands.
    scope.reset();
    // Signals go out only after the lists and the scope are consistent, so handlers see the state
    // as taken back.
    for (Poem* poem : std::as_const(restored)) {
        if (textBack.contains(poem))
            emit textTakenBack(poem);
        emit objectChanged(poem);
        emit poem->changed();
    }
    for (Poem* poem : std::as_const(leaving))
        emit objectChanged(poem);
    objectDidChange();
    m_unwritten->settle();
}

// A scope registers itself on construction and is recorded into until it closes; scopes opened
// inside one another are all open at once.
ManagedObjectContext::ChangeScope::ChangeScope(ManagedObjectContext& context)
    : m_context(&context)
{
    context.m_scopes.append(this);
}

// A scope still open when destroyed takes back what it recorded, so leaving a block early or by an
// exception undoes the batch unless save() or keep() closed it.
ManagedObjectContext::ChangeScope::~ChangeScope()
{
    if (m_context)
        takeBack();
}

void ManagedObjectContext::ChangeScope::save()
{
    if (!m_context)
        return;
    try {
        m_context->save();
    } catch (...) {
        // A failed save takes back the scope's changes before the exception is passed on.
        takeBack();
        throw;
    }
    close();
}

void ManagedObjectContext::ChangeScope::takeBack()
{
    if (!m_context)
        return;
    m_context->takeBack(*this);
    close();
}

// Closes without taking back: the recorded changes stay in the context, unsaved.
void ManagedObjectContext::ChangeScope::keep()
{
    close();
}

void ManagedObjectContext::ChangeScope::close()
{
    if (m_context)
        m_context->m_scopes.removeOne(this);
    // With m_context null, later save(), takeBack() and the destructor do nothing.
    m_context = nullptr;
    reset();
}

void ManagedObjectContext::ChangeScope::reset()
{
    m_inserted.clear();
    m_changed.clear();
    m_before.clear();
    m_seen.clear();
}
