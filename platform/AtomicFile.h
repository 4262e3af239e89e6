#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// Atomic file writes: the bytes go to a temporary file beside the target, are flushed, and
// replace the target by a rename. A failure leaves the old file (or none) in place.
namespace AtomicFile {

// Throws quill::Error with a German description when the file cannot be written.
void write(const QString& path, const QByteArray& bytes);

// The same for content that is produced piece by piece: `produce` writes into the temporary
// file (returning false when a write failed). An exception from it cancels the file too.
void write(const QString& path, const std::function<bool(QIODevice& file)>& produce);

// The same with a temporary file that bears a name of the caller's own: `temporaryPrefix`
// followed by six letters or digits, in the target's folder. A caller that alone makes such
// names can tell its own leftovers (of a program that ended before the rename) from anything
// else that lies there. The new file keeps the permissions of the one it replaces.
void write(const QString& path, const std::function<bool(QIODevice& file)>& produce, const QString& temporaryPrefix);

} // namespace AtomicFile
