#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// Lists the files of a folder the user chose for an import.
namespace FolderScanner {

// Every item below `folder` (subfolders included) whose extension, lower-cased, is in
// `extensions` (lower case, without the dot), as absolute paths under the folder's canonical
// path (symbolic links in the folder's own path resolved), in the order the file system lists
// them. Hidden items (names beginning with ".") and everything inside hidden folders are left
// out; a folder whose name carries a wanted extension is listed like a file and still entered.
// Symbolic links are never entered; a link is listed only when it leads to an item inside the
// folder that is not listed already (on its own or through another link): one entry per
// real item. A name that is not valid UTF-8 is listed with its undecodable bytes shown as
// U+FFFD, so that it is reported as unreadable rather than left out. Never fails: an
// unreadable folder gives the empty list, unreadable subfolders are passed over.
QStringList collectFiles(const QString& folder, const QSet<QString>& extensions);

} // namespace FolderScanner
