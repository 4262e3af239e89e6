/*
 * Holds the poems loaded from a PoemStore in memory and tracks their unsaved changes. It keeps
 * lists of inserted, updated and deleted poems, each changed poem's saved values, and the
 * ChangeScopes that record states to go back to. save() writes all pending changes as one
 * ChangeSet and, on success, makes them the saved state; rollback() and refresh() revert them.
 * Text edits can instead go to a PoemTextWriter, whose results return through the event loop and
 * are folded into the poem and any open scope. m_changeCount marks cached views out of date, and
 * archiveView() is patched from the poems noted as possibly moving.
 */
#include "app/ManagedObjectContext.h"

#include "app/L10n.h"
#include "app/Poem.h"
#include "app/PoemStore.h"
#include "app/UnwrittenChanges.h"
#include "platform/Error.h"
#include "platform/LocalizedCompare.h"

#include <QCollator>
#include <QSet>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

using Attribute = Poem::Attribute;

// Marked only for the translation tool; existingObject looks it up through L10n::localized when it
// throws.
const char* const kObjectGone = QT_TRANSLATE_NOOP("L10n", "Das Gedicht existiert nicht mehr.");

// Gives the optional string field for an attribute, or nullptr when the attribute is not a string.
// sortColumn also calls it on a default PoemValues just to learn the attribute's kind.
const std::optional<QString>* stringMember(const PoemValues& v, Attribute attribute)
{
    switch (attribute) {
    case Attribute::category:
        return &v.category;
    case Attribute::externalId:
        return &v.externalId;
    case Attribute::text:
        return &v.text;
    case Attribute::title:
        return &v.title;
    case Attribute::titleNormalized:
        return &v.titleNormalized;
    case Attribute::writerNotes:
        return &v.writerNotes;
    default:
        return nullptr;
    }
}

const std::optional<QDateTime>* dateMember(const PoemValues& v, Attribute attribute)
{
    switch (attribute) {
    case Attribute::createdAt:
        return &v.createdAt;
    case Attribute::date:
        return &v.date;
    case Attribute::deletedAt:
        return &v.deletedAt;
    case Attribute::updatedAt:
        return &v.updatedAt;
    default:
        return nullptr;
    }
}

// Returns -1, 0 or 1 using operator< alone.
template <typename T>
int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Absent values order before present ones.
template <typename T, typename Compare>
int compareOptional(const std::optional<T>& a, const std::optional<T>& b, Compare compare)
{
    // Example: absent against present gives 0 - 1 = -1, so absent comes first when ascending; two
    // absent values give 0.
    if (!a || !b)
        return int(a.has_value()) - int(b.has_value());
    return compare(*a, *b);
}

// One sort descriptor with its key computed once per candidate.
struct SortColumn {
    Attribute attribute;
    bool ascending;
    // String attributes: the collation key, absent for absent values.
    std::vector<std::optional<QCollatorSortKey>> strings;
    // Dates (milliseconds) and flags (0 or 1).
    std::vector<std::optional<qint64>> numbers;
    // The id attribute is compared directly.
    std::vector<const std::optional<QUuid>*> ids;

    // sortColumn fills exactly one vector per column, and the first non-empty one decides how to
    // compare. a and b are positions in the poem list the column was built from.
    int compare(size_t a, size_t b) const
    {
        if (!strings.empty())
            return compareOptional(strings[a], strings[b],
                                   [](const QCollatorSortKey& x, const QCollatorSortKey& y) { return x.compare(y); });
        if (!numbers.empty())
            return compareOptional(numbers[a], numbers[b], [](qint64 x, qint64 y) { return threeWay(x, y); });
        // ids point at each poem's own id instead of copying it.
        return compareOptional(*ids[a], *ids[b], [](const QUuid& x, const QUuid& y) { return threeWay(x, y); });
    }
};

