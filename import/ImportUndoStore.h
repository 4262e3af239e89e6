#pragma once

#include "import/ImportUndoItem.h"

#include <QList>
#include <QString>

// Keeps the import-undo record, the items of the last import that changed poems, as
// "last_text_import_undo.json" in the application folder: a compact JSON array of objects with
// "id" (upper-case UUID string), "title" and, only when present, "previousText" and
// "previousRichTextData" (base64). Errors are quill::Error with a German description.
namespace ImportUndoStore {

// The file's location; throws when the system names no folder for user data.
QString fileURL();

// The stored record in file order; the empty list when there is no file. A document that is
// not such an array (a missing "id" or "title", an id that is no UUID, bytes that are not
// base64) does not load at all. Missing and null optional values are both absent. A record
// marked spent loads as the empty list.
QList<ImportUndoItem> load();

// Creates the folder when missing and replaces the record atomically; the old record stays
// when anything fails.
void save(const QList<ImportUndoItem>& items);

// Removes the record; succeeds when there is none.
void clear();

// For a record that was applied but could not be removed: from now on load() treats that
// exact record as empty, so it is never applied a second time. A later save() ends this.
void markSpent();

// Moves a record that cannot be read out of the way, keeping its bytes for inspection, and
// returns where it now lies. Throws when it cannot be moved.
QString moveAside();

} // namespace ImportUndoStore
