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
// base64) does not load at all. Missing and null optional values are both absent.
QList<ImportUndoItem> load();

// Creates the folder when missing and replaces the record atomically; the old record stays
// when anything fails.
void save(const QList<ImportUndoItem>& items);

// Removes the record; succeeds when there is none.
void clear();

} // namespace ImportUndoStore