SortColumn sortColumn(const SortDescriptor& descriptor, const QList<Poem*>& poems)
{
    // Unknown keys and richTextData throw, so a fetch with such a descriptor fails as a whole.
    const std::optional<Attribute> attribute = Poem::attributeFromName(descriptor.key);
    if (!attribute || *attribute == Attribute::richTextData)
        throw quill::Error(QStringLiteral("Nach „%1“ kann nicht sortiert werden.").arg(descriptor.key));
    SortColumn column{*attribute, descriptor.ascending, {}, {}, {}};
    const size_t n = size_t(poems.size());
    if (stringMember(PoemValues{}, *attribute)) {
        // Collation keys are made once per poem, so each pairwise comparison is a cheap key
        // comparison.
        const QCollator collator = LocalizedCompare::localizedStandardCollator();
        column.strings.reserve(n);
        for (const Poem* poem : poems) {
            const std::optional<QString>& value = *stringMember(poem->values(), *attribute);
            column.strings.push_back(value ? std::optional<QCollatorSortKey>(collator.sortKey(*value)) : std::nullopt);
        }
    } else if (dateMember(PoemValues{}, *attribute)) {
        column.numbers.reserve(n);
        for (const Poem* poem : poems) {
            const std::optional<QDateTime>& value = *dateMember(poem->values(), *attribute);
            column.numbers.push_back(value ? std::optional<qint64>(value->toMSecsSinceEpoch()) : std::nullopt);
        }
    } else if (*attribute == Attribute::id) {
        column.ids.reserve(n);
        for (const Poem* poem : poems)
            column.ids.push_back(&poem->values().id);
    } else {
        // Any attribute that is not a string, a date or id is read as a flag: isPublished's own,
        // otherwise inPodcast.
        column.numbers.reserve(n);
        for (const Poem* poem : poems) {
            const bool flag = *attribute == Attribute::isPublished ? poem->isPublished() : poem->inPodcast();
            column.numbers.push_back(qint64(flag));
        }
    }
    return column;
}

// Sorts a permutation of indexes with stable_sort. Descriptors are tried in order and the first
// unequal one decides. Ties keep fetch order, which is m_objects' order. Descending reverses the
// whole column, so absent values then come last.
void sortPoems(QList<Poem*>& poems, const QList<SortDescriptor>& descriptors)
{
    if (descriptors.isEmpty() || poems.size() < 2)
        return;
    std::vector<SortColumn> columns;
    for (const SortDescriptor& descriptor : descriptors)
        columns.push_back(sortColumn(descriptor, poems));
    std::vector<size_t> order(size_t(poems.size()));
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&columns](size_t a, size_t b) {
        for (const SortColumn& column : columns) {
            const int c = column.compare(a, b);
            if (c != 0)
                return column.ascending ? c < 0 : c > 0;
        }
        return false;
    });
    QList<Poem*> sorted;
    sorted.reserve(poems.size());
    for (size_t i : order)
        sorted.append(poems[qsizetype(i)]);
    poems = std::move(sorted);
}

} // namespace

