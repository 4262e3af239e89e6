#pragma once

#include "app/ManagedObjectContext.h"
#include "import/ImportUndoItem.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class Poem;

// Writes extracted texts into poems for the batch text import and saves the view context once
// per `batchSize` written poems. Every write first notes the poem's text and rich text as an
// undo item. Before each save `beforeSave` runs (the run writes its undo record there, so a
// crash after the save still finds the texts from before); when it throws quill::Error the
// batch is not saved: no text is saved without its way back. A failed save, or one refused
// so, takes back the writes of its batch and their undo items; the caller learns which writes
// through takeTakenBack(). Each batch is one change scope of the context, opened when the batch
// starts: the import sheet is window-modal, so nothing else changes poems meanwhile. A save of
// the context by someone else (quitting during a run saves it) writes the pending batch: its
// `beforeSave` runs first and the batch then counts as saved (when `beforeSave` fails there,
// the save cannot be refused: savedWithoutUndo() tells).
// Main thread only.
class ImportApplier {
public:
    struct Result {
        bool applied = false;
        bool skippedBecauseHasText = false;
    };

    ImportApplier(ManagedObjectContext& context, const QList<Poem*>& poems, int batchSize);
    // Writes of a batch not yet saved stay pending in the context.
    ~ImportApplier();
    ImportApplier(const ImportApplier&) = delete;
    ImportApplier& operator=(const ImportApplier&) = delete;

    std::function<void()> beforeSave;

    // Writes `text` and `richTextData` (absent removes stored rich text) into the poem and
    // stamps its change time. (false, false) for an unknown poem and for a write whose batch
    // save failed; (false, true) when `onlyIfEmpty` and the poem has text. `ticket` names the
    // write in takeTakenBack().
    Result apply(const QUuid& poemID, const QString& text, const std::optional<QByteArray>& richTextData, bool onlyIfEmpty,
                 int ticket = -1);
    // Saves what is pending; true when nothing was pending or the save succeeded.
    bool finalize();

    // The tickets of earlier successful writes whose batch was taken back since the last call.
    QList<int> takeTakenBack();

    ManagedObjectContext& context() const { return m_context; }
    const QHash<QUuid, Poem*>& poemMap() const { return m_poemMap; }
    int batchSize() const { return m_batchSize; }
    int pending() const { return m_pending; }
    const QList<ImportUndoItem>& undoItems() const { return m_undoItems; }
    // Whether a save by someone else wrote a batch whose `beforeSave` failed.
    bool savedWithoutUndo() const { return m_savedWithoutUndo; }

private:
    bool save();
    void takeBackBatch();
    void batchSavedElsewhere();

    ManagedObjectContext& m_context;
    QHash<QUuid, Poem*> m_poemMap;
    int m_batchSize;
    int m_pending = 0;
    QList<ImportUndoItem> m_undoItems;
    qsizetype m_savedUndoCount = 0;                           // undo items whose writes are saved
    std::optional<ManagedObjectContext::ChangeScope> m_batch; // the current batch's changes
    QList<int> m_batchTickets;
    QList<int> m_takenBack;
    bool m_saving = false;
    bool m_savedWithoutUndo = false;
    QMetaObject::Connection m_willSave;
    QMetaObject::Connection m_didSave;
};
