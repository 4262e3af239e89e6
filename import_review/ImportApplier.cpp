/*
 * Applies imported texts to poems in batches, each batch an open change scope of the context.
 * apply writes and counts, and save() closes the batch through beforeSave and a scope save. The
 * context's own save signals are watched, so a save by someone else also counts as closing the
 * batch.
 */
#include "import_review/ImportApplier.h"

#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "platform/Clock.h"
#include "platform/Error.h"

#include <QScopedValueRollback>

#include <utility>

ImportApplier::ImportApplier(ManagedObjectContext& context, const QList<Poem*>& poems, int batchSize)
    : m_context(context)
    , m_batchSize(batchSize)
{
    m_batch.emplace(context);
    // Reacts only to saves not started by save(), and only with writes pending; a failing
    // beforeSave cannot stop that save, so it is only noted.
    m_willSave = QObject::connect(&context, &ManagedObjectContext::willSave, [this] {
        if (!m_saving && m_pending > 0 && beforeSave) {
            try {
                beforeSave();
            } catch (const quill::Error&) {
                m_savedWithoutUndo = true;
            }
        }
    });
    m_didSave = QObject::connect(&context, &ManagedObjectContext::didSave, [this] {
        if (!m_saving && m_pending > 0)
            batchSavedElsewhere();
    });
    m_poemMap.reserve(poems.size());
    for (Poem* poem : poems) {
        if (const std::optional<QUuid> id = poem->id())
            m_poemMap.insert(*id, poem); // a later poem with the same id wins
    }
}

ImportApplier::~ImportApplier()
{
    QObject::disconnect(m_willSave);
    QObject::disconnect(m_didSave);
    // Keeps the open batch's writes in the context instead of taking them back.
    if (m_batch->isOpen())
        m_batch->keep();
}

ImportApplier::Result ImportApplier::apply(const QUuid& poemID, const QString& text,
                                           const std::optional<QByteArray>& richTextData, bool onlyIfEmpty, int ticket)
{
    Poem* poem = m_poemMap.value(poemID);
    if (!poem)
        return {false, false};
    // A text being typed into the poem is in before it is judged and kept for the way back.
    poem->finishTextWrites();
    // Text of only whitespace counts as empty.
    if (onlyIfEmpty && !poem->text().value_or(QString()).trimmed().isEmpty())
        return {false, true};

    m_undoItems.append(
        ImportUndoItem{poemID, poem->title().value_or(QStringLiteral("(ohne Titel)")), poem->text(), poem->richTextData()});
    poem->setText(text);
    poem->setRichTextData(richTextData);
    poem->setUpdatedAt(quill::Clock::nowUtc());
    ++m_pending;
    // Only writes that leave the batch open get tickets. With batchSize 3, writes 1 and 2 are
    // ticketed and write 3 triggers the save. If that save fails, writes 1 and 2 go to
    // takeTakenBack while write 3 returns (false, false).
    if (m_pending < m_batchSize) {
        m_batchTickets.append(ticket);
        return {true, false};
    }
    if (save())
        return {true, false};
    return {false, false};
}

bool ImportApplier::finalize()
{
    if (m_pending <= 0)
        return true;
    return save();
}

bool ImportApplier::save()
{
    // Set for the whole save, so the willSave and didSave handlers ignore it.
    const QScopedValueRollback saving(m_saving, true);
    try {
        if (beforeSave)
            beforeSave();
    } catch (const quill::Error&) {
        // A refused save never reached the scope, so its writes are taken back here before the
        // batch is dropped.
        m_batch->takeBack();
        takeBackBatch();
        return false;
    }
    try {
        m_batch->save();
    } catch (const quill::Error&) {
        takeBackBatch();
        return false;
    }
    m_batch.emplace(m_context);
    m_savedUndoCount = m_undoItems.size();
    m_batchTickets.clear();
    m_pending = 0;
    return true;
}

// Nothing of the batch stays pending (its scope took its writes back), its undo items go,
// and its earlier writes are reported as failed.
void ImportApplier::takeBackBatch()
{
    m_batch.emplace(m_context);
    // Drops the batch's undo items: 5 saved and 2 pending leave 7, cut back to 5.
    m_undoItems.resize(m_savedUndoCount);
    m_takenBack += m_batchTickets;
    m_batchTickets.clear();
    m_pending = 0;
}

void ImportApplier::batchSavedElsewhere()
{
    m_batch->keep();
    m_batch.emplace(m_context);
    m_savedUndoCount = m_undoItems.size();
    m_batchTickets.clear();
    m_pending = 0;
}

QList<int> ImportApplier::takeTakenBack()
{
    return std::exchange(m_takenBack, {});
}
