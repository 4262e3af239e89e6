#pragma once

#include <QByteArray>
#include <QString>

// Atomic file writes: the bytes go to a temporary file beside the target, are flushed, and
// replace the target by a rename. A failure leaves the old file (or none) in place.
namespace AtomicFile {

// Throws quill::Error with a German description when the file cannot be written.
void write(const QString& path, const QByteArray& bytes);

} // namespace AtomicFile