ManagedObjectContext::ManagedObjectContext(PoemStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_unwritten(new UnwrittenChanges(*this))
{
    // Forwards allWritten from the unwritten-changes owner as pendingChangesStored.
    connect(m_unwritten, &UnwrittenChanges::allWritten, this, &ManagedObjectContext::pendingChangesStored);
}

ManagedObjectContext::~ManagedObjectContext()
{
    // Open scopes that outlive the context are cut off from it before it goes.
    for (ChangeScope* scope : std::as_const(m_scopes))
        scope->m_context = nullptr;
    // The texts given to be written are written before the store closes.
    m_textWriter.reset();
}

// Accepted only for a poem of this context that is already stored (row above 0, neither inserted
// nor deleted), in a store that is not in memory, and whose only pending change is its text.
// Otherwise it returns false and submits nothing.
bool ManagedObjectContext::writeTextInBackground(Poem* poem, const QDateTime& updatedAt,
                                                 std::function<PoemTextWriter::Text()> make, QObject* receiver,
                                                 TextWriteDone done)
{
    if (m_store.isInMemory() || !poem || poem->m_context != this || poem->m_inserted || poem->m_deleted || poem->m_row <= 0
        || !onlyTextPending(poem))
        return false;
    if (!m_textWriter) {
        // The writer is made on first use. Its callback only posts deliverBackgroundWrites, so
        // results are applied on this object's thread.
        m_textWriter = std::make_unique<PoemTextWriter>(m_store.path(), [this] {
            QMetaObject::invokeMethod(this, &ManagedObjectContext::deliverBackgroundWrites, Qt::QueuedConnection);
        });
    }
    // deliverBackgroundWrites treats lower tickets as earlier jobs of the same poem.
    const quint64 ticket = m_textWriter->submit({poem->m_row, updatedAt, std::move(make)});
    m_textWrites.insert(ticket, {poem, receiver, std::move(done)});
    return true;
}

// Blocks until the writer is idle, then applies every result. save, rollback, refresh and
// commitEditing call it, so no result arrives after the records they touch.
void ManagedObjectContext::finishBackgroundWrites()
{
    if (!m_textWriter || m_textWrites.isEmpty())
        return;
    m_textWriter->waitUntilIdle();
    deliverBackgroundWrites();
}

bool ManagedObjectContext::isWritingText(const Poem* poem) const
{
    if (!poem || m_textWrites.isEmpty())
        return false;
    return std::any_of(m_textWrites.cbegin(), m_textWrites.cend(),
                       [poem](const PendingTextWrite& pending) { return pending.poem == poem; });
}

void ManagedObjectContext::deliverBackgroundWrites()
{
    // One at a time: a receiver may save, which hands over the later results first.
    while (m_textWriter) {
        // Returns when no result is waiting; the writer's callback posts this call again for later
        // results.
        const std::optional<TextWrite> result = m_textWriter->take();
        if (!result)
            return;
        // This job's entry is removed before the receiver runs, so isWritingText sees only newer
        // jobs of the poem.
        const PendingTextWrite pending = m_textWrites.take(result->ticket);
        // Jobs dropped for this one never leave a result.
        m_textWrites.removeIf(
            [&](const auto& entry) { return entry.key() < result->ticket && entry.value().poem == pending.poem; });
        Poem* poem = pending.poem;
        // A newer text of the poem, handed over since, holds this one's text too.
        const bool overtaken = poem && isWritingText(poem);
        bool applied = false;
        // apply may run twice, once from the receiver through done and once after it. applied
        // turns the second run into a no-op, and m_storedTextTicket ignores a result older than
        // one already taken.
        const auto apply = [&] {
            // A later text of the poem that a receiver had put in first stays.
            if (std::exchange(applied, true) || !poem || poem->m_context != this || poem->m_storedTextTicket > result->ticket)
                return;
            if (result->error) {
                if (!result->made)
                    return; // nothing was tried: the editor still holds the text
                const QString reason = L10n::localizedFormat(QStringLiteral("Die Änderungen konnten nicht gesichert werden: %@"),
                                                             PoemStore::failureReason(*result->error));
                // Refused: the text waits in the poem as a change to save, whoever shows it,
                // unless the newer text on its way holds it.
                if (!overtaken)
                    takeRefusedText(poem, *result);
                // A refused write is reported to the unwritten-changes owner with a localised
                // reason, even when a newer job has overtaken it.
                m_unwritten->refused({poem}, reason);
                return;
            }
            // Records the newest ticket whose text is stored, so an older result that arrives
            // later is ignored.
            poem->m_storedTextTicket = result->ticket;
            ++m_changeCount;
            // The change may move the poem between archive and trash, so it is noted for
            // archiveView().
            notePlaceMayChange(poem);
            emit objectChanged(poem);
            takeWrittenText(poem, *result);
            m_unwritten->textWritten(poem);
        };
        // When a receiver and a callback were given, the receiver sees the result first and may
        // call apply itself; apply then runs regardless.
        if (pending.receiver && pending.done)
            pending.done(*result, apply);
        apply();
    }
}

// Copies text and updatedAt from the current values into the saved ones. Any difference that
// remains means more than the text is pending. With no saved values, nothing is pending, so the
// text alone would go.
bool ManagedObjectContext::onlyTextPending(const Poem* poem)
{
    if (poem->m_inserted || poem->m_deleted)
        return false;
    if (!poem->m_savedValues)
        return true;
    PoemValues saved = *poem->m_savedValues;
    saved.text = poem->m_values.text;
    saved.updatedAt = poem->m_values.updatedAt;
    return saved == poem->m_values;
}

void ManagedObjectContext::takeRefusedText(Poem* poem, const TextWrite& result)
{
    // Put in with no scope recording: it is none of theirs.
    const QList<ChangeScope*> scopes = std::exchange(m_scopes, {});
    poem->setText(result.text.plainText);
    poem->setRichTextData(result.text.richTextData);
    poem->setUpdatedAt(result.updatedAt);
    // The scopes are put back before adjusting them below, so they keep recording later changes.
    m_scopes = scopes;
    // A scope that saw the poem before goes back to a state that holds the text.
    for (ChangeScope* scope : scopes) {
        // Only scopes that saw the poem, and not as one they inserted, are adjusted. Their target
        // state then holds the refused text, so going back does not lose it.
        if (!scope->m_seen.contains(poem) || scope->m_inserted.contains(poem))
            continue;
        auto before = scope->m_before.find(poem);
        if (before == scope->m_before.end()) {
            // No change of the poem was pending then: its saved values.
            PoemState saved;
            // With no saved values, the current values were still the saved state.
            saved.values = poem->m_savedValues.value_or(poem->m_values);
            before = scope->m_before.insert(poem, saved);
        }
        PoemState& state = *before;
        if (!state.savedValues)
            state.savedValues = state.values;
        state.values.text = poem->m_values.text;
        state.values.updatedAt = poem->m_values.updatedAt;
        state.richTextChanged = true;
        state.pendingRichText = poem->m_pendingRichText;
        state.registeredAsUpdated = true;
    }
}

void ManagedObjectContext::takeWrittenText(Poem* poem, const TextWrite& result)
{
    poem->takeStoredText(result.text.plainText, result.updatedAt);
    // A refused text of the poem that was its only change is written with it.
    if (poem->m_registeredAsUpdated && poem->m_savedValues == poem->m_values && !poem->m_richTextChanged) {
        poem->forgetChanges();
        m_updated.removeOne(poem);
    }
    // A scope that takes back its changes goes back to the text stored now.
    for (ChangeScope* scope : std::as_const(m_scopes)) {
        auto before = scope->m_before.find(poem);
        if (before == scope->m_before.end())
            continue;
        PoemState& state = *before;
        state.values.text = poem->m_values.text;
        state.values.updatedAt = poem->m_values.updatedAt;
        if (state.savedValues) {
            state.savedValues->text = poem->m_values.text;
            state.savedValues->updatedAt = poem->m_values.updatedAt;
        }
        state.richTextChanged = false;
        state.pendingRichText.reset();
        // A scope state that now equals its saved values no longer marks the poem as updated.
        if (state.savedValues == state.values && !state.deleted) {
            state.savedValues.reset();
            state.registeredAsUpdated = false;
        }
    }
}

void ManagedObjectContext::saveUntilStored()
{
    // Retrying starts only when some change is pending.
    if (hasChanges())
        m_unwritten->startRetrying();
}

bool ManagedObjectContext::isSavingUntilStored() const
{
    return m_unwritten->isRetrying();
}

QList<Poem*> ManagedObjectContext::pendingPoems() const
{
    // insertedObjects leaves out new poems that were deleted again; the updated and deleted lists
    // are taken as they stand.
    QList<Poem*> poems = insertedObjects();
    poems += m_updated;
    poems += m_deleted;
    return poems;
}

// Used for a record the store no longer has. The poem keeps its current values in memory but stops
// being pending, so later saves skip it. A row with no poem is ignored.
void ManagedObjectContext::setAsideGone(qint64 row, const QString& reason)
{
    Poem* poem = m_byRow.value(row);
    if (!poem)
        return;
    // What the window shows stays, so that it can be copied out; it is not saved again.
    poem->m_savedValues.reset();
    poem->m_richTextChanged = false;
    poem->m_pendingRichText.reset();
    poem->m_registeredAsUpdated = false;
    m_updated.removeOne(poem);
    m_unwritten->refusedUntilWritten(poem, reason);
}

void ManagedObjectContext::load()
{
    const QUuid storeIdentifier = m_store.storeIdentifier();
    // Each record becomes a poem whose permanent ID is the store identifier with the row, and it
    // is indexed by row.
    m_store.readRecords([&](qint64 row, PoemValues&& values) {
        auto* poem = new Poem(this, ObjectID::permanent(storeIdentifier, row), row, std::move(values));
        m_objects.append(poem);
        m_byRow.insert(row, poem);
    });
    ++m_changeCount;
    // Forces the next archiveView() to rebuild from scratch.
    m_archiveViewStale = true;
}

QList<Poem*> ManagedObjectContext::fetch(const FetchRequest& request) const
{
    QList<Poem*> result;
    result.reserve(m_objects.size());
    for (Poem* poem : m_objects) {
        // Deleted poems are never returned, whatever the predicate. The limit is applied after
        // sorting, so it keeps the first n in order.
        if (poem->m_deleted || (request.predicate && !request.predicate(*poem)))
            continue;
        result.append(poem);
    }
    sortPoems(result, request.sortDescriptors);
    if (request.fetchLimit > 0 && result.size() > request.fetchLimit)
        result.resize(request.fetchLimit);
    return result;
}

int ManagedObjectContext::count(const FetchRequest& request) const
{
    int n = 0;
    for (const Poem* poem : m_objects) {
        if (!poem->m_deleted && (!request.predicate || request.predicate(*poem)))
            ++n;
    }
    // Uses the same filter as fetch, without sorting, and the limit caps the count.
    return request.fetchLimit > 0 ? std::min(n, request.fetchLimit) : n;
}

ManagedObjectContext::Place ManagedObjectContext::placeOf(const Poem* poem) const
{
    if (poem->m_deleted || poem->m_context != this)
        return Place::hidden;
    // A poem with deletedAt set is in the trash; a deleted or detached one is hidden.
    return poem->m_values.deletedAt ? Place::trash : Place::archive;
}

void ManagedObjectContext::notePlaceMayChange(Poem* poem)
{
    if (m_archiveViewStale)
        return;
    // Past 4096 noted poems, the list is dropped and the next archiveView() rebuilds fully, which
    // bounds the list's growth.
    if (m_placeMayChange.size() >= 4096) {
        m_archiveViewStale = true;
        m_placeMayChange.clear();
        return;
    }
    m_placeMayChange.append(poem);
}

const ManagedObjectContext::ArchiveView& ManagedObjectContext::archiveView() const
{
    // The view is cached per m_changeCount, so an unchanged count returns the previous view. The
    // cache fields are changed inside this const method.
    if (m_archiveViewChangeCount == m_changeCount)
        return m_archiveView;
    m_archiveViewChangeCount = m_changeCount;
    if (!m_archiveViewStale) {
        // Only the poems noted since: each leaves or joins the archive list where it stands.
        QList<Poem*> leaving;
        QList<Poem*> joining;
        for (Poem* poem : std::as_const(m_placeMayChange)) {
            const Place now = placeOf(poem);
            // A poem absent from m_notInArchive was in the archive.
            const Place before = m_notInArchive.value(poem, Place::archive);
            if (now == before)
                continue;
            // Example: a poem moving from archive to trash adds 1 - 0, and one moving from trash
            // to hidden adds 0 - 1.
            m_archiveView.trashCount += (now == Place::trash ? 1 : 0) - (before == Place::trash ? 1 : 0);
            if (now == Place::archive)
                m_notInArchive.remove(poem);
            else
                m_notInArchive.insert(poem, now);
            if (before == Place::archive)
                leaving.append(poem);
            if (now == Place::archive)
                joining.append(poem);
        }
        m_placeMayChange.clear();
        // Up to 16 moves are patched in place; more fall through to the full rebuild below, which
        // recomputes every field.
        if (leaving.size() + joining.size() <= 16) {
            QList<Poem*>& archive = m_archiveView.archive;
            for (Poem* poem : std::as_const(leaving))
                archive.removeOne(poem);
            for (Poem* poem : std::as_const(joining)) {
                // Both lists are in the order of the registered poems.
                qsizetype at = 0;
                for (const Poem* object : m_objects) {
                    if (object == poem)
                        break;
                    if (at < archive.size() && archive[at] == object)
                        ++at;
                }
                archive.insert(at, poem);
            }
            return m_archiveView;
        }
    }
    // The full rebuild makes one pass over m_objects and refills m_notInArchive and the trash
    // count.
    QList<Poem*> archive;
    archive.reserve(m_objects.size());
    int trash = 0;
    m_notInArchive.clear();
    for (Poem* poem : m_objects) {
        const Place place = placeOf(poem);
        if (place == Place::archive) {
            archive.append(poem);
            continue;
        }
        m_notInArchive.insert(poem, place);
        trash += place == Place::trash ? 1 : 0;
    }
    m_archiveView = {std::move(archive), trash};
    m_archiveViewStale = false;
    m_placeMayChange.clear();
    return m_archiveView;
}

Poem* ManagedObjectContext::insertNewPoem()
{
    // The poem is identified by a new temporary UUID until save assigns it a row; row 0 means it
    // is not yet stored.
    const QUuid temporaryIdentifier = QUuid::createUuid();
    auto* poem = new Poem(this, ObjectID::temporary(temporaryIdentifier), 0, PoemValues{});
    poem->m_temporaryIdentifier = temporaryIdentifier;
    poem->m_inserted = true;
    m_objects.append(poem);
    m_inserted.append(poem);
    m_byTemporaryIdentifier.insert(temporaryIdentifier, poem);
    recordInsertion(poem);
    objectDidChange();
    return poem;
}

void ManagedObjectContext::deleteObject(Poem* poem)
{
    // Null, foreign and already deleted poems are ignored. A deleted poem stays in m_objects,
    // hidden from fetch, until save or rollback.
    if (!poem || poem->m_context != this || poem->m_deleted)
        return;
    recordBeforeChange(poem);
    poem->m_deleted = true;
    m_deleted.append(poem);
    objectDidChange();
}

bool ManagedObjectContext::hasChanges() const
{
    return !m_inserted.isEmpty() || !m_updated.isEmpty() || !m_deleted.isEmpty();
}

QList<Poem*> ManagedObjectContext::insertedObjects() const
{
    return withoutFlag(m_inserted, &Poem::m_deleted);
}

QList<Poem*> ManagedObjectContext::updatedObjects() const
{
    return withoutFlag(m_updated, &Poem::m_deleted);
}

QList<Poem*> ManagedObjectContext::deletedObjects() const
{
    // A new poem deleted again is simply never saved.
    return withoutFlag(m_deleted, &Poem::m_inserted);
}

// Filters through a pointer to a bool member, so one helper serves both m_deleted and m_inserted.
QList<Poem*> ManagedObjectContext::withoutFlag(const QList<Poem*>& poems, bool Poem::*flag)
{
    QList<Poem*> result;
    for (Poem* poem : poems) {
        if (!(poem->*flag))
            result.append(poem);
    }
    return result;
}

void ManagedObjectContext::save()
{
    if (!hasChanges())
        return;
    // A text being written goes first: the records below are written from its values.
    finishBackgroundWrites();
    // Applying the background results can settle every pending change, so the check is repeated.
    if (!hasChanges())
        return;
    emit willSave();
    PoemStore::ChangeSet changes;
    QList<Poem*> inserted;
    QList<Poem*> updated;
    QList<Poem*> leaving;
    for (Poem* poem : std::as_const(m_inserted)) {
        if (poem->m_deleted)
            continue;
        inserted.append(poem);
        // Rich text goes along only when it changed. Inserts and updates point at the poems' own
        // values, which must stay unchanged until write returns.
        changes.inserts.append({&poem->m_values, poem->m_richTextChanged ? poem->m_pendingRichText : std::nullopt});
    }
    for (Poem* poem : std::as_const(m_updated)) {
        if (poem->m_deleted)
            continue;
        updated.append(poem);
        changes.updates.append({poem->m_row, &poem->m_values, poem->m_richTextChanged, poem->m_pendingRichText});
    }
    for (Poem* poem : std::as_const(m_deleted)) {
        leaving.append(poem);
        // A new poem that was deleted again was never stored, so it leaves memory without a delete
        // being sent.
        if (!poem->m_inserted)
            changes.deletes.append(poem->m_row);
    }

    // Throws with nothing written; the pending changes are untouched until here. Each
    // refused change waits with the owner of what is unwritten, which saves again.
    QList<qint64> rows;
    try {
        rows = m_store.write(changes);
    } catch (const PoemStore::RecordGone& gone) {
        // The vanished record's poem is set aside first, so it is not among the poems reported as
        // refused. The error is rethrown with the pending lists left for a retry.
        setAsideGone(gone.row(), gone.description());
        m_unwritten->refused(pendingPoems(), gone.description());
        throw;
    } catch (const quill::Error& error) {
        m_unwritten->refused(pendingPoems(), error.description());
        throw;
    }
    ++m_changeCount;

    const QUuid storeIdentifier = m_store.storeIdentifier();
    for (qsizetype i = 0; i < inserted.size(); ++i) {
        Poem* poem = inserted[i];
        // rows is read by position: the i-th row belongs to the i-th poem in inserted.
        poem->m_row = rows[i];
        poem->m_objectID = ObjectID::permanent(storeIdentifier, poem->m_row);
        poem->m_inserted = false;
        poem->forgetChanges();
        m_byRow.insert(poem->m_row, poem);
    }
    for (Poem* poem : std::as_const(updated))
        poem->forgetChanges();
    for (Poem* poem : std::as_const(leaving)) {
        if (poem->m_row > 0)
            m_byRow.remove(poem->m_row);
        // Deleted poems are detached from the context here, not freed.
        leave(poem);
    }
    removeFromObjects(leaving);
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();
    resetScopes();
    emit didSave();
    objectDidChange();
    QList<Poem*> written = inserted;
    written += updated;
    written += leaving;
    // Tells the unwritten-changes owner which poems are now stored.
    m_unwritten->written(written);
}

void ManagedObjectContext::rollback()
{
    if (!hasChanges())
        return;
    // Editors' texts and background results land first, so they are reverted with the rest rather
    // than arriving afterwards.
    finishTextEditing(m_updated + m_inserted);
    if (!hasChanges())
        return;
    ++m_changeCount;
    QList<Poem*> restored;
    QSet<Poem*> textBack;
    for (Poem* poem : std::as_const(m_updated)) {
        // This is checked before reverting, so textTakenBack goes out only when the shown text
        // changes.
        if (textGoesBack(poem, nullptr))
            textBack.insert(poem);
        poem->revertChanges();
        restored.append(poem);
    }
    for (Poem* poem : std::as_const(m_deleted)) {
        poem->m_deleted = false;
        notePlaceMayChange(poem);
    }
    for (Poem* poem : std::as_const(restored))
        notePlaceMayChange(poem);
    // New poems are dropped entirely on rollback.
    const QList<Poem*> leaving = m_inserted;
    for (Poem* poem : leaving)
        leave(poem);
    removeFromObjects(leaving);
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();
    resetScopes();
    // Signals go out only after every list is reset, so listeners see the context in its final
    // state.
    for (Poem* poem : std::as_const(restored)) {
        if (textBack.contains(poem))
            emit textTakenBack(poem);
        emit objectChanged(poem);
        emit poem->changed();
    }
    for (Poem* poem : leaving)
        emit objectChanged(poem);
    objectDidChange();
    m_unwritten->settle();
}

void ManagedObjectContext::undoDeletion(Poem* poem)
{
    // Only a poem of this context that is pending deletion is restored, and it is recorded for
    // open scopes first.
    if (!poem || poem->m_context != this || !poem->m_deleted)
        return;
    recordBeforeChange(poem);
    poem->m_deleted = false;
    m_deleted.removeOne(poem);
    emit poem->changed();
    objectDidChange();
}

void ManagedObjectContext::refresh(Poem* poem, bool mergeChanges)
{
    // Only the non-merging refresh acts: it reverts a registered update. With mergeChanges true,
    // the call does nothing.
    if (mergeChanges || !poem || poem->m_context != this || !poem->m_registeredAsUpdated)
        return;
    finishTextEditing({poem});
    // finishTextEditing can write or detach the poem, so its state is checked again.
    if (poem->m_context != this || !poem->m_registeredAsUpdated)
        return;
    recordBeforeChange(poem);
    const bool textBack = textGoesBack(poem, nullptr);
    poem->revertChanges();
    m_updated.removeOne(poem);
    if (textBack)
        emit textTakenBack(poem);
    emit poem->changed();
    objectDidChange();
    m_unwritten->settle();
}

Poem* ManagedObjectContext::existingObject(const ObjectID& objectID) const
{
    Poem* poem = nullptr;
    // Temporary IDs find unsaved poems, and permanent IDs count only when they come from this
    // store. Unknown, deleted or detached poems throw the localised "no longer exists" message.
    if (objectID.isTemporaryID())
        poem = m_byTemporaryIdentifier.value(objectID.temporaryIdentifier());
    else if (!objectID.isNull() && objectID.storeIdentifier() == m_store.storeIdentifier())
        poem = m_byRow.value(objectID.row());
    if (!poem || poem->m_deleted || poem->m_context != this)
        throw quill::Error(L10n::localized(QString::fromUtf8(kObjectGone)));
    return poem;
}

void ManagedObjectContext::finishTextEditing(const QList<Poem*>& poems)
{
    for (const Poem* poem : poems)
        commitTextEditing(poem);
    finishBackgroundWrites();
}

bool ManagedObjectContext::textGoesBack(const Poem* poem, const PoemState* state)
{
    // With no state, this checks whether reverting to the saved values changes the text. With a
    // state, it checks whether going back to that state would.
    if (!state)
        return poem->m_richTextChanged || (poem->m_savedValues && poem->m_savedValues->text != poem->m_values.text);
    return state->values.text != poem->m_values.text || state->richTextChanged != poem->m_richTextChanged
        || state->pendingRichText != poem->m_pendingRichText;
}

bool ManagedObjectContext::commitEditing()
{
    // An editor that refuses to commit stops here, before the background writes are waited for.
    if (!m_editors.commit())
        return false;
    // Every text handed over, the editors' last ones included, is written and its result in.
    finishBackgroundWrites();
    return true;
}

void ManagedObjectContext::registerEditor(QObject* editor, std::function<bool()> commit)
{
    m_editors.add(editor, std::move(commit));
}

void ManagedObjectContext::processPendingChanges()
{
    if (!m_notificationPending)
        return;
    m_notificationPending = false;
    emit objectsDidChange();
}

// Must be called before a poem's values change. The first call keeps the saved snapshot, later
// calls leave it, and the poem joins m_updated only once.
void ManagedObjectContext::objectWillChange(Poem* poem)
{
    recordBeforeChange(poem);
    if (poem->m_inserted)
        return; // a new poem has no saved values to go back to
    if (!poem->m_savedValues)
        poem->m_savedValues = poem->m_values;
    if (!poem->m_registeredAsUpdated) {
        poem->m_registeredAsUpdated = true;
        m_updated.append(poem);
    }
}

void ManagedObjectContext::objectDidChange()
{
    // The change count rises at once, while objectsDidChange is coalesced into one queued call
    // however many changes come before it runs.
    ++m_changeCount;
    if (m_notificationPending)
        return;
    m_notificationPending = true;
    QMetaObject::invokeMethod(this, &ManagedObjectContext::processPendingChanges, Qt::QueuedConnection);
}

void ManagedObjectContext::leave(Poem* poem)
{
    if (!poem->m_temporaryIdentifier.isNull())
        m_byTemporaryIdentifier.remove(poem->m_temporaryIdentifier);
    // Detaches the poem, so placeOf reports it hidden and the guards in deleteObject and refresh
    // ignore it.
    poem->m_context = nullptr;
    poem->m_inserted = false;
    poem->m_deleted = false;
    poem->forgetChanges();
}

void ManagedObjectContext::removeFromObjects(const QList<Poem*>& leaving)
{
    if (leaving.isEmpty())
        return;
    ++m_changeCount;
    // Removing poems changes the archive list's membership, so the next archiveView() rebuilds
    // fully.
    m_archiveViewStale = true;
    const QSet<Poem*> gone(leaving.cbegin(), leaving.cend());
    m_objects.removeIf([&gone](Poem* poem) { return gone.contains(poem); });
}
