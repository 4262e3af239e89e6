#pragma once

#include <QByteArray>
#include <QString>

// File helpers for tests.
namespace TestFiles {

// The file's bytes; empty when it cannot be read.
QByteArray read(const QString& path);

// Writes the bytes, creating missing parent folders; false on failure.
bool write(const QString& path, const QByteArray& bytes);

// The program's own folder inside the test program's data home (XDG_DATA_HOME).
QString applicationFolder();

} // namespace TestFiles
