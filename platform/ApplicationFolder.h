#pragma once

#include <QString>

// The program's own folder for safety backups, the import report, the undo record and the
// failure log: ~/.local/share/quillStead (the generic data location + "/quillStead").
namespace ApplicationFolder {

// The folder's path; it is not created.
QString path();

// The folder's path, created (with its parents) when missing. Returns the path either way;
// callers that write into it report their own write errors.
QString ensure();

// The path of `fileName` inside the folder. Throws quill::Error when the system names no
// folder for user data, so that nothing is read or written in an unintended place.
QString filePath(const QString& fileName);

// Creates the folder with its parents when missing; throws quill::Error when the system names
// no folder for user data or the folder cannot be created.
void create();

} // namespace ApplicationFolder
