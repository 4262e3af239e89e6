#pragma once

#include "import/ImportUndoItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

class ManagedObjectContext;

#include <memory>
#include <optional>

// Keeps the import-undo record, the items of the last import that changed poems, as
// "last_text_import_undo.json" in the application folder: a compact JSON array of objects with
// "id" (upper-case UUID string), "title" and, only when present, "previousText" and
// "previousRichTextData" (base64). While an import runs the record may instead be a journal
// (see Journal): the line "#quillStead import undo journal", then one line per batch, each a
// compact JSON array of that batch's items. Errors are quill::Error with a German description.
namespace ImportUndoStore {

// The file's location; throws when the system names no folder for user data.
QString fileURL();

// The stored record in file order; the empty list when there is no file. A document that is
// not such an array (a missing "id" or "title", an id that is no UUID, bytes that are not
// base64) does not load at all. Missing and null optional values are both absent. A record
// marked spent loads as the empty list. Of a journal, every whole line is read; what follows
// the last line feed is a batch whose writing was cut off, and was never saved: it is left out.
QList<ImportUndoItem> load();

// Whether a record that an undo would apply is stored: false when there is none, when it is
// empty or spent, and when it cannot be read. Never throws.
bool hasRecord();

// Creates the folder when missing and replaces the record atomically; the old record stays
// when anything fails.
void save(const QList<ImportUndoItem>& items);

// Removes the record; succeeds when there is none.
void clear();

// Every write of the record goes through a temporary copy beside it, named with a prefix that
// only this program uses (temporaryCopyPrefix) and six letters or digits, which then replaces
// the record.
extern const QString temporaryCopyPrefix;

// Removes the temporary copies that a write of the record leaves beside it when the program
// ends before the final rename: only regular files of exactly that name in the application
// folder that have no other name (a hard link is someone else's too). Called at start and
// before the record is written anew, when no write of it is under way. Failures are ignored.
void removeLeftovers();

// The record as it stood before an import replaced it: its bytes as they were (none: there
// was no record) and whether it was spent (markSpent()).
struct PreviousRecord {
    std::optional<QByteArray> bytes;
    bool spent = false;
};
// Keeps the record as it stands, whatever its form (a journal, a damaged file), in memory and
// on disk beside it ("last_text_import_undo.previous.json"; empty when there is no record to
// go back to, or a spent one), so that an import killed before its first save commits gets it
// back at the next start (settleInterruptedImport()). Throws when an existing record cannot be
// read or the copy cannot be written; the record is then untouched.
PreviousRecord keepPrevious();
// Puts a kept record back as it was, a spent one still spent, and removes the record when
// there was none; the copy beside it goes. Throws when the record cannot be written or
// removed.
void restorePrevious(const PreviousRecord& previous);
// The import's first save has committed: the kept copy goes. Failures are ignored.
void forgetPrevious();
// At start, before the record is offered: when a copy kept by keepPrevious() is still there,
// the import that replaced the record ended before it was done. When none of the stored
// record's poems holds anything else than what its first item says it held before (the
// import's first save never committed), the kept record is put back; otherwise the stored
// record stays. The copy goes either way; a stored record that cannot be read is left as it
// is, and so is the copy. Failures are ignored.
void settleInterruptedImport(ManagedObjectContext& context);

// For a record about to be applied (or applied but not removed): from now on load() treats
// that exact record as empty, so it is never applied a second time. The mark is on disk when
// this returns; throws quill::Error when it could not be written (the undo must not go on).
// Until confirmSpent() it counts only while the program runs: a start after a program ended
// before the undo's save committed offers the record again (settleInterruptedUndo()). A later
// save() or clear() ends it, and so does unmarkSpent() (the undo that marked it could not be
// saved).
void markSpent();
// The undo's save has committed: the mark counts for good. A failure to write it is settled
// at the next start.
void confirmSpent();
void unmarkSpent();
// At start, before the record is offered: a mark that was never confirmed stays when none of
// the record's poems holds anything else than what its earliest item says (the undo's save
// committed), and goes otherwise, so the undo is offered again. Failures are ignored.
void settleInterruptedUndo(ManagedObjectContext& context);

// Moves a record that cannot be read out of the way, keeping its bytes for inspection, and
// returns where it now lies. Throws when it cannot be moved.
QString moveAside();

// The record written while an import runs, before each batch of the import is saved, at a
// cost that depends on the batch alone and not on the items written before it: the first
// write replaces the stored record with a journal of the items, each later one appends the
// items added since as one line. When the items of earlier writes were taken back (a batch
// whose save failed), the journal is first cut back to the last write whose items still
// begin the list (known by its last item). Every write is on the disk when it returns, so
// that a save that follows it is always covered by the record, also after a crash. Main
// thread only.
class Journal {
public:
    // Writes nothing yet.
    Journal();
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Makes the stored record hold exactly `items`: the list of the last write, grown or
    // with items taken back from its end (and maybe others added in their place). Throws
    // quill::Error when the record cannot be written; the next write then replaces the
    // whole record again.
    void write(const QList<ImportUndoItem>& items);
    // Closes the journal (write() starts a new one).
    void close();

private:
    struct File;
    void start(const QList<ImportUndoItem>& items);
    std::unique_ptr<File> m_file;
};

} // namespace ImportUndoStore
